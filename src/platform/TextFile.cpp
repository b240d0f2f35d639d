#include "platform/TextFile.h"

#include "platform/CodePage.h"
#include "platform/Failure.h"
#include "platform/NativePath.h"
#include "platform/Threads.h"
#include "platform/Utf8.h"

#include <QFile>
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

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

private:
    int fd_;
};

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

// The system calls of a load, each marked on its watch (if any) while
// under way; a load given up ends before its next call.
class Calls {
public:
    explicit Calls(LoadWatch* watch) : watch_(watch) {}

    template <typename Call>
    auto operator()(Call call) const {
        if (!watch_)
            return call();
        watch_->callBegins();
        auto result = call();
        const int err = errno;
        watch_->callEnds();
        errno = err;
        return result;
    }

    qint64 chunk() const { return watch_ ? WatchedReadBytes : MaxChunk; }

    static QString notReadyText() { return QStringLiteral("Datenträger nicht bereit"); }

private:
    LoadWatch* watch_;
};

qint64 readSome(int fd, char* into, qint64 size, const Calls& calls) {
    for (;;) {
        const ssize_t got = calls([&] { return readCall.load()(fd, into, size_t(std::min(size, calls.chunk()))); });
        if (got >= 0)
            return got;
        if (errno != EINTR)
            raiseLoad(errno);
    }
}

// Reads to the end of the file in one allocation of the size fstat gave;
// a file that grows or shrinks meanwhile is read as it is at the end, as
// long as it stays within the bound (files under /proc report no size and
// may never end).
QByteArray readWhole(int fd, qint64 expected, const ReadBound& bound, const Calls& calls) {
    if (expected > bound.bytes)
        bound.exceeded();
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
        const qint64 count = readSome(fd, bytes.data() + got, bytes.size() - got, calls);
        if (count == 0) {
            bytes.truncate(got);
            return bytes;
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

// A temporary file beside the target; removed unless it was renamed over it.
class TemporaryFile {
public:
    TemporaryFile(const QByteArray& folder, mode_t mode) {
        for (int attempt = 0; attempt < MaxTemporaryAttempts; ++attempt) {
            const QByteArray name = folder + '/' + TemporaryPrefix + QByteArray::number(::getpid()) + '-'
                + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".tmp";
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd >= 0) {
                fd_ = fd;
                path_ = name;
                return;
            }
            if (errno == EACCES || errno == EPERM || errno == EROFS)
                throw FolderNotWritable();
            if (errno != EEXIST)
                raiseSave(errno);
        }
        raise(error::DeviceIo);
    }
    ~TemporaryFile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!path_.isEmpty())
            ::unlink(path_.constData());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return fd_; }
    const QByteArray& path() const { return path_; }

    void close() {
        if (::close(std::exchange(fd_, -1)) != 0)
            raiseSave(errno);
    }
    void renameOnto(const QByteArray& target) {
        if (::rename(path_.constData(), target.constData()) != 0)
            raiseSave(errno);
        renamed();
    }
    // The file now has the target's name: nothing is left to remove.
    void renamed() { path_.clear(); }

private:
    int fd_ = -1;
    QByteArray path_;
};

// Writes straight into the temporary file; `allowance` (>= 0) is how many
// more bytes the test hook lets through before the disk "fills up".
class FileSink : public Sink {
public:
    FileSink(int fd, qint64 allowance, int injected) : fd_(fd), allowance_(allowance), injected_(injected) {}

    void put(const char* p, qint64 left) override {
        while (left > 0) {
            // One huge write is throttled as a whole by the kernel's
            // write-back; blocks of 1 MiB went several times faster.
            qint64 chunk = std::min<qint64>(left, BlockSize);
            if (allowance_ != NoInjection) {
                if (allowance_ == 0)
                    raiseSave(injected_);
                chunk = std::min(chunk, allowance_);
            }
            const ssize_t wrote = ::write(fd_, p, chunk);
            if (wrote < 0) {
                if (errno == EINTR)
                    continue;
                raiseSave(errno);
            }
            p += wrote;
            left -= wrote;
            if (allowance_ != NoInjection)
                allowance_ -= wrote;
        }
    }

    void restart() override {
        if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
            raiseSave(errno);
    }

    // The hook fails a save even when everything fit.
    void finish() const {
        if (allowance_ != NoInjection)
            raiseSave(injected_);
    }

private:
    int fd_;
    qint64 allowance_;
    int injected_;
};

// Takes over the old file's permission bits, and its owner where we may.
void keepAttributes(int fd, const struct stat& old) {
    if (::geteuid() == 0)
        (void)::fchown(fd, old.st_uid, old.st_gid);
    else
        (void)::fchown(fd, -1, old.st_gid);
    // Failing here would leave a private file readable by others: not best effort.
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        raiseSave(errno);
}

// Closes on a worker thread: the last close of a replaced file frees its
// blocks, which for a large file takes a while.
void closeLater(int fd) {
    try {
        std::thread([fd] { ::close(fd); }).detach();
    } catch (const std::system_error&) {
        ::close(fd);
    }
}

void syncFolder(const QByteArray& folder) {
    Descriptor dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.isOpen())
        (void)::fsync(dir.get());
}

}  // namespace

namespace {

// The files whose watched load hangs in a call; never destroyed, as the
// threads that hang there may outlive main.
std::mutex& hangingMutex = *new std::mutex;
QSet<QByteArray>& hangingFiles = *new QSet<QByteArray>;

qint64 steadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// How often a waiting thread looks at a load and runs its own work.
constexpr auto LookInterval = std::chrono::milliseconds(15);

}  // namespace

void LoadWatch::begin(const QByteArray& native) {
    std::lock_guard lock(hangingMutex);
    if (hangingFiles.contains(native))
        raise(error::DiskNotReady, Calls::notReadyText());
    native_ = native;
}

// Under the lock, so that a give-up sees either the call or no call.
void LoadWatch::callBegins() {
    std::lock_guard lock(hangingMutex);
    if (givenUp_)
        raise(error::DiskNotReady, Calls::notReadyText());
    callBegan_ = steadyNow();
}

void LoadWatch::callEnds() {
    callBegan_ = -1;
    std::lock_guard lock(hangingMutex);
    if (markedHanging_) {
        hangingFiles.remove(native_);
        markedHanging_ = false;
    }
}

void LoadWatch::giveUp() {
    givenUp_ = true;
    std::lock_guard lock(hangingMutex);
    if (callBegan_ >= 0 && !native_.isEmpty() && !markedHanging_ && !hangingFiles.contains(native_)) {
        hangingFiles.insert(native_);
        markedHanging_ = true;
    }
}

void LoadWatch::finish() {
    std::lock_guard lock(mutex_);
    done_ = true;
    finished_.notify_all();
}

bool LoadWatch::finished() {
    std::lock_guard lock(mutex_);
    return done_;
}

bool LoadWatch::wait(int limitMs, const std::function<void()>& whileWaiting) {
    const qint64 limit = qint64(std::max(1, limitMs)) * 1'000'000;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (finished_.wait_for(lock, LookInterval, [&] { return done_; }))
                return true;
        }
        const qint64 began = callBegan_;
        if (began >= 0 && steadyNow() - began >= limit) {
            giveUp();
            return false;
        }
        if (whileWaiting)
            whileWaiting();
    }
}

Loaded load(const QString& path, const Options& options) { return load(path, options, nullptr); }

Loaded load(const QString& path, const Options& options, LoadWatch* watch) {
    const QByteArray native = nativePath(path);
    if (native.isEmpty())
        raise(error::FileNotFound);
    if (watch)
        watch->begin(native);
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
        Loaded loaded = decodeOwned(readWhole(fd.get(), st.st_size, bound, calls), options);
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

// Runs `work` with its calls watched on a worker thread while this thread
// waits; with no thread to be had, unwatched on this thread.
template <typename Work>
auto watchedOnWorker(Work work, int limitMs, const std::function<void()>& whileWaiting) -> decltype(work(nullptr)) {
    using Result = decltype(work(nullptr));
    struct Outcome {
        LoadWatch watch;
        std::optional<Result> result;
        std::exception_ptr failure;
    };
    auto outcome = std::make_shared<Outcome>();
    std::optional<std::thread> worker = threads::start([outcome, work] {
        try {
            outcome->result.emplace(work(&outcome->watch));
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        outcome->watch.finish();
    });
    if (!worker)
        return work(nullptr);
    // A call that hangs keeps its thread until it comes back.
    worker->detach();
    if (!outcome->watch.wait(limitMs, whileWaiting))
        raise(error::DiskNotReady, Calls::notReadyText());
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    return std::move(*outcome->result);
}

bool probeWatched(const QString& path, LoadWatch* watch) {
    const QByteArray native = nativePath(path);
    if (native.isEmpty())
        return false;
    if (watch)
        watch->begin(native);
    const Calls calls(watch);
    struct stat st;
    if (calls([&] { return ::stat(native.constData(), &st); }) != 0 || !S_ISREG(st.st_mode))
        return false;
    Descriptor fd(calls([&] { return openForReading(native); }));
    return fd.isOpen() && calls([&] { return ::fstat(fd.get(), &st); }) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

Loaded loadWithin(const QString& path, const Options& options, int limitMs,
                  const std::function<void()>& whileWaiting) {
    return watchedOnWorker([path, options](LoadWatch* watch) { return load(path, options, watch); }, limitMs,
                           whileWaiting);
}

bool probeWithin(const QString& path, int limitMs, const std::function<void()>& whileWaiting) {
    try {
        return watchedOnWorker([path](LoadWatch* watch) { return probeWatched(path, watch); }, limitMs,
                               whileWaiting);
    } catch (const Failure&) {
        return false;
    }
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

// Writes the file as save() does, its bytes put by `produce`.
void writeAtomically(const QString& path, const std::function<void(Sink&)>& produce) {
    qint64 allowance = std::exchange(injectedFailureAfter, NoInjection);
    const QByteArray native = nativePath(path);
    if (native.isEmpty())
        raise(error::PathNotFound);

    const QByteArray target = finalTarget(native);
    struct stat old;
    bool exists = true;
    if (::lstat(target.constData(), &old) != 0) {
        if (errno != ENOENT)
            raiseSave(errno);
        exists = false;
    }
    if (exists && (!S_ISREG(old.st_mode) || !writableForUs(target, old)))
        raise(error::PermissionDenied);
    if (target != native)
        followAsTheKernelWould(native, exists ? &old : nullptr);

    // An existing file's content stays private until its own bits are set.
    TemporaryFile temporary(folderOf(target), exists ? 0600 : 0666);
    if (exists)
        keepAttributes(temporary.fd(), old);
    FileSink sink(temporary.fd(), allowance, injectedError);
    produce(sink);
    sink.finish();
    if (::fsync(temporary.fd()) != 0)
        raiseSave(errno);
    temporary.close();
    // Held open across the rename so that freeing a large old file's blocks
    // happens on a worker, not while the user waits for the save. A file
    // system that will not replace an open file gets a second try without.
    const int oldContent = exists ? openForReading(target) : -1;
    if (oldContent >= 0 && ::rename(temporary.path().constData(), target.constData()) == 0) {
        temporary.renamed();
        closeLater(oldContent);
    } else {
        if (oldContent >= 0)
            ::close(oldContent);
        temporary.renameOnto(target);
    }
    syncFolder(folderOf(target));
    removeStaleTemporaries(folderOf(target));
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
    struct stat st;
    if (native.isEmpty() || ::stat(native.constData(), &st) != 0)
        return {};
    struct stat self;
    return {true, st.st_dev, st.st_ino, ::lstat(native.constData(), &self) == 0 && S_ISLNK(self.st_mode)};
}

FolderNotWritable::FolderNotWritable()
    : Failure(error::PermissionDenied, errorDescription(error::PermissionDenied)) {}

QString saveFailureHint(const Failure& failure) {
    if (dynamic_cast<const FolderNotWritable*>(&failure))
        return QStringLiteral("In den Ordner der Datei kann nicht geschrieben werden.");
    return QStringLiteral("Die Datei könnte schreibgeschützt sein.");
}

void removeLeftoverTemporaries(const QString& folder) { removeStaleTemporaries(nativePath(folder)); }

qint64 spareMemory() {
    return injectedReadBound != NoInjection ? injectedReadBound * CopiesInMemory : systemSpareMemory();
}

bool probe(const QString& path) { return probeWatched(path, nullptr); }

void injectReadBound(qint64 bytes) {
    injectedReadBound = bytes < 0 ? NoInjection : bytes;
}

void setReadCall(ReadCall call) { readCall = call ? call : &systemRead; }

void injectWriteFailure(qint64 afterBytes, int error) {
    injectedFailureAfter = afterBytes < 0 ? NoInjection : afterBytes;
    injectedError = error;
}

}  // namespace platform::textfile
