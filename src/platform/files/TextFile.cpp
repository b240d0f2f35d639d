#include "platform/files/TextFile.h"

#include "platform/text/CodePage.h"
#include "platform/files/Descriptor.h"
#include "platform/system/Failure.h"
#include "platform/files/NativePath.h"
#include "platform/system/Threads.h"
#include "platform/text/Utf8.h"
#include "platform/files/WatchedCalls.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::textfile {

namespace {

using utf8::eightAscii;
using utf8::isContinuation;
using utf8::leadLength;
using utf8::sequenceLength;

constexpr qint64 NoInjection = -1;
qint64 injectedFailureAfter = NoInjection;
int injectedError = ENOSPC;
qint64 injectedReadBound = NoInjection;

// Linux moves at most about 2 GiB per read call.
constexpr qint64 MaxChunk = qint64(1) << 30;
constexpr int MaxLinkHops = 40;
constexpr int MaxTemporaryAttempts = 100;
// The editor holds the file's bytes, its UTF-8 text and its own buffer.
constexpr qint64 CopiesInMemory = 3;

const QByteArray& utf8Bom() {
    static const QByteArray bom("\xEF\xBB\xBF", 3);
    return bom;
}

enum class Utf8Kind { Ascii, MultiByte, Invalid };

// Tells what bytes arriving in blocks are as UTF-8; a sequence may straddle
// two blocks.
class Utf8Classifier {
public:
    void feed(const char* data, qsizetype size) {
        const auto* p = reinterpret_cast<const unsigned char*>(data);
        const auto* const end = p + size;
        if (kind_ == Utf8Kind::Invalid)
            return;
        if (carried_ > 0) {
            while (carried_ < leadLength(carry_[0]) && p < end)
                carry_[carried_++] = *p++;
            if (carried_ < leadLength(carry_[0]))
                return;
            if (sequenceLength(carry_, carry_ + carried_) == 0) {
                kind_ = Utf8Kind::Invalid;
                return;
            }
            kind_ = Utf8Kind::MultiByte;
            carried_ = 0;
        }
        while (p < end) {
            if (end - p >= 16 && eightAscii(p) && eightAscii(p + 8)) {
                p += 16;
                continue;
            }
            if (*p < 0x80) {
                ++p;
                continue;
            }
            const int length = sequenceLength(p, end);
            if (length > 0) {
                kind_ = Utf8Kind::MultiByte;
                p += length;
                continue;
            }
            // A sequence cut by the block's end is judged with the next block.
            if (leadLength(*p) > end - p) {
                carried_ = int(end - p);
                std::memcpy(carry_, p, size_t(carried_));
                return;
            }
            kind_ = Utf8Kind::Invalid;
            return;
        }
    }

    Utf8Kind finish() const { return carried_ > 0 ? Utf8Kind::Invalid : kind_; }

private:
    Utf8Kind kind_ = Utf8Kind::Ascii;
    unsigned char carry_[4] = {};
    int carried_ = 0;
};

Utf8Kind classify(const char* data, qsizetype size) {
    Utf8Classifier classifier;
    classifier.feed(data, size);
    return classifier.finish();
}

bool isValidUtf8(const char* data, qsizetype size) {
    return classify(data, size) != Utf8Kind::Invalid;
}

// The number Windows gives for a failed file call. `missing`
// is what a path that is not there means for the caller.
int failureOf(int err, int missing) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ELOOP:
    case ENAMETOOLONG:
        return missing;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EISDIR:
        return error::PermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return error::DiskFull;
    case ENOMEM:
        return error::OutOfMemory;
    default:
        return error::DeviceIo;
    }
}

[[noreturn]] void raiseLoad(int err) { raise(failureOf(err, error::FileNotFound)); }
[[noreturn]] void raiseSave(int err) { raise(failureOf(err, error::PathNotFound)); }

int openForReading(const QByteArray& native) {
    return ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// A value in KiB from a /proc file ("MemAvailable:", "VmSize:"), in bytes;
// -1 when it is not there.
qint64 procKib(const char* file, const QByteArray& key) {
    QFile info(QString::fromLatin1(file));
    if (!info.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = info.readLine(); !line.isEmpty(); line = info.readLine()) {
        if (!line.startsWith(key))
            continue;
        const QByteArray kib = line.mid(key.size()).trimmed().split(' ').value(0);
        bool ok = false;
        const qint64 value = kib.toLongLong(&ok);
        return ok ? value * 1024 : -1;
    }
    return -1;
}

// The memory the system can give without swapping, and no more than the
// process's address space still allows (a limit set with ulimit -v); -1
// when unknown.
qint64 systemSpareMemory() {
    qint64 spare = procKib("/proc/meminfo", "MemAvailable:");
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const qint64 used = procKib("/proc/self/status", "VmSize:");
        if (used >= 0) {
            const qint64 room = std::max<qint64>(0, qint64(limit.rlim_cur) - used);
            spare = spare < 0 ? room : std::min(spare, room);
        }
    }
    return spare;
}

[[noreturn]] void raiseTooLarge() { raise(error::OutOfMemory, tooLargeText()); }

// The most a load may read: what the editor can hold, and a third of the
// memory that can be spared (the file's bytes, its text and the editor's
// buffer live at once).
struct ReadBound {
    qint64 bytes = MaxTextBytes;
    bool byMemory = false;

    [[noreturn]] void exceeded() const {
        if (byMemory)
            raise(error::OutOfMemory);
        raiseTooLarge();
    }
};

ReadBound readBound() {
    ReadBound bound;
    const qint64 spare = spareMemory();
    if (spare >= 0 && spare / CopiesInMemory < bound.bytes) {
        bound.bytes = spare / CopiesInMemory;
        bound.byMemory = true;
    }
    return bound;
}

ssize_t systemRead(int fd, void* buffer, size_t size) { return ::read(fd, buffer, size); }
std::atomic<ReadCall> readCall{&systemRead};
ssize_t systemWrite(int fd, const void* buffer, size_t size) { return ::write(fd, buffer, size); }
std::atomic<WriteCall> writeCall{&systemWrite};

// The system calls of a load, each marked on its watch (if any) while
// under way; a load given up ends before its next call.
class Calls {
public:
    explicit Calls(LoadWatch* watch) : watch_(watch) {}

    template <typename Call>
    auto operator()(Call call, const char* name = "") const {
        if (!watch_)
            return call();
        watch_->callBegins(name);
        auto result = call();
        const int err = errno;
        watch_->callEnds();
        errno = err;
        return result;
    }

    LoadWatch* watch() const { return watch_; }

private:
    LoadWatch* watch_;
};

qint64 readSome(int fd, char* into, qint64 size, const Calls& calls) {
    for (;;) {
        const ssize_t got = calls([&] { return readCall.load()(fd, into, size_t(size)); }, "read");
        if (got >= 0)
            return got;
        if (errno != EINTR)
            raiseLoad(errno);
    }
}

// The size of a watched load's next read, paced to the rate the file has
// come so far. A share that answers slowly but steadily is read in small
// calls without the kernel's read-ahead (which would ask for 128 KiB at
// once); a fast one in the largest calls, read ahead as usual.
class ReadPace {
public:
    explicit ReadPace(int fd) : fd_(fd) { (void)::posix_fadvise(fd_, 0, 0, POSIX_FADV_RANDOM); }

    qint64 next() const { return pace_.next(); }

    void took(qint64 bytes, qint64 nanoseconds) {
        const qint64 before = pace_.next();
        pace_.took(bytes, nanoseconds);
        const qint64 size = pace_.next();
        if (size == WatchedReadBytes && before < WatchedReadBytes)
            (void)::posix_fadvise(fd_, 0, 0, POSIX_FADV_NORMAL);
        else if (size < WatchedReadBytes && before == WatchedReadBytes)
            (void)::posix_fadvise(fd_, 0, 0, POSIX_FADV_RANDOM);
    }

private:
    int fd_;
    watched::Pace pace_{WatchedReadBytes};
};

// Reads to the end of the file in one allocation of the size fstat gave;
// a file that grows or shrinks meanwhile is read as it is at the end, as
// long as it stays within the bound (files under /proc report no size and
// may never end).
QByteArray readWhole(int fd, qint64 expected, const ReadBound& bound) {
    if (expected > bound.bytes)
        bound.exceeded();
    const Calls calls(nullptr);
    QByteArray bytes(expected, Qt::Uninitialized);
    qint64 got = 0;
    for (;;) {
        if (got == bytes.size()) {
            char more[64 * 1024];
            const qint64 extra = readSome(fd, more, sizeof more, calls);
            if (extra == 0)
                return bytes;
            if (got + extra > bound.bytes)
                bound.exceeded();
            bytes.append(more, extra);
            got += extra;
            continue;
        }
        const qint64 count = readSome(fd, bytes.data() + got, std::min(bytes.size() - got, MaxChunk), calls);
        if (count == 0) {
            bytes.truncate(got);
            return bytes;
        }
        got += count;
    }
}

std::atomic<qint64> bytesHeld{0};

// What a watched load has read: held by its watch alone between calls, so
// that a load given up while a call hangs lets go of it at once.
struct HeldBytes {
    QByteArray bytes;
    qint64 counted = 0;

    void count() {
        bytesHeld += bytes.capacity() - counted;
        counted = bytes.capacity();
    }
    ~HeldBytes() { bytesHeld -= counted; }
};

// readWhole() with each call watched: a call reads into a block of its own,
// the only memory a call that hangs keeps.
QByteArray readWatched(int fd, qint64 expected, const ReadBound& bound, const Calls& calls) {
    if (expected > bound.bytes)
        bound.exceeded();
    std::weak_ptr<HeldBytes> held;
    {
        auto owned = std::make_shared<HeldBytes>();
        owned->bytes = QByteArray(expected, Qt::Uninitialized);
        owned->count();
        held = owned;
        calls.watch()->hold(std::move(owned));
    }
    std::vector<char> block(static_cast<size_t>(WatchedReadBytes));
    ReadPace pace(fd);
    qint64 got = 0;
    for (;;) {
        const auto began = std::chrono::steady_clock::now();
        const qint64 count = readSome(fd, block.data(), pace.next(), calls);
        pace.took(count, std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - began)
                             .count());
        const std::shared_ptr<HeldBytes> into = held.lock();
        if (!into)
            watched::raiseNotReady();
        QByteArray& bytes = into->bytes;
        if (count == 0) {
            bytes.truncate(got);
            QByteArray whole = std::move(bytes);
            into->count();
            calls.watch()->release();
            return whole;
        }
        if (got + count > bound.bytes)
            bound.exceeded();
        const qint64 fits = std::min(count, bytes.size() - got);
        std::memcpy(bytes.data() + got, block.data(), size_t(fits));
        if (fits < count) {
            bytes.append(block.data() + fits, count - fits);
            into->count();
        }
        got += count;
    }
}

Loaded decodeOwned(QByteArray bytes, const Options& options) {
    Loaded loaded;
    if (!options.codePageTag.isEmpty() && bytes.startsWith(options.codePageTag)) {
        loaded.format = {Encoding::Windows1252, false};
        loaded.utf8 = codepage::toUtf8(bytes);
        return loaded;
    }
    const QByteArray& bom = utf8Bom();
    const bool hasBom = bytes.startsWith(bom);
    const qsizetype skip = hasBom ? bom.size() : 0;
    if (isValidUtf8(bytes.constData() + skip, bytes.size() - skip)) {
        // Dropping the front of an unshared array moves a pointer, no copy.
        if (hasBom)
            bytes.remove(0, skip);
        loaded.format = {Encoding::Utf8, hasBom};
        loaded.utf8 = std::move(bytes);
        return loaded;
    }
    loaded.format = {Encoding::Windows1252, false};
    loaded.utf8 = codepage::toUtf8(bytes);
    return loaded;
}

// Where encoded bytes go: the temporary file, or memory.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void put(const char* data, qint64 size) = 0;
    // Throws away what was put so far.
    virtual void restart() = 0;
};

class MemorySink : public Sink {
public:
    void put(const char* data, qint64 size) override { bytes.append(data, size); }
    void restart() override { bytes.clear(); }
    QByteArray bytes;
};

// A large text goes out a block at a time, so that saving never holds a
// second whole copy of it.
constexpr qsizetype BlockSize = qsizetype(1) << 20;

// How much of a block may go without cutting a character in two.
qsizetype characterBoundary(const char* p, qsizetype size) {
    qsizetype cut = size;
    while (cut > size - 4 && cut > 0 && isContinuation(static_cast<unsigned char>(p[cut])))
        --cut;
    return cut > 0 && !isContinuation(static_cast<unsigned char>(p[cut])) ? cut : size;
}

// False when a character has no byte in the code page, or when the bytes
// would read back as other characters ("Ã¤" as "ä"); a tagged text is
// recognised by its tag instead.
bool putCodePage(const QByteArray& utf8, bool tagged, Sink& sink) {
    const char* p = utf8.constData();
    const char* const end = p + utf8.size();
    std::vector<char> block(size_t(std::min(BlockSize, utf8.size())));
    Utf8Classifier readBack;
    while (p < end) {
        qsizetype size = std::min<qsizetype>(BlockSize, end - p);
        if (p + size < end)
            size = characterBoundary(p, size);
        const qsizetype made = codepage::fromUtf8(p, size, block.data());
        if (made < 0)
            return false;
        if (!tagged)
            readBack.feed(block.data(), made);
        sink.put(block.data(), made);
        p += size;
    }
    return tagged || readBack.finish() != Utf8Kind::MultiByte;
}

// Puts the text as the format asks and returns the format written. Only a
// Windows-1252 document (loaded so, or marked so by the encoding run) goes
// out in the code page; a UTF-8 text that happens to begin with the tag
// stays UTF-8.
Format putEncoded(const QByteArray& utf8, const Format& format, const Options& options, Sink& sink) {
    if (format.encoding == Encoding::Windows1252) {
        // The tag as the editor's UTF-8 buffer holds it.
        const bool tagged =
            !options.codePageTag.isEmpty() && utf8.startsWith(codepage::toUtf8(options.codePageTag));
        if (putCodePage(utf8, tagged, sink))
            return {Encoding::Windows1252, false};
        // The code page cannot hold the text as it reads: keep the characters.
        sink.restart();
        sink.put(utf8.constData(), utf8.size());
        return {Encoding::Utf8, false};
    }
    if (format.bom)
        sink.put(utf8Bom().constData(), utf8Bom().size());
    sink.put(utf8.constData(), utf8.size());
    return {Encoding::Utf8, format.bom};
}

QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArray(".");
    if (slash == 0)
        return QByteArray("/");
    return path.left(slash);
}

QByteArray readLink(const QByteArray& path, qint64 sizeHint) {
    QByteArray target(std::max<qint64>(sizeHint, 255) + 1, Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlink(path.constData(), target.data(), target.size());
        if (length < 0)
            raiseSave(errno);
        if (length < target.size()) {
            target.truncate(length);
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// Follows a chain of symbolic links to the file they finally name, which
// may not exist yet (a save through a dangling link creates it).
QByteArray finalTarget(QByteArray path) {
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        struct stat st;
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        const QByteArray link = readLink(path, st.st_size);
        path = link.startsWith('/') ? link : folderOf(path) + '/' + link;
    }
    raiseSave(ELOOP);
}

// The links were followed by hand; the kernel must agree to follow them
// too (it refuses other users' links in sticky world-writable folders), and
// lead to the same file.
void followAsTheKernelWould(const QByteArray& path, const struct stat* target) {
    Descriptor fd(::open(path.constData(), O_PATH | O_CLOEXEC));
    if (!fd.isOpen()) {
        if (errno == ENOENT && !target)
            return;  // a link to nothing yet: the save creates its file
        raiseSave(errno);
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        raiseSave(errno);
    if (!target || st.st_dev != target->st_dev || st.st_ino != target->st_ino)
        raise(error::PermissionDenied);
}

// Root passes access() for every file, and root is the everyday user on some
// machines; a file whose owner may not write it is read-only by the user's
// choice, so it is refused for root as well.
bool writableForUs(const QByteArray& path, const struct stat& st) {
    return (st.st_mode & S_IWUSR) != 0 && ::access(path.constData(), W_OK) == 0;
}

// Temporary files are named after the process that writes them.
constexpr char TemporaryPrefix[] = ".tolvendi-";

// A writer still at work touches its file at least this often; an older
// file of a writer that is gone is left over from a kill or a crash.
constexpr time_t StaleAfterSeconds = 60;
// A file of the earlier name without the writer's number: no writer takes
// this long.
constexpr time_t AbandonedAfterSeconds = 24 * 60 * 60;

// The writer's process number in a temporary file's name, 0 for a name of
// the earlier form (prefix, hex, ".tmp"), -1 for a name not of ours.
long writerOf(const char* name) {
    const std::size_t prefix = sizeof TemporaryPrefix - 1;
    const std::size_t length = std::strlen(name);
    if (length <= prefix + 4 || std::strncmp(name, TemporaryPrefix, prefix) != 0
        || std::strcmp(name + length - 4, ".tmp") != 0)
        return -1;
    const char* p = name + prefix;
    const char* end = name + length - 4;
    long pid = 0;
    const char* digits = p;
    while (p < end && *p >= '0' && *p <= '9' && pid < 1'000'000'000)
        pid = pid * 10 + (*p++ - '0');
    const bool numbered = p > digits && p < end && *p == '-';
    p = numbered ? p + 1 : digits;
    if (p == end)
        return -1;
    for (const char* q = p; q < end; ++q)
        if (!std::isxdigit(static_cast<unsigned char>(*q)))
            return -1;
    return numbered ? pid : 0;
}

// Removes what saves killed mid-way left in the folder: only names of our
// own making, only regular files of this user, only when their writer is
// gone. The name goes, never a link's target.
void removeStaleTemporaries(const QByteArray& folder) {
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const long pid = writerOf(entry->d_name);
        if (pid < 0 || pid == ::getpid())
            continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)
            || st.st_uid != ::getuid())
            continue;
        const time_t age = now - st.st_mtime;
        const bool writerGone = pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
        if ((writerGone && age >= StaleAfterSeconds) || age >= AbandonedAfterSeconds)
            (void)::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// The files that saves given up put in place once their hung call came
// back, by the path saved to: the document's own file, not another one.
std::mutex& lateSavesMutex = *new std::mutex;
QHash<QByteArray, std::pair<dev_t, ino_t>>& lateSaves = *new QHash<QByteArray, std::pair<dev_t, ino_t>>;

void noteLateSave(const QByteArray& native) {
    struct stat st;
    if (::stat(native.constData(), &st) != 0)
        return;
    std::lock_guard lock(lateSavesMutex);
    lateSaves.insert(native, {st.st_dev, st.st_ino});
}

// A temporary file beside the target, made and removed through the save's
// worker; removed unless it was renamed over the target. A save given up
// leaves that to its worker, which removes the file once the hung call
// came back, also one that made the file after the save was given up.
class TemporaryFile {
    struct Made {
        int fd = -1;
        QByteArray path;
    };

public:
    TemporaryFile(watched::Worker& worker, const QByteArray& folder, mode_t mode)
        : worker_(worker), made_(std::make_shared<Made>()) {
        worker_.atEnd([made = made_] { discard(*made); });
        const QByteArray prefix = folder + '/' + TemporaryPrefix + QByteArray::number(::getpid()) + '-';
        worker_("create", [prefix, mode, made = made_] {
            for (int attempt = 0; attempt < MaxTemporaryAttempts; ++attempt) {
                const QByteArray name =
                    prefix + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".tmp";
                const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
                if (fd >= 0) {
                    *made = {fd, name};
                    return;
                }
                if (errno == EACCES || errno == EPERM || errno == EROFS)
                    throw FolderNotWritable();
                if (errno != EEXIST)
                    raiseSave(errno);
            }
            raise(error::DeviceIo);
        });
    }
    ~TemporaryFile() {
        if (!worker_.givenUp())
            runStep([&] { worker_("discard", [made = made_] { discard(*made); }); });
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return made_->fd; }
    const QByteArray& path() const { return made_->path; }

    void close() {
        const int fd = std::exchange(made_->fd, -1);
        if (worker_("close", [fd] { return ::close(fd); }) != 0)
            raiseSave(errno);
    }
    // Renames the file over the target; the old file is held open across
    // the rename (its descriptor in `oldContent`), so that freeing a large
    // old file's blocks happens after the save, not while the user waits
    // for it. A file system that will not replace an open file gets a
    // second try without.
    // A rename that comes back after the save was given up notes the file
    // it put at `native`.
    void renameOnto(const QByteArray& native, const QByteArray& target, bool exists,
                    const std::shared_ptr<std::atomic<int>>& oldContent) {
        struct Late {
            std::atomic<bool> renamed{false};
            std::atomic<bool> noted{false};
        };
        const auto late = std::make_shared<Late>();
        const std::function<bool()> givenUp = worker_.givenUpTest();
        // Given up as the rename came back: noted once the worker is through.
        worker_.atEnd([late, givenUp, native] {
            if (late->renamed && !late->noted && givenUp())
                noteLateSave(native);
        });
        const auto rename = [made = made_, native, target, exists, oldContent, late, givenUp] {
            const int old = exists ? openForReading(target) : -1;
            int result = ::rename(made->path.constData(), target.constData()) == 0 ? 0 : errno;
            if (result == 0)
                *oldContent = old;
            else if (old >= 0) {
                ::close(old);
                result = ::rename(made->path.constData(), target.constData()) == 0 ? 0 : errno;
            }
            // The file now has the target's name: nothing is left to remove.
            if (result == 0) {
                made->path.clear();
                late->renamed = true;
                // Noted before the path counts as answering again.
                if (givenUp()) {
                    noteLateSave(native);
                    late->noted = true;
                }
            }
            return result;
        };
        int failed = 0;
        try {
            failed = worker_("rename", rename);
        } catch (const Failure& failure) {
            // Given up while under way: the rename may still happen.
            if (failure.Number() == error::DiskNotReady && worker_.givenUp())
                throw RenameNotAnswered();
            throw;
        }
        if (failed != 0)
            raiseSave(failed);
    }

private:
    static void discard(Made& made) {
        if (made.fd >= 0)
            ::close(std::exchange(made.fd, -1));
        if (!made.path.isEmpty())
            ::unlink(std::exchange(made.path, {}).constData());
    }

    watched::Worker& worker_;
    std::shared_ptr<Made> made_;
};

// Writes into the temporary file a piece at a time, each piece a call of
// the save's worker that owns its bytes and is sized to the rate the
// pieces before went (the largest a block); `allowance` (>= 0) is how many
// more bytes the test hook lets through before the disk "fills up".
class FileSink : public Sink {
public:
    FileSink(watched::Worker& worker, int fd, qint64 allowance, int injected)
        : worker_(worker), fd_(fd), allowance_(allowance), injected_(injected) {}

    void put(const char* p, qint64 left) override {
        while (left > 0) {
            const qint64 size = pace_.next();
            if (block_.capacity() < size)
                block_.reserve(size);
            const qint64 taken = std::min(size - block_.size(), left);
            block_.append(p, taken);
            p += taken;
            left -= taken;
            if (block_.size() >= size)
                flush();
        }
    }

    void restart() override {
        block_.clear();
        written_ = 0;
        previous_ = 0;
        if (worker_("truncate", [fd = fd_] { return ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0 ? 0 : -1; })
            != 0)
            raiseSave(errno);
    }

    // Writes what is left; the hook fails a save even when everything fit.
    void finish() {
        flush();
        if (allowance_ != NoInjection)
            raiseSave(injected_);
    }

private:
    void flush() {
        QByteArray block = std::exchange(block_, {});
        if (allowance_ != NoInjection) {
            if (block.size() > allowance_) {
                block.truncate(allowance_);
                write(std::move(block));
                raiseSave(injected_);
            }
            allowance_ -= block.size();
        }
        write(std::move(block));
    }

    // How a piece went: its write, and the wait for the piece before it.
    struct Went {
        int error = 0;
        qint64 writeNs = 0;
        qint64 waitNs = 0;
    };

    // The piece goes out and is handed to the disk at once, and the one
    // before it is waited for: so no call, the last sync included, waits
    // for more than a piece or two to reach a slow disk.
    void write(QByteArray block) {
        if (block.isEmpty())
            return;
        const qint64 at = written_;
        const qint64 size = block.size();
        const qint64 before = previous_;
        const Went went = worker_("write", [fd = fd_, block = std::move(block), at, before]() -> Went {
            Went went;
            const auto began = std::chrono::steady_clock::now();
            const char* p = block.constData();
            qint64 left = block.size();
            while (left > 0) {
                // One huge write is throttled as a whole by the kernel's
                // write-back; blocks of 1 MiB go several times faster.
                const ssize_t wrote = writeCall.load()(fd, p, size_t(left));
                if (wrote < 0) {
                    if (errno == EINTR)
                        continue;
                    went.error = errno;
                    return went;
                }
                p += wrote;
                left -= wrote;
            }
            const auto handed = std::chrono::steady_clock::now();
            (void)::sync_file_range(fd, at, block.size(), SYNC_FILE_RANGE_WRITE);
            if (before > 0)
                (void)::sync_file_range(fd, at - before, before,
                                        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE
                                            | SYNC_FILE_RANGE_WAIT_AFTER);
            went.writeNs = std::chrono::duration_cast<std::chrono::nanoseconds>(handed - began).count();
            went.waitNs =
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - handed).count();
            return went;
        });
        if (went.error != 0)
            raiseSave(went.error);
        written_ = at + size;
        previous_ = size;
        // The slower of the two tells the rate: a share that takes writes
        // as they come (the write), or one that takes them into its cache
        // and on to the server later (the wait for the piece before).
        const qint64 waited = before > 0 ? before : size;
        if (double(size) * double(went.waitNs) >= double(waited) * double(went.writeNs))
            pace_.took(waited, went.waitNs);
        else
            pace_.took(size, went.writeNs);
    }

    watched::Worker& worker_;
    int fd_;
    qint64 allowance_;
    int injected_;
    QByteArray block_;
    qint64 written_ = 0;
    // The size of the piece written last, from written_ back.
    qint64 previous_ = 0;
    watched::Pace pace_{BlockSize};
};

// Takes over the old file's permission bits, and its owner where we may.
int keepAttributes(int fd, const struct stat& old) {
    if (::geteuid() == 0)
        (void)::fchown(fd, old.st_uid, old.st_gid);
    else
        (void)::fchown(fd, -1, old.st_gid);
    // Failing here would leave a private file readable by others: not best effort.
    return ::fchmod(fd, old.st_mode & 07777);
}

void syncFolder(const QByteArray& folder) {
    Descriptor dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.isOpen())
        (void)::fsync(dir.get());
}

}  // namespace

Loaded load(const QString& path, const Options& options) { return load(path, options, nullptr); }

Loaded load(const QString& path, const Options& options, LoadWatch* watch) {
    const QByteArray native = nativePath(path);
    if (native.isEmpty())
        raise(error::FileNotFound);
    if (watch)
        watch->begin({native});
    const Calls calls(watch);
    // Looked at before opening, so that no device or pipe is ever opened.
    struct stat st;
    if (calls([&] { return ::stat(native.constData(), &st); }) != 0)
        raiseLoad(errno);
    if (!S_ISREG(st.st_mode))
        raise(error::FileNotFound);

    Descriptor fd(calls([&] { return openForReading(native); }));
    if (!fd.isOpen())
        raiseLoad(errno);
    // The path may have been replaced between the two looks.
    if (calls([&] { return ::fstat(fd.get(), &st); }) != 0)
        raiseLoad(errno);
    if (!S_ISREG(st.st_mode))
        raise(error::FileNotFound);
    const ReadBound bound = readBound();
    try {
        Loaded loaded = decodeOwned(watch ? readWatched(fd.get(), st.st_size, bound, calls)
                                          : readWhole(fd.get(), st.st_size, bound),
                                    options);
        struct stat self;
        const bool link = calls([&] { return ::lstat(native.constData(), &self); }) == 0 && S_ISLNK(self.st_mode);
        loaded.identity = {true, st.st_dev, st.st_ino, link};
        // Windows-1252 grows by up to three times as UTF-8.
        if (loaded.utf8.size() > MaxTextBytes)
            raiseTooLarge();
        return loaded;
    } catch (const std::bad_alloc&) {
        raise(error::OutOfMemory);
    }
}

namespace {

bool probeWatched(const QString& path, LoadWatch* watch) {
    const QByteArray native = nativePath(path);
    if (native.isEmpty())
        return false;
    if (watch)
        watch->begin({native});
    const Calls calls(watch);
    struct stat st;
    if (calls([&] { return ::stat(native.constData(), &st); }, "probe") != 0 || !S_ISREG(st.st_mode))
        return false;
    Descriptor fd(calls([&] { return openForReading(native); }, "probe"));
    return fd.isOpen() && calls([&] { return ::fstat(fd.get(), &st); }, "probe") == 0 && S_ISREG(st.st_mode);
}

}  // namespace

Loaded loadWithin(const QString& path, const Options& options, int limitMs,
                  const std::function<void()>& whileWaiting) {
    return watched::onWorker([path, options](LoadWatch* watch) { return load(path, options, watch); }, limitMs,
                           whileWaiting);
}

bool probeWithin(const QString& path, int limitMs, const std::function<void()>& whileWaiting, int* failure) {
    int number = 0;
    try {
        if (!watched::onWorker([path](LoadWatch* watch) { return probeWatched(path, watch); }, limitMs, whileWaiting))
            number = error::FileNotFound;
    } catch (const Failure& failed) {
        number = failed.Number();
    }
    if (failure)
        *failure = number;
    return number == 0;
}

Loaded decode(const QByteArray& bytes, const Options& options) { return decodeOwned(bytes, options); }

QByteArray encode(const QByteArray& utf8, const Format& format, Format* written, const Options& options) {
    MemorySink sink;
    const Format made = putEncoded(utf8, format, options, sink);
    if (written)
        *written = made;
    return sink.bytes;
}

namespace {

// Where a save writes: the file its path finally leads to, whether that
// is there, and as what.
struct Target {
    QByteArray path;
    bool exists = false;
    struct stat old {};
};

Target lookAtTarget(const QByteArray& native) {
    Target target;
    target.path = finalTarget(native);
    target.exists = true;
    if (::lstat(target.path.constData(), &target.old) != 0) {
        if (errno != ENOENT)
            raiseSave(errno);
        target.exists = false;
    }
    if (target.exists && (!S_ISREG(target.old.st_mode) || !writableForUs(target.path, target.old)))
        raise(error::PermissionDenied);
    if (target.path != native)
        followAsTheKernelWould(native, target.exists ? &target.old : nullptr);
    return target;
}

// Writes the file as save() does, its bytes put by `produce` on this
// thread; every call to the file system goes through one watched worker.
void writeAtomically(const QString& path, const std::function<void(Sink&)>& produce) {
    qint64 allowance = std::exchange(injectedFailureAfter, NoInjection);
    const QByteArray native = nativePath(path);
    if (native.isEmpty())
        raise(error::PathNotFound);

    // A call that hangs marks the file and its folder: the next save there
    // or a read of the folder is answered at once.
    watched::Worker worker({native, folderOf(native)});
    const Target target = worker("look", [native] { return lookAtTarget(native); });
    const QByteArray folder = folderOf(target.path);

    // An existing file's content stays private until its own bits are set.
    TemporaryFile temporary(worker, folder, target.exists ? 0600 : 0666);
    if (target.exists
        && worker("attributes", [fd = temporary.fd(), old = target.old] { return keepAttributes(fd, old); }) != 0)
        raiseSave(errno);
    FileSink sink(worker, temporary.fd(), allowance, injectedError);
    produce(sink);
    sink.finish();
    if (worker("fsync", [fd = temporary.fd()] { return ::fsync(fd); }) != 0)
        raiseSave(errno);
    temporary.close();
    const auto oldContent = std::make_shared<std::atomic<int>>(-1);
    worker.atEnd([oldContent] {
        if (*oldContent >= 0)
            ::close(*oldContent);
    });
    temporary.renameOnto(native, target.path, target.exists, oldContent);
    {
        std::lock_guard lock(lateSavesMutex);
        lateSaves.remove(native);
    }
    // The file is saved: a folder that stops answering now costs its wait,
    // not the save.
    runStep([&] { worker("sync folder", [folder] { syncFolder(folder); }); });
    runStep([&] { worker("list", [folder] { removeStaleTemporaries(folder); }); });
}

}  // namespace

void save(const QString& path, const QByteArray& utf8, const Format& format, Format* written,
          const Options& options) {
    Format made;
    writeAtomically(path, [&](Sink& sink) { made = putEncoded(utf8, format, options, sink); });
    if (written)
        *written = made;
}

void saveStream(const QString& path, const std::function<void(const Put& put)>& produce) {
    writeAtomically(path, [&](Sink& sink) { produce([&sink](const char* data, qint64 size) { sink.put(data, size); }); });
}

QString tooLargeText() {
    return QStringLiteral("Die Datei ist zu groß: Tolvendi öffnet Dateien bis 2 GB.");
}

bool isTooLarge(const Failure& failure) {
    return failure.Number() == error::OutOfMemory && failure.Description() == tooLargeText();
}

Identity identify(const QString& path) {
    const QByteArray native = nativePath(path);
    if (native.isEmpty())
        return {};
    try {
        return watched::call({native}, "stat", [native]() -> Identity {
            struct stat st;
            if (::stat(native.constData(), &st) != 0)
                return {};
            struct stat self;
            return {true, st.st_dev, st.st_ino, ::lstat(native.constData(), &self) == 0 && S_ISLNK(self.st_mode)};
        });
    } catch (const Failure&) {
        return {};
    }
}

bool savedLate(const QString& path, const Identity& now) {
    if (!now.known)
        return false;
    std::lock_guard lock(lateSavesMutex);
    const auto found = lateSaves.constFind(nativePath(path));
    return found != lateSaves.cend() && *found == std::pair(now.device, now.inode);
}

FolderNotWritable::FolderNotWritable()
    : Failure(error::PermissionDenied, errorDescription(error::PermissionDenied)) {}

RenameNotAnswered::RenameNotAnswered() : Failure(error::DiskNotReady, watched::notReadyText()) {}

QString saveFailureHint(const Failure& failure) {
    if (dynamic_cast<const RenameNotAnswered*>(&failure))
        return QStringLiteral("Der Datenträger hat nicht geantwortet. Die Datei kann noch gespeichert werden, "
                              "sobald er wieder antwortet.");
    if (failure.Number() == error::DiskNotReady)
        return QStringLiteral("Der Datenträger hat nicht geantwortet.");
    if (dynamic_cast<const FolderNotWritable*>(&failure))
        return QStringLiteral("In den Ordner der Datei kann nicht geschrieben werden.");
    return QStringLiteral("Die Datei könnte schreibgeschützt sein.");
}

QString openFailureHint(int number) {
    if (number == error::DiskNotReady)
        return QStringLiteral("Der Datenträger hat nicht geantwortet.");
    return QStringLiteral("Entweder ist die Datei nicht vorhanden oder sie ist bereits geöffnet.");
}

void removeLeftoverTemporaries(const QString& folder) {
    const QByteArray native = nativePath(folder);
    if (native.isEmpty())
        return;
    // Past the limit the clean-up is passed over; its worker ends it.
    runStep([&] { watched::call({native}, "list", [native] { removeStaleTemporaries(native); }); });
}

qint64 bytesHeldByLoads() { return bytesHeld; }

qint64 spareMemory() {
    return injectedReadBound != NoInjection ? injectedReadBound * CopiesInMemory : systemSpareMemory();
}

bool probe(const QString& path) { return probeWithin(path, watched::limit()); }

void injectReadBound(qint64 bytes) {
    injectedReadBound = bytes < 0 ? NoInjection : bytes;
}

void setReadCall(ReadCall call) { readCall = call ? call : &systemRead; }

void setWriteCall(WriteCall call) { writeCall = call ? call : &systemWrite; }

void injectWriteFailure(qint64 afterBytes, int error) {
    injectedFailureAfter = afterBytes < 0 ? NoInjection : afterBytes;
    injectedError = error;
}

}  // namespace platform::textfile
