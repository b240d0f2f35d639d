#include "shell/MainScreen.h"

#include "commands/Form2.h"
#include "find/frmFind.h"
#include "platform/window/Form.h"
#include "platform/desktop/ProgramEnd.h"
#include "platform/desktop/TrayIcon.h"
#include "support/ScreenStates.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

enum class Screen { Closed, Editor, OpenPanel, SavePanel, HelpPage };

}  // namespace

// Every control with a mouse handler, clicked where the window shows it, does
// what its handler does.
class ControlClicks : public ShownScreenTest {
protected:
    int ended = 0;
    QString file = scratchFile(QStringLiteral("liste.txt"));

    ControlClicks() {
        platform::setProgramEndHandler([this] { ++ended; });
        platform::TrayIcon::fakeAvailability(false);
        writeFile(file, "abc");
    }
    ~ControlClicks() override {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        platform::setProgramEndHandler({});
        platform::TrayIcon::fakeAvailability(std::nullopt);
    }

    void reach(Screen screen) {
        switch (screen) {
        case Screen::Closed: break;
        case Screen::Editor:
            writeFile(file, "abc");
            openByKeys(file);
            type(QStringLiteral("x"));
            break;
        case Screen::OpenPanel: alt(Qt::Key_O); break;
        case Screen::SavePanel:
            alt(Qt::Key_N);
            type(QStringLiteral("neu"));
            alt(Qt::Key_A);
            break;
        case Screen::HelpPage: QTest::keyClick(focusIn(&s), Qt::Key_F1); break;
        }
    }

    QPoint firstFile() const { return s.File1->visualRect(s.File1->model()->index(0, 0)).center(); }
};

TEST_F(ControlClicks, EachControlDoesItsCommandWhereItIsShown) {
    const QString saved = scratchFile(QStringLiteral("gespeichert.txt"));
    struct Row {
        const char* name;
        Screen screen;
        std::function<void()> click;
        std::function<bool()> done;
    } rows[] = {
        {"ÖFFNEN", Screen::Closed, [&] { clickOver(s.LabelOpen); }, [&] { return !s.Command1->isHidden(); }},
        {"NEUE DATEI", Screen::Closed, [&] { clickOver(s.LabelNew); },
         [&] { return !s.Text2->isHidden() && s.windowTitle() == QStringLiteral("Tolvendi - Unbenannt"); }},
        {"HILFE", Screen::Closed, [&] { clickOver(s.Label3); }, [&] { return !s.text1->isHidden(); }},
        {"BEENDEN", Screen::Closed, [&] { clickEnding(s.LabelEnde); }, [&] { return ended == 1; }},
        {"Minimieren", Screen::Closed, [&] { clickOver(s.Image1); },
         [&] { return bool(s.windowState() & Qt::WindowMinimized); }},
        {"OK of the help page", Screen::HelpPage, [&] { clickOver(s.InfoClose); }, [&] { return s.text1->isHidden(); }},
        {"SCHLIESSEN", Screen::Editor, [&] { clickOver(s.LabelClose); }, [&] { return s.Text2->isHidden(); }},
        {"SPEICHERN UNTER", Screen::Editor, [&] { clickOver(s.LabelSave); }, [&] { return !s.Command3->isHidden(); }},
        {"quick save", Screen::Editor, [&] { clickOver(s.LabelSaveNow); }, [&] { return readFile(file) == "xabc"; }},
        {"SUCHEN", Screen::Editor,
         [&] {
             bool shown = false;
             QTimer::singleShot(0, [&] {
                 frmFind& d = platform::instanceOf<frmFind>();
                 shown = d.isVisible();
                 d.LabelCancel_Click();
             });
             clickOver(s.LabelSearch);
             ASSERT_TRUE(shown);
         },
         [&] { return !platform::instanceOf<frmFind>().isVisible(); }},
        {"OK of the open panel", Screen::OpenPanel,
         [&] {
             s.Dateiname->setText(file);
             clickOver(s.Command1);
         },
         [&] { return s.Text2->FileName() == file; }},
        {"Cancel of the open panel", Screen::OpenPanel, [&] { clickOver(s.Command2); },
         [&] { return s.Command2->isHidden() && s.Text2->isHidden(); }},
        {"a file in the open panel", Screen::OpenPanel, [&] { clickOver(s.File1, Qt::LeftButton, firstFile()); },
         [&] { return s.Dateiname->text() == QStringLiteral("liste.txt"); }},
        {"a double click in the open panel", Screen::OpenPanel,
         [&] { QTest::mouseDClick(s.File1->viewport(), Qt::LeftButton, {}, firstFile()); },
         [&] { return s.Text2->FileName() == file; }},
        {"the file list's menu", Screen::OpenPanel, [&] { clickOver(s.File1, Qt::RightButton, firstFile()); },
         [&] { return QApplication::activePopupWidget() == platform::instanceOf<Form2>().NewFile; }},
        {"the folder list's menu", Screen::OpenPanel, [&] { clickOver(s.Dir1, Qt::RightButton); },
         [&] { return QApplication::activePopupWidget() == platform::instanceOf<Form2>().NewDir; }},
        {"OK of the save-as panel", Screen::SavePanel,
         [&] {
             s.Dateiname->setText(saved);
             clickOver(s.Command3);
         },
         [&] { return readFile(saved) == "neu"; }},
        {"Cancel of the save-as panel", Screen::SavePanel, [&] { clickOver(s.Command4); },
         [&] { return s.Command4->isHidden() && !s.Text2->isHidden(); }},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        reach(row.screen);
        try {
            row.click();
        } catch (const platform::ProgramEnded&) {
        }
        EXPECT_TRUE(row.done());
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        if (s.windowState() & Qt::WindowMinimized) {
            s.showNormal();
            s.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&s, WaitMs));
        }
        if (!s.text1->isHidden())
            s.InfoClose_Click();
        if (!s.Command2->isHidden())
            s.Command2_Click();
        if (!s.Command4->isHidden())
            s.Command4_Click();
        resetDocument(s, scratch());
        if (!s.Text2->isHidden())
            s.LabelClose_Click();
        ended = 0;
    }
}
