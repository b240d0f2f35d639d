#include "platform/files/FileLists.h"

#include "platform/files/NamePattern.h"
#include "platform/files/NativePath.h"
#include "platform/text/TextCase.h"
#include "platform/files/WatchedCalls.h"

#include <QDir>
#include <QHash>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <numeric>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const QString NotReadyText = QStringLiteral("Datenträger nicht bereit");

int numberForErrno(int code) {
    switch (code) {
    case EACCES:
    case EPERM: return error::PermissionDenied;
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return error::PathNotFound;
    default: return error::DeviceIo;
    }
}

// Never destroyed, as the worker threads that read them may outlive main.
std::mutex& readerMutex = *new std::mutex;
folders::Reader& customReader = *new folders::Reader;
// Counts the readers put in place: a read under way is taken up again only
// by a read that would use the same reader.
int readerGeneration = 0;

long systemEntryFetch(int fd, void* buffer, unsigned long size) { return ::getdents64(fd, buffer, size); }
std::atomic<folders::EntryFetch> entryFetch{&systemEntryFetch};
std::atomic<qsizetype> entryLimit{folders::EntryLimit};

folders::Listing notReady() {
    folders::Listing late;
    late.error = error::DiskNotReady;
    late.reason = NotReadyText;
    return late;
}

folders::Reader currentReader(bool* own = nullptr, int* generation = nullptr) {
    std::lock_guard lock(readerMutex);
    if (own)
        *own = bool(customReader);
    if (generation)
        *generation = readerGeneration;
    return customReader ? customReader : folders::Reader(&folders::readFolder);
}

}  // namespace

using lists::CompiledPattern;

namespace folders {

namespace {

// Whether a file name given as the folder's bytes matches: decoded and
// upper-cased on the stack, as pathFromNative and upperCase would, so that
// the many names that do not match cost no allocation.
bool nativeNameMatches(const char* name, const CompiledPattern& pattern) {
    if (pattern.everything)
        return true;
    char16_t units[NAME_MAX + 1];
    const size_t length = std::strlen(name);
    if (length > NAME_MAX)
        return pattern.matches(upperCase(pathFromNative(name)));
    const qsizetype count = pathFromNative(name, qsizetype(length), units);
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t u = units[i];
        if (u < 0x80)
            units[i] = u >= u'a' && u <= u'z' ? char16_t(u - 32) : u;
        else if (!QChar::isSurrogate(u))
            units[i] = QChar(u).toUpper().unicode();
    }
    return pattern.matches(QStringView(units, count));
}

// `stop`, when given, is the read's abandonment: once it is set the read
// ends at the next entry and keeps nothing.
Listing readFolderMatching(const QString& path, const CompiledPattern* files,
                           const std::atomic<bool>* stop = nullptr, bool* stopped = nullptr) {
    Listing out;
    const QByteArray native = nativePath(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        out.error = numberForErrno(errno);
        out.reason = errorDescription(out.error);
        return out;
    }
    struct stat self;
    if (::fstat(fd, &self) == 0) {
        out.device = static_cast<quint64>(self.st_dev);
        out.inode = static_cast<quint64>(self.st_ino);
    }
    // The entries come into a buffer each reader thread keeps: a directory
    // stream would take and give back a buffer of its own for every folder.
    alignas(dirent64) thread_local char buffer[32768];
    const EntryFetch fetch = entryFetch;
    const qsizetype limit = entryLimit;
    qsizetype entries = 0;
    ssize_t filled = 0;
    ssize_t at = 0;
    for (;;) {
        if (stop && stop->load(std::memory_order_relaxed)) {
            out = notReady();
            if (stopped)
                *stopped = true;
            break;
        }
        if (at >= filled) {
            filled = fetch(fd, buffer, sizeof buffer);
            at = 0;
            if (filled <= 0) {
                if (filled < 0) {
                    out.error = numberForErrno(errno);
                    out.reason = errorDescription(out.error);
                }
                break;
            }
        }
        const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
        at += entry->d_reclen;
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        // A listing that never ends would grow until memory runs out. The
        // bound counts the folder's own names, not "." and "..".
        if (++entries > limit) {
            out = notReady();
            break;
        }
        unsigned char type = entry->d_type;
        bool link = type == DT_LNK;
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            link = S_ISLNK(st.st_mode);
        }
        // Links are listed as what they point to; a broken one is left out.
        if (type == DT_UNKNOWN || link) {
            struct stat st;
            if (::fstatat(fd, name, &st, 0) != 0)
                continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_REG) {
            if (!files || nativeNameMatches(name, *files))
                out.files << pathFromNative(name);
        } else if (type == DT_DIR) {
            out.folders << pathFromNative(name);
            if (link)
                out.linkedFolders << out.folders.back();
        }
    }
    ::close(fd);
    sortListing(out);
    return out;
}

// Keeps the files that match, for a listing another reader made.
void keepMatching(Listing& listing, const CompiledPattern& files, const QString& patterns) {
    if (!listing.filesMatching.isEmpty())
        return;
    listing.filesMatching = patterns;
    if (files.everything)
        return;
    QStringList kept;
    QStringList keys;
    for (qsizetype i = 0; i < listing.files.size(); ++i) {
        QString key = listing.sorted ? listing.fileKeys[i] : upperCase(listing.files[i]);
        if (!files.matches(key))
            continue;
        kept << listing.files[i];
        keys << std::move(key);
    }
    listing.files = std::move(kept);
    if (listing.sorted)
        listing.fileKeys = std::move(keys);
}

}  // namespace

Listing readFolder(const QString& path) { return readFolderMatching(path, nullptr); }

void sortListing(Listing& listing) {
    if (listing.sorted)
        return;
    // By the upper-cased name; equal keys by their exact names, so the order
    // never depends on the order the folder gave.
    const auto sortByName = [](QStringList& names, QStringList* keysOut) {
        const qsizetype count = names.size();
        QStringList keys;
        keys.reserve(count);
        for (const QString& name : std::as_const(names))
            keys << upperCase(name);
        std::vector<qsizetype> order(static_cast<size_t>(count));
        std::iota(order.begin(), order.end(), 0);
        const QStringList& constKeys = keys;
        const QStringList& constNames = names;
        std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            const int byKey = constKeys[a].compare(constKeys[b]);
            return byKey != 0 ? byKey < 0 : constNames[a] < constNames[b];
        });
        QStringList sortedNames;
        QStringList sortedKeys;
        sortedNames.reserve(count);
        sortedKeys.reserve(count);
        for (const qsizetype i : order) {
            sortedNames << std::move(names[i]);
            sortedKeys << std::move(keys[i]);
        }
        names = std::move(sortedNames);
        if (keysOut)
            *keysOut = std::move(sortedKeys);
    };
    sortByName(listing.folders, nullptr);
    sortByName(listing.files, &listing.fileKeys);
    listing.sorted = true;
}

struct PendingRead::Shared {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::atomic<bool> abandoned{false};
    // Taken by the one job that reads; a hurried read has two.
    std::atomic<bool> claimed{false};
    // The pool whose thread reads, from the moment the read begins; whether
    // its place there was given to the next read (the read was dropped
    // while it ran).
    QThreadPool* runningOn = nullptr;
    bool placeGiven = false;
    Listing result;
    std::vector<std::optional<PendingRead>> ahead;
    Reader reader;
    // Not the real reader: its listings are filtered after the read.
    bool ownReader = false;
    int readerGeneration = 0;
    QString path;
    bool readAhead = false;
    QString filesMatching;
    std::shared_ptr<const CompiledPattern> files;
    int depth = -1;
    // Counted among the folders read ahead until it is dropped.
    bool counted = false;
    ~Shared();
};

namespace {

// Reads run on pooled threads: a thread started for every folder costs more
// than reading a small folder. A read that hangs keeps its thread; the pool
// is large enough that others still run beside it.
QThreadPool& readerPool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(16, QThread::idealThreadCount() * 4));
        return p;
    }();
    return *pool;
}

// Reads ahead have threads of their own, few of them: on a warm cache a
// read is short work for the processor, and each further thread costs more
// to start (its stack, its own heap growing page by page) than it saves.
QThreadPool& aheadPool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 2, 3));
        return p;
    }();
    return *pool;
}

std::atomic<int> foldersAhead{0};

// The folders whose read is under way on a worker thread, with the read.
// One whose read outlived a caller's time limit (a dead mount) stays
// marked until that read comes back, and is answered "not ready" without
// another thread, so that a search over it leaves no more threads there.
// A read that was only given up (a stopped walk) is no such sign: a later
// read of the folder takes it up again, or waits for it.
// Never destroyed, like the reader above.
struct Running {
    std::weak_ptr<void> read;
    bool outlived = false;
};
std::mutex& runningMutex = *new std::mutex;
std::condition_variable& runningChanged = *new std::condition_variable;
QHash<QString, Running>& runningPaths = *new QHash<QString, Running>;

// A read someone waits for goes before every read ahead.
constexpr int WaitedForPriority = 1 << 20;

}  // namespace

PendingRead::Shared::~Shared() {
    if (counted)
        --foldersAhead;
}

PendingRead::PendingRead(const QString& path, bool ahead, const QString& filesMatching)
    : shared_(std::make_shared<Shared>()) {
    shared_->reader = currentReader(&shared_->ownReader, &shared_->readerGeneration);
    shared_->path = path;
    shared_->readAhead = ahead;
    shared_->filesMatching = filesMatching;
    if (!filesMatching.isEmpty())
        shared_->files = std::make_shared<const CompiledPattern>(filesMatching);
    if (joinRunning())
        return;
    // The start of a walk reads all of a folder's subfolders at once: on the
    // shared pool each would start a thread of its own. The one waited for
    // first is hurried there.
    if (ahead) {
        shared_->depth = 0;
        shared_->counted = true;
        ++foldersAhead;
        schedule(shared_, 0);
        return;
    }
    schedule(shared_, WaitedForPriority);
}

PendingRead::PendingRead(const Shared& parent, QString path, int depth) : shared_(std::make_shared<Shared>()) {
    // The whole walk reads with the reader and the pattern it began with:
    // taken apart once, not again for every folder.
    shared_->reader = parent.reader;
    shared_->ownReader = parent.ownReader;
    shared_->readerGeneration = parent.readerGeneration;
    shared_->path = std::move(path);
    shared_->readAhead = true;
    shared_->depth = depth;
    shared_->filesMatching = parent.filesMatching;
    shared_->files = parent.files;
    if (joinRunning())
        return;
    shared_->counted = true;
    ++foldersAhead;
    schedule(shared_, depth);
}

bool PendingRead::joinRunning() {
    // A save into the folder hangs there: its listing would hang as well.
    if (watched::hanging(nativePath(shared_->path))) {
        finishNotReady();
        return true;
    }
    std::lock_guard lock(runningMutex);
    const auto running = runningPaths.constFind(shared_->path);
    if (running == runningPaths.cend())
        return false;
    if (running->outlived) {
        finishNotReady();
        return true;
    }
    // A read given up that is still on its way back, made as this one
    // would be, goes on for this one: a walk started again at once finds
    // the folders the stopped walk was reading.
    const auto other = std::static_pointer_cast<Shared>(running->read.lock());
    if (!other || !other->abandoned || other->readAhead != shared_->readAhead
        || other->filesMatching != shared_->filesMatching || other->ownReader != shared_->ownReader
        || other->readerGeneration != shared_->readerGeneration)
        return false;
    other->abandoned = false;
    shared_ = other;
    return true;
}

void PendingRead::finishNotReady() {
    shared_->claimed = true;
    shared_->result = notReady();
    shared_->finished = true;
}

void PendingRead::expire() {
    if (!shared_)
        return;
    {
        std::lock_guard lock(runningMutex);
        // The one mark of every call that outlived its limit: a save into
        // the folder is answered at once as well.
        const auto running = runningPaths.find(shared_->path);
        if (running != runningPaths.end() && !running->outlived) {
            running->outlived = true;
            watched::markHanging(nativePath(shared_->path));
        }
    }
    runningChanged.notify_all();
}

void PendingRead::schedule(const std::shared_ptr<Shared>& shared, int priority) {
    QThreadPool& pool = priority == WaitedForPriority ? readerPool() : aheadPool();
    pool.start(
        [shared, &pool] {
            // A read given up before it began is not started.
            if (shared->abandoned || shared->claimed.exchange(true))
                return;
            Listing listing;
            bool outlived = false;
            {
                // An earlier read of the folder that has not come back is
                // waited for, until it does, outlives a caller's time limit
                // or this read is given up.
                std::unique_lock lock(runningMutex);
                for (;;) {
                    if (shared->abandoned)
                        return;
                    const auto running = runningPaths.constFind(shared->path);
                    if (running == runningPaths.cend()) {
                        runningPaths.insert(shared->path, Running{shared, false});
                        break;
                    }
                    if (running->outlived) {
                        outlived = true;
                        break;
                    }
                    runningChanged.wait(lock);
                }
            }
            if (outlived) {
                listing = notReady();
            } else {
                {
                    std::lock_guard lock(shared->mutex);
                    shared->runningOn = &pool;
                }
                for (;;) {
                    bool stopped = false;
                    if (!shared->ownReader) {
                        listing = readFolderMatching(shared->path, shared->files.get(), &shared->abandoned, &stopped);
                        listing.filesMatching = shared->filesMatching;
                    } else {
                        listing = shared->reader(shared->path);
                        if (shared->files)
                            keepMatching(listing, *shared->files, shared->filesMatching);
                    }
                    // Ended before the read is seen to finish: the next read
                    // of the folder may begin as soon as this one is taken.
                    // A read stopped and taken up again meanwhile reads anew.
                    std::lock_guard lock(runningMutex);
                    if (stopped && !shared->abandoned)
                        continue;
                    if (const auto running = runningPaths.constFind(shared->path);
                        running != runningPaths.cend() && running->outlived)
                        watched::unmarkHanging(nativePath(shared->path));
                    runningPaths.remove(shared->path);
                    break;
                }
                runningChanged.notify_all();
            }
            // A read given up holds nothing.
            if (shared->abandoned)
                listing = {};
            sortListing(listing);
            std::vector<std::optional<PendingRead>> next;
            if (shared->readAhead && listing.error == 0 && !listing.folders.isEmpty()) {
                next.resize(static_cast<size_t>(listing.folders.size()));
                const QString& path = shared->path;
                // The walk goes down the last subfolder first.
                for (qsizetype i = listing.folders.size(); i-- > 0;) {
                    if (shared->abandoned || foldersAhead >= AheadLimit)
                        break;
                    const QString& name = listing.folders[i];
                    if (listing.linkedFolders.contains(name))
                        continue;
                    next[size_t(i)].emplace(PendingRead(*shared, path == u"/" ? u'/' + name : path + u'/' + name,
                                                        std::max(shared->depth, 0) + 1));
                }
            }
            std::lock_guard lock(shared->mutex);
            shared->result = std::move(listing);
            shared->ahead = std::move(next);
            shared->finished = true;
            // The place this thread gave away while it hung is taken back.
            if (shared->placeGiven)
                pool.reserveThread();
            shared->done.notify_all();
        },
        priority);
}

void PendingRead::hurry() {
    if (!shared_->claimed)
        schedule(shared_, WaitedForPriority);
}

PendingRead::~PendingRead() { drop(); }

PendingRead& PendingRead::operator=(PendingRead&& other) noexcept {
    if (this != &other) {
        drop();
        shared_ = std::move(other.shared_);
    }
    return *this;
}

void PendingRead::drop() noexcept {
    if (!shared_)
        return;
    {
        // Under the lock, so that a read waiting for an earlier one sees it.
        std::lock_guard lock(runningMutex);
        shared_->abandoned = true;
    }
    runningChanged.notify_all();
    std::lock_guard lock(shared_->mutex);
    if (shared_->runningOn && !shared_->finished && !shared_->placeGiven) {
        shared_->placeGiven = true;
        shared_->runningOn->releaseThread();
    }
}

bool PendingRead::wait(int milliseconds) {
    std::unique_lock lock(shared_->mutex);
    return shared_->done.wait_for(lock, std::chrono::milliseconds(std::max(0, milliseconds)),
                                  [&] { return shared_->finished; });
}

Listing PendingRead::take() {
    std::lock_guard lock(shared_->mutex);
    return std::move(shared_->result);
}

std::vector<std::optional<PendingRead>> PendingRead::takeAhead() {
    std::lock_guard lock(shared_->mutex);
    return std::move(shared_->ahead);
}

Listing readWithin(const QString& path, int timeoutMs) {
    bool own = false;
    Reader reader = currentReader(&own);
    // Set once the read is given up: it stops at its next entry.
    const auto stop = std::make_shared<std::atomic<bool>>(false);
    try {
        watched::Worker worker({nativePath(path)}, timeoutMs);
        return worker("list folder", [path, reader = std::move(reader), own, stop] {
            Listing listing = own ? reader(path) : readFolderMatching(path, nullptr, stop.get());
            // A read given up holds nothing.
            if (*stop)
                return Listing{};
            sortListing(listing);
            return listing;
        });
    } catch (const Failure& failure) {
        *stop = true;
        Listing failed;
        failed.error = failure.Number();
        failed.reason = failure.Description();
        return failed;
    }
}

int readsAhead() { return foldersAhead.load(); }

void setReader(Reader reader) {
    std::lock_guard lock(readerMutex);
    customReader = std::move(reader);
    ++readerGeneration;
}

void setTimeout(int milliseconds) { watched::setLimit(milliseconds); }

void setEntryFetch(EntryFetch fetch) { entryFetch = fetch ? fetch : &systemEntryFetch; }

void setEntryLimit(qsizetype entries) { entryLimit = std::max<qsizetype>(1, entries); }

int timeout() { return watched::limit(); }

namespace {

// Absolute, without empty, "." or ".." steps and without a trailing "/".
bool isClean(QStringView path) {
    if (path.isEmpty() || path.front() != u'/')
        return false;
    if (path.size() == 1)
        return true;
    if (path.back() == u'/')
        return false;
    for (qsizetype slash = 0; slash >= 0; slash = path.indexOf(u'/', slash + 1)) {
        const QStringView step = path.sliced(slash + 1);
        if (step.startsWith(u'/') || step == u"." || step == u".." || step.startsWith(u"./")
            || step.startsWith(u"../"))
            return false;
    }
    return true;
}

}  // namespace

QString normalPath(const QString& path) {
    if (path.isEmpty())
        return {};
    // A walk hands over paths the lists made, clean already, for every
    // folder it enters and leaves.
    if (isClean(path))
        return path;
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : currentFolder() + u'/' + path);
}

bool matchesPattern(const QString& name, const QString& patterns) {
    return CompiledPattern(patterns).matches(upperCase(name));
}

}  // namespace folders

}  // namespace platform
