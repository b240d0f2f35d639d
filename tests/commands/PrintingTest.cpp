#include "shell/MainScreen.h"

#include "commands/frmPrinting.h"
#include "options/Options.h"
#include "platform/window/Form.h"
#include "platform/desktop/Printer.h"
#include "platform/settings/SettingsStore.h"
#include "platform/files/TextFile.h"
#include "services/Funktionen.h"
#include "support/ScreenStates.h"
#include "support/StuckCall.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList temporariesIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral(".tolvendi-*")}, QDir::Files | QDir::Hidden);
}

// Records the notice's message each time the notice comes on screen, and
// whether the printout had been started by then.
class NoticeWatch : public QObject {
public:
    explicit NoticeWatch(const QString& pdf) : pdf_(pdf) { platform::instanceOf<frmPrinting>().installEventFilter(this); }
    ~NoticeWatch() override { platform::instanceOf<frmPrinting>().removeEventFilter(this); }
    QStringList shown;
    bool printedBefore = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            shown << platform::instanceOf<frmPrinting>().Label1->text();
            printedBefore = printedBefore || QFile::exists(pdf_);
        }
        return false;
    }

private:
    QString pdf_;
};

}  // namespace

// The print command on the shared printer, set to write a PDF file that the
// tests read back as text.
class Printing : public ScreenTest {
protected:
    MainScreen& s = platform::instanceOf<MainScreen>();
    QPrinter& printer = platform::printer();
    const QString pdf = scratchFile(QStringLiteral("druck.pdf"));
    QString printing, offline;

    Printing() {
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("Sounds"), QStringLiteral("1"));
        resetDocument(s, scratch());
        printing = sound(QStringLiteral("Drucken"));
        offline = sound(QStringLiteral("Button offline"));
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        s.show();
    }
    ~Printing() override { stuck::reset(); }

    void openFile(const QString& name, const QByteArray& bytes) {
        const QString path = scratchFile(name);
        writeFile(path, bytes);
        s.LabelOpen_Click();
        s.Dateiname->setText(path);
        s.Command1_Click();
        ASSERT_FALSE(s.Text2->isHidden());
    }

    void newDocument(const QString& text) {
        s.LabelNew_Click();
        ASSERT_FALSE(s.Text2->isHidden());
        s.Text2->setText(text);
    }

    void expectBox(std::size_t index, const QString& prompt, int style, const QString& title) {
        ASSERT_GT(boxes.shown().size(), index);
        EXPECT_EQ(boxes.shown()[index].prompt.toStdString(), prompt.toStdString());
        EXPECT_EQ(boxes.shown()[index].style, style);
        EXPECT_EQ(boxes.shown()[index].title, title);
    }

    void clickPrint() { QTest::mouseClick(s.LabelPrint, Qt::LeftButton); }

    // The printout as text, pages ending in a form feed.
    QString printout() const {
        QProcess tool;
        tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        EXPECT_TRUE(tool.waitForFinished(60000));
        return QString::fromUtf8(tool.readAllStandardOutput());
    }
    static QStringList linesOf(const QString& text) {
        QStringList lines = text.split(u'\n');
        for (QString& l : lines)
            l = l.trimmed();
        return lines;
    }
};

TEST_F(Printing, AnEmptyEditorOnlySoundsOffline) {
    newDocument({});
    sounds.clear();
    clickPrint();
    EXPECT_EQ(sounds.played(), QStringList{offline});
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(Printing, AnswerNoPrintsNothingAndShowsNoNotice) {
    openFile(QStringLiteral("brief.txt"), "Hallo");
    sounds.clear();
    NoticeWatch watch(pdf);
    boxes.answer(platform::mb::No);
    clickPrint();
    EXPECT_EQ(boxes.shown().size(), 1u);
    expectBox(0, QStringLiteral("Dokument jetzt drucken?"), 36, QStringLiteral("Drucken"));
    EXPECT_EQ(sounds.played(), QStringList{printing});
    EXPECT_TRUE(watch.shown.empty());
    EXPECT_FALSE(QFile::exists(pdf));
}

// The command ends with the window's focus call, which gives the keys back
// to the editor: typing goes on where it was.
TEST_F(Printing, TheEditorHasTheKeysAgainAfterTheQuestion) {
    openFile(QStringLiteral("brief.txt"), "Hallo");
    s.activateWindow();
    s.Text2->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.Text2->hasFocus(); }, WaitMs));
    boxes.answer(platform::mb::No);
    QTest::keyClick(s.Text2, Qt::Key_P, Qt::AltModifier);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.Text2->hasFocus(); }, WaitMs));
}

TEST_F(Printing, ALoadedFilePrintsItsFramedNameAboveTheText) {
    openFile(QStringLiteral("brief.txt"), "Sehr geehrte Frau Müller,\r\nanbei die Rechnung.\r\n");
    NoticeWatch watch(pdf);
    boxes.answer(platform::mb::Yes);
    clickPrint();

    ASSERT_EQ(watch.shown.size(), 1) << "the notice is on screen while the job is printed";
    EXPECT_FALSE(watch.printedBefore);
    EXPECT_EQ(watch.shown.first(), QStringLiteral("Drucke") + CR + QStringLiteral("brief.txt") + CR
                                         + QStringLiteral("auf") + CR + pdf);
    EXPECT_FALSE(platform::instanceOf<frmPrinting>().isVisible());
    EXPECT_FALSE(platform::instanceOf<frmPrinting>().isLoaded());

    const QStringList lines = linesOf(printout());
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("-- brief.txt --"));
    EXPECT_TRUE(lines.mid(1, 3).join(QString()).isEmpty()) << "blank lines under the header";
    EXPECT_TRUE(lines.contains(QStringLiteral("Sehr geehrte Frau Müller,")));
    EXPECT_TRUE(lines.contains(QStringLiteral("anbei die Rechnung.")));
}

TEST_F(Printing, TheSmallerHeaderStandsAboveTheTextAtTheMargins) {
    openFile(QStringLiteral("brief.txt"), "Anfang");
    boxes.answer(platform::mb::Yes);
    clickPrint();

    // Word boxes in points from the page's top left corner.
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    const QString html = QString::fromUtf8(tool.readAllStandardOutput());
    const QRegularExpression pattern(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    // The first box of each word.
    QMap<QString, QRectF> words;
    for (const QRegularExpressionMatch& m : pattern.globalMatch(html)) {
        const double x1 = m.captured(1).toDouble(), y1 = m.captured(2).toDouble();
        if (!words.contains(m.captured(5)))
            words.insert(m.captured(5), QRectF(QPointF(x1, y1), QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())));
    }
    ASSERT_TRUE(words.contains(QStringLiteral("brief.txt"))) << html.toStdString();
    ASSERT_TRUE(words.contains(QStringLiteral("Anfang")));
    const QRectF header = words.value(QStringLiteral("--"));
    const QRectF body = words.value(QStringLiteral("Anfang"));
    const QRectF area = printer.pageLayout().paintRect(QPageLayout::Point);
    const double cm = 72 / 2.54;
    EXPECT_NEAR(header.left(), area.left() + 2 * cm, 1.5);
    EXPECT_NEAR(body.left(), area.left() + 2 * cm, 1.5);
    EXPECT_GE(header.top(), area.top() + 0.6 * cm - 1);
    EXPECT_LT(header.top(), area.top() + 0.6 * cm + 4);
    // Three blank 8-point lines stand between them; the text is set larger.
    EXPECT_GT(body.top() - header.top(), 4 * 8);
    EXPECT_LT(body.top() - header.top(), 4 * 8 * 1.5);
    EXPECT_GT(body.height(), header.height() * 1.15);
}

TEST_F(Printing, ANewDocumentPrintsWithoutHeaderByAltP) {
    newDocument(QStringLiteral("Einkaufsliste\r\nBrot"));
    NoticeWatch watch(pdf);
    boxes.answer(platform::mb::Yes);
    QTest::keyClick(s.Text2, Qt::Key_P, Qt::AltModifier);

    ASSERT_EQ(boxes.shown().size(), 1u);
    ASSERT_FALSE(watch.shown.empty());
    EXPECT_EQ(watch.shown.first().split(CR).at(1), QStringLiteral("Unbenanntes Dokument"));
    const QString text = printout();
    EXPECT_FALSE(text.contains(QStringLiteral("--")));
    EXPECT_EQ(linesOf(text).filter(QStringLiteral("Einkaufsliste")).size(), 1);
    EXPECT_EQ(linesOf(text).filter(QStringLiteral("Brot")).size(), 1);
}

TEST_F(Printing, ALongTextRunsOnOverPagesAndLongLinesWrap) {
    QByteArray text;
    for (int k = 1; k <= 300; ++k)
        text += "Zeile " + QByteArray::number(k) + "\n";
    QByteArray wide;
    for (int k = 0; k < 60; ++k)
        wide += "Wort" + QByteArray::number(k) + " ";
    text += wide + "\nEnde\n";
    openFile(QStringLiteral("lang.txt"), text);
    boxes.answer(platform::mb::Yes);
    clickPrint();

    const QString out = printout();
    const QStringList pages = out.split(u'\f', Qt::SkipEmptyParts);
    EXPECT_GE(pages.size(), 5);
    EXPECT_TRUE(linesOf(pages.first()).first() == QStringLiteral("-- lang.txt --"));
    EXPECT_FALSE(pages[1].contains(QStringLiteral("lang.txt"))) << "the header is printed once";
    // Every line once, in order, none cut off.
    qsizetype at = 0;
    for (int k = 1; k <= 300; ++k) {
        const qsizetype next = out.indexOf(QStringLiteral("Zeile %1\n").arg(k), at);
        ASSERT_GT(next, at - 1) << k;
        at = next;
    }
    for (int k = 0; k < 60; ++k)
        EXPECT_TRUE(out.contains(QStringLiteral("Wort%1").arg(k))) << k;
    EXPECT_GT(out.indexOf(QStringLiteral("Ende")), out.indexOf(QStringLiteral("Wort59")));
}

namespace {

// Counts the notice's paints before and during the job. Each paint asks for
// the next one, as a desktop asks a window to paint again where something
// passed over it.
class NoticePaints : public QObject {
public:
    // The job is under way while its file is written: a temporary beside it.
    explicit NoticePaints(const QString& folder) : folder_(folder) {
        platform::instanceOf<frmPrinting>().installEventFilter(this);
    }
    ~NoticePaints() override { platform::instanceOf<frmPrinting>().removeEventFilter(this); }
    int before = 0, during = 0;
    bool exposedBefore = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint)
            return false;
        frmPrinting& notice = platform::instanceOf<frmPrinting>();
        if (!temporariesIn(folder_).isEmpty()) {
            ++during;
        } else {
            ++before;
            exposedBefore = notice.windowHandle() && notice.windowHandle()->isExposed();
        }
        QMetaObject::invokeMethod(&notice, [&notice] { notice.update(); }, Qt::QueuedConnection);
        return false;
    }

private:
    QString folder_;
};

}  // namespace

TEST_F(Printing, TheNoticeStandsPaintedBeforeAndWhilePagesArePrinted) {
    QByteArray text;
    for (int k = 1; k <= 300; ++k)
        text += "Zeile " + QByteArray::number(k) + "\n";
    openFile(QStringLiteral("lang.txt"), text);
    NoticePaints paints(scratch());
    boxes.answer(platform::mb::Yes);
    clickPrint();
    ASSERT_GE(printout().count(u'\f'), 4);
    EXPECT_GE(paints.before, 1);
    EXPECT_TRUE(paints.exposedBefore);
    EXPECT_GE(paints.during, 1);
}

// A disk that fills up, or a file-size limit, at any point of the PDF: the
// job runs on without a message, and the file is the old one or none.
TEST_F(Printing, APdfWriteThatFailsAnywhereLeavesTheOldFileOrNone) {
    QByteArray text;
    for (int k = 1; k <= 200; ++k)
        text += "Zeile " + QByteArray::number(k) + "\n";
    openFile(QStringLiteral("lang.txt"), text);
    boxes.answer(platform::mb::Yes);
    clickPrint();
    const qint64 whole = QFileInfo(pdf).size();
    ASSERT_GT(whole, 4096);
    const QByteArray old = "%PDF-1.4\n% ein frueherer Ausdruck\n%%EOF\n";
    struct Case {
        qint64 after;
        int error;
        bool oldFile;
    };
    for (const Case& c : {Case{0, ENOSPC, true}, Case{1, ENOSPC, true}, Case{4096, EFBIG, true},
                          Case{whole / 2, ENOSPC, true}, Case{whole - 1, EFBIG, true}, Case{whole, ENOSPC, true},
                          Case{whole / 2, ENOSPC, false}}) {
        SCOPED_TRACE(testing::Message() << "after " << c.after << " of " << whole << " bytes, old file " << c.oldFile);
        QFile::remove(pdf);
        if (c.oldFile)
            writeFile(pdf, old);
        platform::textfile::injectWriteFailure(c.after, c.error);
        boxes.clear();
        boxes.answer(platform::mb::Yes);
        clickPrint();
        platform::textfile::injectWriteFailure(-1);
        EXPECT_EQ(boxes.shown().size(), 1u) << "no message beyond the question";
        EXPECT_FALSE(platform::instanceOf<frmPrinting>().isVisible());
        if (c.oldFile)
            EXPECT_EQ(readFile(pdf), old);
        else
            EXPECT_FALSE(QFile::exists(pdf));
        EXPECT_EQ(temporariesIn(scratch()), QStringList());
    }
}

// A PDF file that cannot be made is told as a file that cannot be saved,
// naming the file and the cause; nothing else changes.
TEST_F(Printing, APdfFileThatCannotBeMadeIsToldWithItsCause) {
    const QString notHere = QStringLiteral("Die Datei könnte schreibgeschützt sein.");
    const QString noFolder = QStringLiteral("In den Ordner der Datei kann nicht geschrieben werden.");
    const QString notAnswered = QStringLiteral("Der Datenträger hat nicht geantwortet.");
    const QString mayLand = QStringLiteral(" Die Datei kann noch gespeichert werden, sobald er wieder antwortet.");
    const QString fifo = scratchFile(QStringLiteral("rohr.pdf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = scratchFile(QStringLiteral("ordner.pdf"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString locked = scratchFile(QStringLiteral("gesperrt"));
    ASSERT_TRUE(QDir().mkpath(locked));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    // A folder for each call held: a hung call marks its folder until it
    // comes back.
    const auto share = [&](const char* call) {
        const QString folder = scratchFile(QStringLiteral("freigabe-") + QLatin1String(call));
        EXPECT_TRUE(QDir().mkpath(folder));
        return folder + QStringLiteral("/druck.pdf");
    };
    struct Case {
        const char* what;
        QString target;
        QString cause;
        const char* hangs;
    } cases[] = {
        {"a FIFO", fifo, QStringLiteral("Zugriff verweigert.") + CR + CR + notHere, ""},
        {"a folder", folder, QStringLiteral("Zugriff verweigert.") + CR + CR + notHere, ""},
        {"a folder that is gone", scratchFile(QStringLiteral("weg/druck.pdf")),
         QStringLiteral("Pfad nicht gefunden.") + CR + CR + notHere, ""},
        {"a read-only folder", locked + QStringLiteral("/druck.pdf"), QStringLiteral("Zugriff verweigert.") + CR + CR + noFolder,
         ""},
        {"a share that stops answering a create", share("create"),
         QStringLiteral("Datenträger nicht bereit.") + CR + CR + notAnswered, "create"},
        {"a share that stops answering a write", share("write"),
         QStringLiteral("Datenträger nicht bereit.") + CR + CR + notAnswered, "write"},
        {"a share that stops answering a sync", share("fsync"),
         QStringLiteral("Datenträger nicht bereit.") + CR + CR + notAnswered, "fsync"},
        {"a share that stops answering a rename", share("rename"),
         QStringLiteral("Datenträger nicht bereit.") + CR + CR + notAnswered + mayLand, "rename"},
    };
    openFile(QStringLiteral("brief.txt"), "Hallo");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Root writes into a folder without write bits.
        if (::geteuid() == 0 && c.target.startsWith(locked))
            continue;
        printer.setOutputFileName(c.target);
        stuck::reset();
        if (*c.hangs)
            stuck::stopAt(c.hangs);
        boxes.clear();
        boxes.answer(platform::mb::Yes);
        clickPrint();
        EXPECT_EQ(stuck::entered() > 0, *c.hangs != 0) << "the call held was made";
        stuck::answer();
        expectBox(1, c.target + CR + QStringLiteral("Fehler beim Speichern der Datei.") + CR + c.cause, 16,
                  QStringLiteral("Fehler beim Speichern"));
        EXPECT_EQ(boxes.shown().size(), 2u);
        EXPECT_FALSE(platform::instanceOf<frmPrinting>().isVisible());
    }
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    for (const Case& c : cases)
        if (*c.hangs) {
            const QString folder = QFileInfo(c.target).path();
            EXPECT_TRUE(stuck::eventually([&] { return temporariesIn(folder).isEmpty(); })) << c.what;
            // A rename that comes back late has put the file whole.
            const QByteArray made = QFile::exists(c.target) ? readFile(c.target) : QByteArray();
            EXPECT_TRUE(made.isEmpty() || (made.startsWith("%PDF") && made.trimmed().endsWith("%%EOF"))) << c.what;
        }
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(Printing, AMissingPrinterIsReportedAndTheNoticeCloses) {
    printer.setOutputFileName({});
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(QStringLiteral("Tolvendi-Testdrucker-gibt-es-nicht"));
    openFile(QStringLiteral("brief.txt"), "Hallo");
    boxes.answer(platform::mb::Yes);
    clickPrint();
    EXPECT_EQ(boxes.shown().size(), 2u);
    expectBox(1, QStringLiteral("Es ist kein Drucker verfügbar. Das Dokument wurde nicht gedruckt."), 16,
              QStringLiteral("Drucken"));
    EXPECT_FALSE(platform::instanceOf<frmPrinting>().isVisible());
    EXPECT_FALSE(s.Text2->isHidden());
}

// On a machine without a printer Qt offers a PDF printer with no file. The
// failed print must leave the printer free for the setup, where the user
// chooses "In PDF-Datei drucken"; the next print then writes that file.
TEST_F(Printing, AfterAFailedPrintTheSetupChoosesAPdfFileThatIsPrinted) {
    platform::printer().setOutputFileName({});
    openFile(QStringLiteral("brief.txt"), "Nach dem Fehler gedruckt");
    boxes.answer(platform::mb::Yes);
    clickPrint();
    expectBox(1, QStringLiteral("Es ist kein Drucker verfügbar. Das Dokument wurde nicht gedruckt."), 16,
              QStringLiteral("Drucken"));
    EXPECT_EQ(platform::printer().printerState(), QPrinter::Idle);

    // The options' printer setup, Qt's own dialog, answered as a person would.
    Options& options = platform::instanceOf<Options>();
    QTest::keyClick(s.Picture1, Qt::Key_E, Qt::AltModifier);
    ASSERT_TRUE(options.isVisible());
    QStringList buttons;
    bool handled = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        for (const QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
            buttons << b->text();
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        ASSERT_NE(printers, nullptr);
        printers->setCurrentIndex(printers->findText(QStringLiteral("In PDF-Datei drucken")));
        auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_NE(file, nullptr);
        file->setText(pdf);
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
            if (b->text() == QStringLiteral("&Drucken"))
                QTest::mouseClick(b, Qt::LeftButton);
        handled = true;
    });
    boxes.answer(platform::mb::Yes);
    QTest::mouseClick(options.Command3, Qt::LeftButton);
    ASSERT_TRUE(handled);
    QTest::mouseClick(options.LabelCancel, Qt::LeftButton);
    // Qt's dialog speaks German.
    EXPECT_TRUE(buttons.contains(QStringLiteral("&Drucken"))) << buttons.join(u'|').toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("Abbrechen")));
    EXPECT_EQ(platform::printer().outputFileName(), pdf);

    boxes.clear();
    boxes.answer(platform::mb::Yes);
    clickPrint();
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(linesOf(printout()).contains(QStringLiteral("Nach dem Fehler gedruckt")));
}

// A job that failed to start for any other reason leaves Qt's printer
// "active"; the shared printer is then replaced with the same setup.
TEST_F(Printing, AStuckPrinterIsReplacedKeepingItsSetup) {
    platform::printer().setOutputFileName({});
    {
        QPainter painter;
        EXPECT_FALSE(painter.begin(&platform::printer()));
    }
    QPrinter& next = platform::printer();
    EXPECT_EQ(next.printerState(), QPrinter::Idle);
    EXPECT_EQ(next.outputFormat(), QPrinter::PdfFormat);
    next.setOutputFileName(pdf);
    EXPECT_EQ(next.outputFileName(), pdf);
}
