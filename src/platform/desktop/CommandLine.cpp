#include "platform/desktop/CommandLine.h"

#include "platform/files/NativePath.h"

#include <QStringList>

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace platform {

QString commandLineText(int argc, char** argv) {
    // File names are bytes: a name that is not UTF-8 keeps them, so that it
    // opens and shows as the file it is.
    QStringList parts;
    for (int i = 1; i < argc; ++i)
        parts << pathFromNative(argv[i]);
    return parts.join(u' ');
}

QString absoluteCommandLinePath(const QString& text) {
    if (text.isEmpty() || text.startsWith(u'/'))
        return text;
    QByteArray folder(PATH_MAX, Qt::Uninitialized);
    while (::getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE)
            return text;
        folder.resize(folder.size() * 2);
    }
    folder.truncate(qsizetype(std::strlen(folder.constData())));
    if (!folder.endsWith('/'))
        folder += '/';
    return pathFromNative(folder) + text;
}

void preferX11OnWayland() {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    qputenv("QT_QPA_PLATFORM", "xcb");
}

}  // namespace platform
