#include "platform/desktop/ComposeTable.h"

#include "platform/files/Descriptor.h"
#include "platform/system/Failure.h"
#include "platform/files/WatchedCalls.h"

#include <QByteArray>
#include <QList>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {
namespace {

// The names libxkbcommon tries in turn before the locale's own table.
QList<QByteArray> ownTables() {
    QList<QByteArray> names;
    const QByteArray chosen = qgetenv("XCOMPOSEFILE");
    if (!chosen.isEmpty())
        names << chosen;
    const QByteArray home = qgetenv("HOME");
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    if (config.startsWith('/'))
        names << config + "/XCompose";
    else if (!home.isEmpty())
        names << home + "/.config/XCompose";
    if (!home.isEmpty())
        names << home + "/.XCompose";
    return names;
}

// The first of `names` that opens, read whole; nothing when none opens.
std::optional<QByteArray> readOwnTable(const QList<QByteArray>& names, watched::Watch* watch) {
    const auto call = [watch](const char* name, auto work) {
        if (!watch)
            return work();
        watch->callBegins(name);
        auto result = work();
        watch->callEnds();
        return result;
    };
    if (watch)
        watch->begin(names);
    for (const QByteArray& name : names) {
        // Never waiting for a pipe's writer.
        Descriptor file(call("open", [&] { return ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }));
        if (file.get() < 0)
            continue;
        return watched::readToEnd(file.get(), watch, std::numeric_limits<qint64>::max()).value_or(QByteArray());
    }
    return std::nullopt;
}

}  // namespace

void keepComposeTableInMemory() {
    std::optional<QByteArray> own;
    try {
        const QList<QByteArray> names = ownTables();
        own = watched::onWorker([names](watched::Watch* watch) { return readOwnTable(names, watch); },
                                watched::limit());
    } catch (const Failure&) {
        own.reset();
    }
    // The locale's table is found by libxkbcommon itself under the system's
    // folder, which is never a share.
    const QByteArray table = own ? *own : QByteArrayLiteral("include \"%L\"\n");
    // Left open for the program's life and for any program it starts, so
    // the name stays true.
    const int fd = ::memfd_create("XCompose", 0);
    if (fd < 0)
        return;
    qsizetype written = 0;
    while (written < table.size()) {
        const ssize_t put = ::write(fd, table.constData() + written, table.size() - written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            ::close(fd);
            return;
        }
        written += put;
    }
    qputenv("XCOMPOSEFILE", "/proc/self/fd/" + QByteArray::number(fd));
}

}  // namespace platform
