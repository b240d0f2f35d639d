#include "shell/PreRead.h"

#include "platform/NativePath.h"

#include <chrono>
#include <future>
#include <mutex>

#include <sys/stat.h>

namespace shell::preread {
namespace {

// What the path led to before the read; a file replaced or written since
// (another inode, size or time of change) is read again at the load.
struct Stamp {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool sameAs(const Stamp& other) const {
        const auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
        return known && other.known && device == other.device && inode == other.inode && size == other.size
               && same(modified, other.modified) && same(changed, other.changed);
    }
};

Stamp stampOf(const QByteArray& native) {
    struct stat st;
    if (native.isEmpty() || ::stat(native.constData(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

struct Result {
    Stamp before;
    std::optional<platform::textfile::Loaded> loaded;
};

struct Pending {
    QString path;
    std::future<Result> result;
};

std::mutex guard;
Pending pending;

Result readFile(const QString& path, const platform::textfile::Options& options) {
    Result result;
    result.before = stampOf(platform::nativePath(path));
    if (!result.before.known)
        return result;
    try {
        result.loaded = platform::textfile::load(path, options);
    } catch (...) {
        // The load at its own moment reads again and reports the failure.
        result.loaded.reset();
    }
    return result;
}

}  // namespace

void start(const QString& path, const platform::textfile::Options& options) {
    Pending next;
    if (!path.isEmpty()) {
        next.path = path;
        next.result = std::async(std::launch::async, readFile, path, options);
    }
    Pending old;
    {
        const std::lock_guard lock(guard);
        old = std::exchange(pending, std::move(next));
    }
    // `old` waits for a dropped read to end, outside the lock.
}

std::optional<platform::textfile::Loaded> take(const QString& path) {
    Pending taken;
    {
        const std::lock_guard lock(guard);
        taken = std::exchange(pending, Pending{});
    }
    if (!taken.result.valid() || taken.path != path)
        return std::nullopt;
    Result result = taken.result.get();
    if (!result.loaded || !result.before.sameAs(stampOf(platform::nativePath(path))))
        return std::nullopt;
    return std::move(result.loaded);
}

bool ended() {
    const std::lock_guard lock(guard);
    return !pending.result.valid() || pending.result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void drop() {
    Pending old;
    {
        const std::lock_guard lock(guard);
        old = std::exchange(pending, Pending{});
    }
}

}  // namespace shell::preread
