#include "shell/PreRead.h"

#include "platform/NativePath.h"
#include "platform/Threads.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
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
    std::any prepared;
};

// What the window's thread makes for the reading thread. The reader waits
// for it; every wait of the window's thread for the reader settles it first,
// so neither waits for the other.
struct Handoff {
    std::mutex guard;
    std::condition_variable settledNow;
    bool settled = false;
    Maker make;
    std::any made;

    // On the window's thread: makes the thing, or gives up on it.
    void settle(bool wanted) {
        const std::lock_guard lock(guard);
        if (settled)
            return;
        if (wanted && make) {
            try {
                made = make();
            } catch (...) {
                made.reset();
            }
        }
        make = nullptr;
        settled = true;
        settledNow.notify_all();
    }

    std::any await() {
        std::unique_lock lock(guard);
        settledNow.wait(lock, [this] { return settled; });
        return std::exchange(made, std::any());
    }
};

struct Pending {
    QString path;
    std::shared_ptr<Handoff> handoff;
    std::future<Result> result;

    Pending() = default;
    Pending(Pending&&) = default;
    Pending& operator=(Pending&& other) {
        letGo();
        path = std::move(other.path);
        handoff = std::move(other.handoff);
        result = std::move(other.result);
        return *this;
    }
    // A read nobody takes any more must not wait for the window's thread.
    ~Pending() { letGo(); }
    void letGo() {
        if (handoff)
            handoff->settle(false);
    }
};

std::mutex guard;
Pending pending;

Result readFile(const QString& path, const platform::textfile::Options& options, const Preparation& prepare,
                const std::shared_ptr<Handoff>& handoff) {
    Result result;
    result.before = stampOf(platform::nativePath(path));
    if (!result.before.known)
        return result;
    try {
        result.loaded = platform::textfile::load(path, options);
    } catch (...) {
        // The load at its own moment reads again and reports the failure.
        result.loaded.reset();
        return result;
    }
    if (prepare) {
        try {
            result.prepared = prepare(*result.loaded, handoff->await());
        } catch (...) {
            // The load does that work itself.
            result.prepared.reset();
        }
    }
    return result;
}

}  // namespace

void start(const QString& path, const platform::textfile::Options& options, Preparation prepare, Maker make) {
    Pending next;
    if (!path.isEmpty()) {
        next.path = path;
        next.handoff = std::make_shared<Handoff>();
        next.handoff->make = std::move(make);
        QTimer::singleShot(0, QCoreApplication::instance(), [handoff = next.handoff] { handoff->settle(true); });
        // No thread to be had: no read ahead; the load reads the file itself.
        next.result = platform::threads::asyncOrNone(
            [path, options, prepare = std::move(prepare), handoff = next.handoff] {
                return readFile(path, options, prepare, handoff);
            });
        if (!next.result.valid())
            next.handoff->settle(false);
    }
    Pending old;
    {
        const std::lock_guard lock(guard);
        old = std::exchange(pending, std::move(next));
    }
    // `old` waits for a dropped read to end, outside the lock.
}

std::optional<Early> take(const QString& path) {
    Pending taken;
    {
        const std::lock_guard lock(guard);
        taken = std::exchange(pending, Pending{});
    }
    if (!taken.result.valid() || taken.path != path)
        return std::nullopt;
    taken.handoff->settle(true);
    Result result = taken.result.get();
    if (!result.loaded || !result.before.sameAs(stampOf(platform::nativePath(path))))
        return std::nullopt;
    return Early{std::move(*result.loaded), std::move(result.prepared)};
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
