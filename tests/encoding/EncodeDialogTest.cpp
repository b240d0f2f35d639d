#include "encoding/Encode.h"

#include "encoding/EncodedDocument.h"
#include "encoding/EncodedTag.h"
#include "encoding/Scrambler.h"
#include "platform/text/CodePage.h"
#include "platform/window/Form.h"
#include "platform/settings/SettingsStore.h"
#include "services/Funktionen.h"
#include "shell/MainScreen.h"
#include "support/ScreenStates.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>

namespace mb = platform::mb;
namespace codepage = platform::codepage;

namespace {

// The bytes of an encoded file, made the way the format is written down.
QByteArray encodedFile(const QByteArray& plainCodes, const QByteArray& password) {
    return encoding::writeHeader(password) + encoding::encipherText(plainCodes, password);
}

}  // namespace

class EncodeDialog : public TolvendiTest {
protected:
    MainScreen& s = platform::instanceOf<MainScreen>();
    platform::RichEdit& editor = *s.Text2;

    EncodeDialog() {
        resetDocument(s, scratch());
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("Sounds"), QStringLiteral("1"));
        for (const QString& word : {QStringLiteral("Kodieren"), QStringLiteral("OK"), QStringLiteral("Abbrechen"),
                                    QStringLiteral("Button offline")}) {
            const QString path = scratchFile(word + QStringLiteral(".wav"));
            writeFile(path, "RIFF....WAVE");
            SaveSetting(QStringLiteral("Sounds"), SoundKeyForWord(word), path);
        }
    }
    ~EncodeDialog() override {
        platform::instanceOf<Encode>().Unload();
        s.Text2->hide();
        s.picHideEditorBox->hide();
    }

    QStringList soundWords() const {
        QStringList words;
        for (const QString& entry : sounds.played())
            words << QFileInfo(entry.section(QLatin1Char(':'), 1)).completeBaseName();
        return words;
    }

    QString load(const QByteArray& bytes) {
        const QString path = scratchFile(QStringLiteral("text.txt"));
        writeFile(path, bytes);
        editor.LoadFile(path);
        return path;
    }

    QByteArray saved() {
        const QString path = scratchFile(QStringLiteral("saved.txt"));
        editor.SaveFile(path);
        return readFile(path);
    }

    // Runs `inside` as soon as the dialog is on screen, then closes it with
    // Cancel when it is still open.
    void whenShown(const std::function<void(Encode&)>& inside) {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, inside] {
            Encode& d = platform::instanceOf<Encode>();
            if (!d.isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            inside(d);
            if (d.isVisible())
                d.LabelCancel_Click();
        });
        poll->start(0);
    }

    void clickEncodeButton(const std::function<void(Encode&)>& inside) {
        whenShown(inside);
        QTest::mouseClick(s.LabelEncode, Qt::LeftButton);
    }

    // Alt+K in the editor view.
    void altK(const std::function<void(Encode&)>& inside) {
        whenShown(inside);
        s.Text2->show();
        QTest::keyClick(s.FInfo, Qt::Key_K, Qt::AltModifier);
        s.Text2->hide();
    }

    // Key clicks for every character, umlauts included.
    static void type(QWidget* box, const QString& text) {
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    }

    // Types the password (and its confirmation when the dialog asks for
    // one) and presses Enter.
    static void typeAndEnter(Encode& d, const QString& password, const QString& again = {}) {
        type(d.Text1, password);
        if (!d.TextCodeRetype->isHidden())
            type(d.TextCodeRetype, again.isNull() ? password : again);
        QTest::keyClick(d.Text1, Qt::Key_Return);
    }
};

TEST_F(EncodeDialog, KnownVectorsAreSavedByteForByteAndDecodeBack) {
    struct Case {
        QByteArray file;
        QString password;
        QByteArray fields;  // length field, password field, body
    };
    const Case cases[] = {
        // '1' + 'o', 'x' + 'o', then 'A' + 'x' and 'b' + 'x'.
        {"Ab", QStringLiteral("x"), "\xa0\xe7\xb9\xda"},
        // '2' + 'o'; 'a' + 'o', 'b' + 'r'; then 0xFC + 'b' wraps to 0x5E,
        // CR + 'a', LF + 'b'.
        {"\xfc\r\n", QStringLiteral("ab"), "\xa1\xd0\xd4\x5e\x6e\x6c"},
    };
    for (const Case& c : cases) {
        load(c.file);
        clickEncodeButton([&](Encode& d) {
            EXPECT_TRUE(d.OptEncode->isChecked());
            EXPECT_FALSE(d.TextCodeRetype->isHidden());
            typeAndEnter(d, c.password);
            EXPECT_FALSE(d.isVisible());
        });
        EXPECT_EQ(saved(), encoding::encodedTagBytes() + c.fields) << c.file.toHex().constData();
        s.Timer9_Timer();
        EXPECT_FALSE(editor.isEnabled());

        altK([&](Encode& d) {
            EXPECT_TRUE(d.OptDecode->isChecked());
            EXPECT_TRUE(d.TextCodeRetype->isHidden());
            EXPECT_TRUE(d.Label1->text().startsWith(QStringLiteral("Der aktuelle Inhalt")));
            typeAndEnter(d, c.password);
            EXPECT_FALSE(d.isVisible());
        });
        EXPECT_EQ(saved(), c.file);
        s.Timer9_Timer();
        EXPECT_TRUE(editor.isEnabled());
    }
    EXPECT_EQ(soundWords(), (QStringList{"Kodieren", "OK", "Kodieren", "OK", "Kodieren", "OK", "Kodieren", "OK"}));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(EncodeDialog, WrongInputGivesItsMessageAndKeepsTheText) {
    const QByteArray file = encodedFile("Hallo Welt", "geheim");
    load(file);
    editor.setSelStart(5);
    altK([&](Encode& d) {
        typeAndEnter(d, QStringLiteral("Geheim"));
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.Text1->text().isEmpty());
        EXPECT_EQ(d.focusWidget(), d.Text1);
        EXPECT_EQ(editor.SelStart(), 0);
        // Decoding a plain text, encoding an encoded one.
        d.OptEncode->setChecked(true);
        typeAndEnter(d, QStringLiteral("abc"));
    });
    EXPECT_EQ(saved(), file);

    load("Klartext");
    editor.setSelStart(3);
    clickEncodeButton([&](Encode& d) {
        typeAndEnter(d, QStringLiteral("abc"), QStringLiteral("abC"));
        EXPECT_TRUE(d.TextCodeRetype->text().isEmpty());
        EXPECT_EQ(d.Text1->text(), QStringLiteral("abc"));
        EXPECT_EQ(d.focusWidget(), d.TextCodeRetype);
        d.OptDecode->setChecked(true);
        QTest::keyClick(d.Text1, Qt::Key_Return);
        EXPECT_EQ(editor.SelStart(), 3);
        // A password the code page cannot hold would not come back the same.
        d.OptEncode->setChecked(true);
        d.Text1->setText(QStringLiteral("Schlüssel日"));
        d.TextCodeRetype->setText(d.Text1->text());
        QTest::keyClick(d.Text1, Qt::Key_Return);
        EXPECT_TRUE(d.Text1->text().isEmpty());
    });
    EXPECT_EQ(saved(), QByteArray("Klartext"));

    const QString app = platform::ApplicationTitle;
    const QString fehler = QStringLiteral("Fehler");
    ASSERT_EQ(boxes.shown().size(), 5u);
    const std::pair<QString, QString> expected[] = {
        {QStringLiteral("Ungültiges Paßwort! Bitte versuchen Sie es noch einmal."), app},
        {QStringLiteral("Diese Datei ist bereits kodiert. Ein erneutes Kodieren ist nicht möglich!"), app},
        {QStringLiteral("Die Paßwortbestätigung ist nicht identisch."), fehler},
        {QStringLiteral("Diese Datei ist nicht kodiert. Sie kann daher auch nicht dekodiert werden!"), app},
        {QStringLiteral("Das Paßwort enthält Zeichen, die sich nicht kodieren lassen. Bitte verwenden Sie nur "
                        "Zeichen des Zeichensatzes Windows-1252."),
         fehler},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(boxes.shown()[i].prompt, expected[i].first);
        EXPECT_EQ(boxes.shown()[i].title, expected[i].second);
        EXPECT_EQ(boxes.shown()[i].style, mb::Critical);
    }
}

// Also when the character lies in the second worker's share only.
TEST_F(EncodeDialog, TextOutsideTheCodePageIsNotEncoded) {
    const QByteArray files[] = {QStringLiteral("Grüße aus 東京").toUtf8(),
                                QByteArray(300 * 1024, 'a') + QStringLiteral("Grüße aus 東京").toUtf8()};
    for (const QByteArray& file : files) {
        boxes.clear();
        load(file);
        clickEncodeButton([&](Encode& d) {
            typeAndEnter(d, QStringLiteral("pw"));
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.EncodeBusy, 0);
            EXPECT_TRUE(d.Text1->isEnabled());
        });
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("Der Text enthält Zeichen")));
        EXPECT_EQ(editor.rawText(), file);
        EXPECT_EQ(saved(), file);
    }
}

TEST_F(EncodeDialog, PasswordsUpToTheLimitWork) {
    load("kurzer Text");
    const QString tooLong(1000000, QLatin1Char('p'));
    const QString longest(999999, QLatin1Char('q'));
    clickEncodeButton([&](Encode& d) {
        d.Text1->setText(tooLong);
        d.TextCodeRetype->setText(tooLong);
        QTest::keyClick(d.Text1, Qt::Key_Return);
        EXPECT_TRUE(d.Text1->text().isEmpty());
        EXPECT_TRUE(d.TextCodeRetype->text().isEmpty());
        d.Text1->setText(longest);
        d.TextCodeRetype->setText(longest);
        QTest::keyClick(d.Text1, Qt::Key_Return);
        EXPECT_FALSE(d.isVisible());
    });
    ASSERT_EQ(boxes.prompts(), QStringList{QStringLiteral("Das eingegebene Paßwort ist zu lang. Die maximal "
                                                          "zulässige Länge beträgt 999.999 Zeichen.")});
    EXPECT_EQ(saved().size(), 27 + 6 + 999999 + 11);

    altK([&](Encode& d) {
        d.Text1->setText(tooLong);
        QTest::keyClick(d.Text1, Qt::Key_Return);
        d.Text1->setText(longest);
        QTest::keyClick(d.Text1, Qt::Key_Return);
    });
    EXPECT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(saved(), QByteArray("kurzer Text"));
}

// A 10 MB text with umlauts and both line ends; the run is stopped at its
// third look at the window's events, while the editor still shows nothing.
TEST_F(EncodeDialog, StoppingARunGivesBackTheTextByteForByte) {
    QByteArray big;
    while (big.size() < 10 * 1024 * 1024)
        big += "Zeile mit \xe4\xf6\xfc und \x80\r\nnoch eine\n";
    const QByteArray encoded = encodedFile(big, "pw");

    struct Way {
        const char* name;
        std::function<void(Encode&)> stop;
    };
    const Way ways[] = {
        {"Esc", [](Encode& d) { QTest::keyClick(d.Text1, Qt::Key_Escape); }},
        {"Alt+A", [](Encode& d) { QTest::keyClick(d.Text1, Qt::Key_A, Qt::AltModifier); }},
        {"Cancel button", [](Encode& d) { QTest::mouseClick(d.LabelCancel, Qt::LeftButton); }},
        {"window closed", [](Encode& d) { d.close(); }},
    };
    // An encoded document is one long line, which the editor lays out
    // slowly: it is stopped one way only.
    const std::pair<QByteArray, std::vector<const Way*>> runs[] = {
        {big, {&ways[0], &ways[1], &ways[2], &ways[3]}},
        {encoded, {&ways[3]}},
    };
    for (const auto& [file, chosen] : runs) {
        for (const Way* wayPointer : chosen) {
            const Way& way = *wayPointer;
            SaveSetting(QStringLiteral("Optionen"), QStringLiteral("GeneralAni"), QStringLiteral("1"));
            load(file);
            const QByteArray before = editor.rawText();
            const platform::textfile::Format format = editor.format();
            bool stoppedMidRun = false;
            bool emptyMidRun = false;
            clickEncodeButton([&](Encode& d) {
                auto* looks = new QTimer;
                int seen = 0;
                QObject::connect(looks, &QTimer::timeout, [&, looks] {
                    if (++seen < 3)
                        return;
                    looks->stop();
                    looks->deleteLater();
                    stoppedMidRun = d.EncodeBusy == -1 && d.LabelStatus->text().contains("...");
                    emptyMidRun = editor.isEmpty() && editor.Text().isEmpty();
                    way.stop(d);
                });
                looks->start(0);
                typeAndEnter(d, QStringLiteral("pw"));
                EXPECT_FALSE(d.isVisible()) << way.name;
            });
            EXPECT_TRUE(stoppedMidRun) << way.name;
            EXPECT_TRUE(emptyMidRun) << way.name;
            EXPECT_TRUE(editor.rawText() == before) << way.name;
            EXPECT_EQ(editor.format().encoding, format.encoding) << way.name;
            EXPECT_TRUE(platform::instanceOf<Encode>().Text1->text().isEmpty());
        }
    }
    EXPECT_TRUE(boxes.shown().empty());
}

// A Cancel at any moment of a run stops the workers before the text goes
// back to the editor: the user may give the editor another text at once, in
// the same look at the events, and the old text's memory goes while no
// worker reads it any more (a reader left running reads freed memory, which
// crashes or the sanitizers report).
TEST_F(EncodeDialog, CancelStopsTheWorkersBeforeTheTextGoesBack) {
    QByteArray text;
    while (text.size() < 4 * 1024 * 1024)
        text += "Zeile mit \xe4\xf6\xfc und \x80\r\n";
    // Larger than the text: the editor takes new memory for it.
    const QByteArray other = QByteArray("anders\r\n").repeated(1536 * 1024);
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("GeneralAni"), QStringLiteral("0"));
    int cancelled = 0;
    for (int round = 0; round < 24; ++round) {
        load(text);
        // At the run's first, second or third look at the events, and up to
        // 2 ms into it.
        const int look = 1 + round % 3;
        const auto into = std::chrono::microseconds(round * 137 % 2000);
        QTimer looks;
        int seen = 0;
        clickEncodeButton([&](Encode& d) {
            QObject::connect(&looks, &QTimer::timeout, [&] {
                if (++seen < look)
                    return;
                looks.stop();
                if (d.EncodeBusy != -1)
                    return;
                const auto until = std::chrono::steady_clock::now() + into;
                while (std::chrono::steady_clock::now() < until) {
                }
                ++cancelled;
                d.LabelCancel_Click();
                editor.setRawText(other);
            });
            looks.start(0);
            typeAndEnter(d, QStringLiteral("pw"));
        });
        EXPECT_FALSE(platform::instanceOf<Encode>().isVisible()) << round;
    }
    EXPECT_GE(cancelled, 8);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(EncodeDialog, EncodedFileFromDiskIsLockedOnLoadAndDecodes) {
    writeFile(scratchFile(QStringLiteral("geheim.txt")), encodedFile("Brief\r\nan dich", "T\xfcr"));
    s.Timer9->setEnabled(false);
    boxes.answer(mb::Yes);
    bool lockedWhileAsking = false;
    whenShown([&](Encode& d) {
        s.Timer9_Timer();
        lockedWhileAsking = !editor.isEnabled() && !s.picHideEditorBox->isHidden();
        EXPECT_TRUE(d.OptDecode->isChecked());
        typeAndEnter(d, QStringLiteral("Tür"));
    });
    s.LabelOpen_Click();
    s.Dateiname->setText(QStringLiteral("geheim.txt"));
    s.Command1_Click();

    EXPECT_TRUE(lockedWhileAsking);
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(editor.Text(), QStringLiteral("Brief\r\nan dich"));
    s.Timer9_Timer();
    EXPECT_TRUE(editor.isEnabled());
    EXPECT_TRUE(s.picHideEditorBox->isHidden());
}

// The shown main window driven by keys alone: the file opened through the
// open panel, Alt+K for the dialog, the password typed, Enter, Alt+S.
class EncodeByKeys : public ShownScreenTest {
protected:
    ~EncodeByKeys() override { platform::instanceOf<Encode>().Unload(); }

    // Key clicks to the focused control, umlauts included.
    static void typeKeys(QWidget* window, const QString& text) {
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, focusIn(window), Qt::Key(c.toUpper().unicode()), QString(c),
                                Qt::NoModifier);
    }

    // Alt+K; `password` is typed into the dialog (twice to encode) once it
    // shows, then Enter.
    void altKAndType(const QString& password) {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [this, poll, password] {
            Encode& d = platform::instanceOf<Encode>();
            if (!d.isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            typeKeys(&d, password);
            if (!d.TextCodeRetype->isHidden()) {
                QTest::keyClick(focusIn(&d), Qt::Key_Tab);
                typeKeys(&d, password);
            }
            QTest::keyClick(focusIn(&d), Qt::Key_Return);
            if (d.isVisible())
                d.LabelCancel_Click();
        });
        poll->start(0);
        alt(Qt::Key_K);
    }
};

// Encoding and decoding give the document back in the form it had: a UTF-8
// file stays UTF-8 (BOM and line ends included), a Windows-1252 one stays
// Windows-1252, byte for byte, also when the encoded text was saved between.
TEST_F(EncodeByKeys, DecodedDocumentIsSavedInItsOwnForm) {
    const QByteArray files[] = {
        QByteArray("\xef\xbb\xbf") + QStringLiteral("Grüße, 5 €\r\nZeile 2\r\n").toUtf8(),
        QStringLiteral("Ärger über Öl\n").toUtf8(),
        QByteArray("Gr\xfc\xdf" "e, 5 \x80\r\n"),
    };
    for (const QByteArray& bytes : files) {
        const QString path = scratchFile(QStringLiteral("brief.txt"));
        writeFile(path, bytes);
        openByKeys(path);
        altKAndType(QStringLiteral("Schlüssel"));
        ASSERT_TRUE(HasEncodedTag(s.Text2->prefix(encoding::EncodedTagLength)));
        alt(Qt::Key_S);
        EXPECT_TRUE(encoding::hasTag(readFile(path))) << bytes.toHex().constData();
        altKAndType(QStringLiteral("Schlüssel"));
        alt(Qt::Key_S);
        EXPECT_TRUE(readFile(path) == bytes) << readFile(path).toHex().constData();
        EXPECT_TRUE(boxes.shown().empty());
    }
}

// A decoding stopped half-way leaves the encoded text as it was, which still
// decodes to its own form.
TEST_F(EncodeByKeys, StoppedDecodingKeepsTheDocumentsForm) {
    QByteArray bytes;
    // Long enough that the pass is still under way when the window first
    // looks at its events.
    while (bytes.size() < 16 * 1024 * 1024)
        bytes += QStringLiteral("Zeile mit äöü und €\n").toUtf8();
    const QString path = scratchFile(QStringLiteral("lang.txt"));
    writeFile(path, bytes);
    openByKeys(path);
    altKAndType(QStringLiteral("pw"));
    bool stoppedMidRun = false;
    auto* looks = new QTimer;
    QObject::connect(looks, &QTimer::timeout, [&, looks] {
        Encode& d = platform::instanceOf<Encode>();
        if (d.EncodeBusy != -1)
            return;
        looks->stop();
        looks->deleteLater();
        stoppedMidRun = true;
        QTest::keyClick(focusIn(&d), Qt::Key_Escape);
    });
    looks->start(0);
    altKAndType(QStringLiteral("pw"));
    ASSERT_TRUE(stoppedMidRun);
    ASSERT_TRUE(HasEncodedTag(s.Text2->prefix(encoding::EncodedTagLength)));
    altKAndType(QStringLiteral("pw"));
    alt(Qt::Key_S);
    EXPECT_TRUE(readFile(path) == bytes);
}

TEST_F(EncodeDialog, CommandsAndKeysAsTheUserGivesThem) {
    // An empty editor: the button and Alt+K only sound offline.
    QTest::mouseClick(s.LabelEncode, Qt::LeftButton);
    s.Text2->show();
    QTest::keyClick(s.FInfo, Qt::Key_K, Qt::AltModifier);
    s.Text2->hide();
    EXPECT_FALSE(platform::instanceOf<Encode>().isLoaded());
    EXPECT_EQ(soundWords(), (QStringList{"Button offline", "Button offline"}));
    sounds.clear();

    load("Text");
    altK([&](Encode& d) {
        EXPECT_EQ(d.focusWidget(), d.Text1);
        // Alt letters are commands, never password characters.
        QTest::keyClick(d.Text1, Qt::Key_K, Qt::AltModifier);
        QTest::keyClick(d.Text1, Qt::Key_X, Qt::AltModifier);
        QTest::keyClick(d.Text1, Qt::Key_K, Qt::AltModifier | Qt::ShiftModifier);
        EXPECT_TRUE(d.Text1->text().isEmpty());
        type(d.Text1, QStringLiteral("ab"));
        type(d.TextCodeRetype, QStringLiteral("ab"));
        EXPECT_EQ(d.Text1->text(), QStringLiteral("ab"));
        QTest::keyClick(d.TextCodeRetype, Qt::Key_K, Qt::AltModifier);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(soundWords(), (QStringList{"Kodieren", "Button offline", "OK"}));
    EXPECT_TRUE(encoding::hasTag(saved()));
    // Closing with Esc before a run changes nothing.
    const QByteArray before = editor.rawText();
    clickEncodeButton([&](Encode& d) { QTest::keyClick(d.Text1, Qt::Key_Escape); });
    EXPECT_EQ(editor.rawText(), before);
}

// A damaged encoded file is named so, not taken for one too large, and
// keeps its text: a header or length field that runs past the end, or a
// body holding a character no encoding writes (also in the second worker's
// share only).
TEST_F(EncodeDialog, ADamagedFileSaysSoAndKeepsItsText) {
    const QByteArray good = encodedFile("Hallo Welt", "geheim");
    const auto utf8 = [](const QByteArray& codes) { return codepage::toUnicode(codes).toUtf8(); };
    const QByteArray foreign = QStringLiteral("東").toUtf8();
    const QByteArray files[] = {
        good.left(30),
        encoding::writeHeader("geheim").left(27) + encoding::encipherText("99", encoding::LengthFieldKey) + "ab",
        utf8(good) + foreign,
        QByteArray("\xEF\xBB\xBF") + utf8(good) + QByteArray(300 * 1024, 'a') + foreign,
    };
    for (const QByteArray& file : files) {
        SCOPED_TRACE(file.left(40).toHex().toStdString());
        boxes.clear();
        load(file);
        altK([&](Encode& d) {
            typeAndEnter(d, QStringLiteral("geheim"));
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.EncodeBusy, 0);
            EXPECT_TRUE(d.Text1->isEnabled());
        });
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].prompt,
                  QStringLiteral("Diese Datei ist nicht kodiert. Sie kann daher auch nicht dekodiert werden!"));
        EXPECT_EQ(boxes.shown()[0].title, platform::ApplicationTitle);
        EXPECT_EQ(boxes.shown()[0].style, mb::Critical);
        EXPECT_EQ(saved(), file);
    }
}
