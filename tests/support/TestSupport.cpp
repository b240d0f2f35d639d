#include "support/TestSupport.h"

#include "platform/Form.h"
#include "platform/SettingsStore.h"

#include <QFile>

TolvendiTest::TolvendiTest() {
    platform::settings::useFolder(settingsFolder_.path());
}

TolvendiTest::~TolvendiTest() {
    platform::Form::unloadAll();
    // A write still on its way must land before the folder goes.
    platform::settings::flush();
}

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

bool holdsColour(const QImage& image, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}
