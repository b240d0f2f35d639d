#include "platform/desktop/ComposeTable.h"

#include "support/LogicTest.h"
#include "support/SlowShare.h"
#include "support/StuckCall.h"

#include <QDir>
#include <QFile>

#include <optional>

namespace {

// The home, the configuration folder and the chosen table of a case; the
// environment as it was afterwards.
class ComposeTable : public LogicTest {
protected:
    ComposeTable() {
        for (const char* name : Names)
            saved_.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        QDir(scratch()).mkpath(QStringLiteral("home/.config"));
        qputenv("HOME", QFile::encodeName(scratchFile(QStringLiteral("home"))));
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XCOMPOSEFILE");
    }
    ~ComposeTable() override {
        stuck::reset();
        slow::reset();
        for (int i = 0; i < int(std::size(Names)); ++i) {
            if (saved_[i])
                qputenv(Names[i], *saved_[i]);
            else
                qunsetenv(Names[i]);
        }
    }

    QString put(const QString& name, const QByteArray& bytes) {
        QFile file(scratchFile(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // What the input context will read at the first key.
    static QByteArray handedOver() {
        const QByteArray name = qgetenv("XCOMPOSEFILE");
        EXPECT_TRUE(name.startsWith("/proc/self/fd/")) << name.constData();
        QFile file(QFile::decodeName(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    static constexpr const char* Names[] = {"HOME", "XDG_CONFIG_HOME", "XCOMPOSEFILE"};
    std::vector<std::optional<QByteArray>> saved_;
};

const QByteArray LocaleTable("include \"%L\"\n");

// libxkbcommon's order: XCOMPOSEFILE, XDG_CONFIG_HOME's (else
// ~/.config's) XCompose, ~/.XCompose, the first that opens; else the
// locale's table.
TEST_F(ComposeTable, TheUsersOwnTableIsHandedOverInMemoryInLibxkbcommonsOrder) {
    struct Case {
        const char* what;
        bool chosen, chosenThere, config, otherConfig, home;
        QByteArray expected;
    };
    const Case cases[] = {
        {"the chosen table first", true, true, true, false, true, "chosen"},
        {"a chosen table that is not there is passed over", true, false, true, false, true, "config"},
        {"the configuration folder's before the home's", false, false, true, false, true, "config"},
        {"XDG_CONFIG_HOME names the configuration folder", false, false, true, true, true, "other"},
        {"the home's", false, false, false, false, true, "home"},
        {"none: the locale's", false, false, false, false, false, LocaleTable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(scratchFile(QStringLiteral("home/.config/XCompose")));
        QFile::remove(scratchFile(QStringLiteral("home/.XCompose")));
        qunsetenv("XCOMPOSEFILE");
        qunsetenv("XDG_CONFIG_HOME");
        if (c.chosen)
            qputenv("XCOMPOSEFILE", QFile::encodeName(c.chosenThere ? put(QStringLiteral("chosen"), "chosen")
                                                                    : scratchFile(QStringLiteral("missing"))));
        if (c.config)
            put(QStringLiteral("home/.config/XCompose"), "config");
        if (c.otherConfig) {
            QDir(scratch()).mkpath(QStringLiteral("other"));
            put(QStringLiteral("other/XCompose"), "other");
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratchFile(QStringLiteral("other"))));
        }
        if (c.home)
            put(QStringLiteral("home/.XCompose"), "home");
        platform::keepComposeTableInMemory();
        EXPECT_EQ(handedOver(), c.expected);
    }
}

// The first key must not wait for a home that stopped answering.
TEST_F(ComposeTable, AUsersTableThatDoesNotAnswerGivesWayToTheLocales) {
    put(QStringLiteral("home/.XCompose"), "home");
    for (const char* call : {"open", "read"}) {
        SCOPED_TRACE(call);
        stuck::stopAt(call);
        platform::keepComposeTableInMemory();
        EXPECT_EQ(stuck::entered(), 1);
        EXPECT_EQ(handedOver(), LocaleTable);
        stuck::reset();
        // The call comes back and its paths answer again.
        const QByteArray home = QFile::encodeName(scratchFile(QStringLiteral("home/.config/XCompose")));
        EXPECT_TRUE(stuck::eventually([&] { return !platform::watched::hanging(home); }));
    }
}

// A table on a share that answers at a low but steady rate is read whole:
// each read asks for what comes back well within the limit, where one of
// 64 KiB would take longer than it.
TEST_F(ComposeTable, ATableOnASteadilySlowShareIsReadWhole) {
    QByteArray table;
    for (int k = 0; table.size() < 100'000; ++k)
        table += "<Multi_key> <a> <" + QByteArray::number(k % 10) + "> : \"x\"\n";
    ASSERT_GT(double(64 << 10) / slow::BytesPerSecond * 1000, 1.5 * slow::LimitMs);
    ASSERT_GT(double(table.size()) / slow::BytesPerSecond * 1000, 2 * slow::LimitMs);
    qputenv("XCOMPOSEFILE", QFile::encodeName(put(QStringLiteral("langsam"), table)));
    slow::readsArePaced();
    platform::keepComposeTableInMemory();
    EXPECT_EQ(handedOver(), table);
}

}  // namespace
