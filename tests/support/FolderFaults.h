#pragma once

// A file system that misbehaves, put in under the real folder reader: a
// folder whose name begins with "haengt" does not answer until the scope
// ends (a dead mount); one whose name begins with "spaet" answers once the
// test lets it (a slow share that does answer); one named "endlos" lists
// file after file, slowly, and never ends (a broken network file system).
// Every other folder is read as it is. With the process's thread count and resident memory, so
// that a test sees what many reads of such folders leave behind.

#include "platform/files/FileLists.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <unistd.h>

namespace folderfaults {

struct State {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    bool lateOpen = false;
    std::atomic<int> hungReads{0};
    std::atomic<int> lateReads{0};
    std::atomic<long> endlessEntries{0};
};

inline State& state() {
    static State s;
    return s;
}

// The last step of the folder an open descriptor reads.
inline QByteArray folderName(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t length = ::readlink(link, target, sizeof target);
    if (length <= 0)
        return {};
    const QByteArray path(target, length);
    return path.mid(path.lastIndexOf('/') + 1);
}

inline long fetch(int fd, void* buffer, unsigned long size) {
    State& s = state();
    const QByteArray name = folderName(fd);
    if (name.startsWith("haengt")) {
        ++s.hungReads;
        std::unique_lock lock(s.mutex);
        s.opened.wait(lock, [&] { return s.open; });
    } else if (name.startsWith("spaet")) {
        ++s.lateReads;
        std::unique_lock lock(s.mutex);
        s.opened.wait(lock, [&] { return s.open || s.lateOpen; });
    } else if (name == "endlos") {
        {
            std::lock_guard lock(s.mutex);
            if (s.open)
                return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Up to 256 files a call: a few hundred thousand a second at most.
        long filled = 0;
        for (int i = 0; i < 256; ++i) {
            char file[32];
            std::snprintf(file, sizeof file, "f%ld", s.endlessEntries.load());
            const auto length = static_cast<long>((offsetof(dirent64, d_name) + std::strlen(file) + 1 + 7) & ~7ul);
            if (filled + length > static_cast<long>(size))
                break;
            auto* entry = reinterpret_cast<dirent64*>(static_cast<char*>(buffer) + filled);
            entry->d_ino = 1;
            entry->d_off = 0;
            entry->d_reclen = static_cast<unsigned short>(length);
            entry->d_type = DT_REG;
            std::strcpy(entry->d_name, file);
            filled += length;
            ++s.endlessEntries;
        }
        return filled;
    }
    return ::getdents64(fd, buffer, size);
}

// Puts the file system in place; at the end the hung folders answer, the
// endless one ends, and the system's call is back.
struct Scope {
    Scope() {
        State& s = state();
        {
            std::lock_guard lock(s.mutex);
            s.open = false;
            s.lateOpen = false;
        }
        s.hungReads = 0;
        s.lateReads = 0;
        s.endlessEntries = 0;
        platform::folders::setEntryFetch(&fetch);
    }
    ~Scope() {
        State& s = state();
        {
            std::lock_guard lock(s.mutex);
            s.open = true;
        }
        s.opened.notify_all();
        platform::folders::setEntryFetch(nullptr);
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

// The slow folders answer from now on.
inline void letLateAnswer() {
    State& s = state();
    {
        std::lock_guard lock(s.mutex);
        s.lateOpen = true;
    }
    s.opened.notify_all();
}

// A line of /proc/self/status, as a number.
inline long status(const char* key) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLong();
    return -1;
}

inline long threads() { return status("Threads"); }
inline long residentKb() { return status("VmRSS"); }

}  // namespace folderfaults
