#include "platform/window/CommonDialog.h"

#include "platform/files/NativePath.h"
#include "platform/window/MessageBox.h"
#include "support/StuckCall.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QScopeGuard>

#include <sys/stat.h>

// A HOME whose name is not UTF-8 (Latin-1 "Häuser"): the printer setup
// looks at that folder and writes a relative print-to-file name there, by
// its own bytes.
class PrinterHome : public TolvendiTest {
protected:
    PrinterHome() {
        home = QFile::encodeName(scratch()) + "/H\xE4user";
        EXPECT_EQ(::mkdir(home.constData(), 0700), 0);
        qputenv("HOME", home);
    }
    ~PrinterHome() override {
        stuck::reset();
        if (saved)
            qputenv("HOME", *saved);
        else
            qunsetenv("HOME");
    }

    std::optional<QByteArray> saved = qEnvironmentVariableIsSet("HOME") ? std::optional(qgetenv("HOME")) : std::nullopt;
    QByteArray home;
};

TEST_F(PrinterHome, ARelativePrintFileLiesInTheHomeByItsBytes) {
    EXPECT_EQ(platform::nativePath(platform::printFileTarget(QStringLiteral("aus.pdf"))), home + "/aus.pdf");
    EXPECT_EQ(platform::printFileTarget(QStringLiteral("/tmp/aus.pdf")), QStringLiteral("/tmp/aus.pdf"));
}

TEST_F(PrinterHome, AHomeThatDoesNotAnswerIsNamedByItsBytes) {
    stuck::stopAt("look", 200);
    platform::ShowPrinter(nullptr);
    ASSERT_EQ(boxes.shown().size(), 1u);
    const QString prompt = boxes.shown()[0].prompt;
    EXPECT_EQ(platform::nativePath(prompt.left(prompt.indexOf(QChar(13)))), home);
    EXPECT_EQ(prompt.mid(prompt.indexOf(QChar(13)) + 1), QStringLiteral("Datenträger nicht bereit."));
}
