#include "platform/CommandLine.h"

#include <QDir>
#include <QStringList>

namespace platform {

QString commandLineText(int argc, char** argv) {
    QStringList parts;
    for (int i = 1; i < argc; ++i)
        parts << QString::fromLocal8Bit(argv[i]);
    return parts.join(u' ');
}

QString absoluteCommandLinePath(const QString& text) {
    if (text.isEmpty())
        return text;
    return QDir::current().absoluteFilePath(text);
}

void preferX11OnWayland() {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    qputenv("QT_QPA_PLATFORM", "xcb");
}

}  // namespace platform
