// The built program as a process of its own, started under a file-size limit
// as a shell with `ulimit -f` or `prlimit --fsize` starts it.
#include "support/LogicTest.h"

#include <QDir>
#include <QProcess>

#include <csignal>
#include <sys/resource.h>

namespace {

constexpr rlim_t ProgramSizeLimit = 100'000;

// Settings larger than the limit: every rewrite of the file runs past it.
QByteArray settingsPastTheLimit() {
    QByteArray ini = "[FirstRun]\nFirstTime=1\n\n[Notizen]\n";
    for (int line = 0; line < 150; ++line)
        ini += "Zeile" + QByteArray::number(line) + '=' + QByteArray(990, 'x') + '\n';
    return ini + '\n';
}

class FileSizeLimitRun : public LogicTest {};

}  // namespace

// The start rewrites the settings; the write fails as on a full disk and
// the program goes on, with the old file whole and no temporary beside it.
TEST_F(FileSizeLimitRun, SettingsLargerThanTheLimitDoNotEndTheProgram) {
    const QString config = scratchFile(QStringLiteral("config"));
    const QString folder = config + QStringLiteral("/Tolvendi");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString ini = folder + QStringLiteral("/Tolvendi.ini");
    const QByteArray old = settingsPastTheLimit();
    ASSERT_GT(rlim_t(old.size()), ProgramSizeLimit);
    writeFile(ini, old);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(scratch());
    program.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    program.setReadChannel(QProcess::StandardError);
    program.setChildProcessModifier([] {
        // This test's process ignores the signal, and exec keeps that.
        std::signal(SIGXFSZ, SIG_DFL);
        const struct rlimit limit{ProgramSizeLimit, ProgramSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    program.start(QStringLiteral(TOLVENDI_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(30'000));

    // The program logs the failed write (and tells it in a box).
    QByteArray said;
    while (!said.contains("settings cannot be written") && program.waitForReadyRead(60'000))
        said += program.readAllStandardError();
    program.waitForFinished(1'000);
    EXPECT_EQ(program.state(), QProcess::Running)
        << "exit status " << program.exitStatus() << ", code " << program.exitCode() << "\n"
        << said.toStdString();
    EXPECT_TRUE(said.contains("settings cannot be written")) << said.toStdString();
    program.kill();
    program.waitForFinished(30'000);

    EXPECT_EQ(readFile(ini), old);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("Tolvendi.ini")});
}
