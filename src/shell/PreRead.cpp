#include "shell/PreRead.h"

#include "platform/system/Failure.h"
#include "platform/files/NativePath.h"
#include "platform/system/Threads.h"
#include "platform/files/WatchedCalls.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <optional>
#include <thread>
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

// The same look from the window's thread: a file that no longer answers
// is unknown.
Stamp watchedStampOf(const QByteArray& native) {
    if (native.isEmpty())
        return {};
    try {
        return platform::watched::call({native}, "stat", [native] { return stampOf(native); });
    } catch (const platform::Failure&) {
        return {};
    }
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

// The reading thread is left to itself, never joined: a read that hangs
// (a share that stopped answering) keeps its thread, not the window's.
struct Reading {
    platform::textfile::LoadWatch watch;
    Result result;
};

struct Pending {
    QString path;
    std::shared_ptr<Handoff> handoff;
    std::shared_ptr<Reading> reading;

    Pending() = default;
    Pending(Pending&&) = default;
    Pending& operator=(Pending&& other) {
        letGo();
        path = std::move(other.path);
        handoff = std::move(other.handoff);
        reading = std::move(other.reading);
        return *this;
    }
    // A read nobody takes any more must not wait for the window's thread,
    // and stops at its next call.
    ~Pending() { letGo(); }
    void letGo() {
        if (handoff)
            handoff->settle(false);
        if (reading)
            reading->watch.giveUp();
    }
};

std::mutex guard;
Pending pending;

Result readFile(const QString& path, const platform::textfile::Options& options, const Preparation& prepare,
                const std::shared_ptr<Handoff>& handoff, platform::textfile::LoadWatch& watch) {
    Result result;
    try {
        const QByteArray native = platform::nativePath(path);
        watch.begin({native});
        watch.callBegins();
        result.before = stampOf(native);
        watch.callEnds();
    } catch (...) {
        return result;
    }
    if (!result.before.known)
        return result;
    try {
        result.loaded = platform::textfile::load(path, options, &watch);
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
        next.reading = std::make_shared<Reading>();
        std::optional<std::thread> reader = platform::threads::start(
            [path, options, prepare = std::move(prepare), handoff = next.handoff, reading = next.reading] {
                reading->result = readFile(path, options, prepare, handoff, reading->watch);
                reading->watch.finish();
            });
        if (reader) {
            reader->detach();
        } else {
            // No thread to be had: no read ahead; the load reads the file itself.
            next.handoff->settle(false);
            next.reading.reset();
        }
    }
    Pending old;
    {
        const std::lock_guard lock(guard);
        old = std::exchange(pending, std::move(next));
    }
    // `old` lets its read go outside the lock.
}

std::optional<Early> take(const QString& path, int limitMs, const std::function<void()>& whileWaiting) {
    Pending taken;
    {
        const std::lock_guard lock(guard);
        taken = std::exchange(pending, Pending{});
    }
    if (!taken.reading || taken.path != path)
        return std::nullopt;
    taken.handoff->settle(true);
    // A read that hangs is given up as the load's own would be; the load
    // then finds the file hanging and fails at once.
    if (!taken.reading->watch.wait(limitMs, whileWaiting))
        return std::nullopt;
    Result& result = taken.reading->result;
    if (!result.loaded || !result.before.sameAs(watchedStampOf(platform::nativePath(path))))
        return std::nullopt;
    return Early{std::move(*result.loaded), std::move(result.prepared)};
}

bool ended() {
    const std::lock_guard lock(guard);
    return !pending.reading || pending.reading->watch.finished();
}

void drop() {
    Pending old;
    {
        const std::lock_guard lock(guard);
        old = std::exchange(pending, Pending{});
    }
}

}  // namespace shell::preread
