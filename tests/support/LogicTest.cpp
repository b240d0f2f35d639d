#include "support/LogicTest.h"

#include "platform/SettingsStore.h"

#include <QFile>

LogicTest::LogicTest() { platform::settings::useFolder(settingsFolder_.path()); }

// A write still on its way must land before the folder goes.
LogicTest::~LogicTest() { platform::settings::flush(); }

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
