#include "platform/SettingsStore.h"

#include "platform/NativePath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::settings {
namespace {

constexpr int MaxLinkHops = 40;

struct Entry {
    QString key;
    QString value;
};

// A section's lines in the file's bytes, not yet read into entries.
struct Span {
    qsizetype from;
    qsizetype to;
};

// Entries in the order they were first written, found by their folded name.
// A section the program never asks for (a hand-edited or runaway one) stays
// as its bytes and is written back as they were, so a large file costs its
// size once, not a key's worth of memory per line.
struct Section {
    QString name;
    std::vector<Entry> entries;
    QHash<QString, std::size_t> index;
    std::vector<Span> unread;
};

struct Store {
    QString folder;
    bool loaded = false;
    // The file is not a regular file (or leads to none): it is never opened
    // or written, and the program runs on what it holds in memory.
    bool refused = false;
    bool refusalTold = false;
    std::function<void(const QString&)> refusalNotice;
    std::vector<Section> sections;
    QHash<QString, std::size_t> index;
    QByteArray file;
    // Changes not yet on disk, and whether a write is already on its way.
    bool dirty = false;
    bool writeScheduled = false;
    bool exitHookSet = false;
};

Store& store() {
    static Store s;
    return s;
}

// Sections and keys compare without regard to case, as the registry does.
QString folded(const QString& name) { return name.toCaseFolded(); }

QString defaultFolder() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/Tolvendi");
}

QString escape(const QString& value) {
    const auto plain = [](QChar c) { return c != u'\\' && c != u'\n' && c != u'\r' && c != QChar(0); };
    if (std::all_of(value.cbegin(), value.cend(), plain))
        return value;
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == QChar(0))
            out += QStringLiteral("\\0");
        else
            out += c;
    }
    return out;
}

QString unescape(QStringView text) {
    if (!text.contains(u'\\'))
        return text.toString();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (c != u'\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        QChar n = text[++i];
        if (n == u'n')
            out += u'\n';
        else if (n == u'r')
            out += u'\r';
        else if (n == u'0')
            out += QChar(0);
        else
            out += n;
    }
    return out;
}

void readEntries(Section& section);

Section* findSection(const QString& name) {
    Store& s = store();
    const auto found = s.index.constFind(folded(name));
    if (found == s.index.cend())
        return nullptr;
    Section& section = s.sections[*found];
    if (!section.unread.empty())
        readEntries(section);
    return &section;
}

Section& addSection(const QString& name) {
    Store& s = store();
    s.index.insert(folded(name), s.sections.size());
    s.sections.push_back({name, {}, {}, {}});
    return s.sections.back();
}

Entry* findEntry(Section& section, const QString& key) {
    const auto found = section.index.constFind(folded(key));
    return found == section.index.cend() ? nullptr : &section.entries[*found];
}

void setEntry(Section& section, QString key, QString value) {
    QString name = folded(key);
    if (const auto found = section.index.constFind(name); found != section.index.cend()) {
        section.entries[*found].value = std::move(value);
        return;
    }
    section.index.insert(std::move(name), section.entries.size());
    section.entries.push_back({std::move(key), std::move(value)});
}

void refuse(bool tell = true) {
    Store& s = store();
    s.refused = true;
    if (s.refusalTold || !tell)
        return;
    s.refusalTold = true;
    if (s.refusalNotice)
        s.refusalNotice(filePath());
}

QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray(slash == 0 ? "/" : ".") : path.left(slash);
}

// The file a write would change: the settings path, or the file its chain of
// links ends at. None when that is anything but a regular file (or nothing
// yet), so that a link to a device or FIFO is never replaced.
std::optional<QByteArray> writeTarget(QByteArray path) {
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        struct stat st;
        if (::lstat(path.constData(), &st) != 0)
            return errno == ENOENT ? std::optional(path) : std::nullopt;
        if (S_ISREG(st.st_mode))
            return path;
        if (!S_ISLNK(st.st_mode))
            return std::nullopt;
        QByteArray link(st.st_size > 0 ? st.st_size + 1 : 4096, Qt::Uninitialized);
        const ssize_t length = ::readlink(path.constData(), link.data(), link.size());
        if (length < 0 || length >= link.size())
            return std::nullopt;
        link.truncate(length);
        path = link.startsWith('/') ? link : folderOf(path) + '/' + link;
    }
    return std::nullopt;
}

// The file's bytes, or nothing when it is missing. A path that is not a
// regular file is never opened: a FIFO would block the start for good.
std::optional<QByteArray> readFile(const QByteArray& path) {
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return errno == ENOENT ? std::optional(QByteArray()) : std::nullopt;
    if (!S_ISREG(st.st_mode))
        return std::nullopt;
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    QFile file;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    return file.readAll();
}

// Bytes that are not UTF-8 (a file name from the disk) keep their value. A
// line end is never part of a UTF-8 sequence, so lines split as bytes.
void readEntries(Section& section) {
    const QByteArray& file = store().file;
    for (const Span& span : std::exchange(section.unread, {})) {
        const QString text = pathFromNative(QByteArray::fromRawData(file.constData() + span.from, span.to - span.from));
        const QStringView all(text);
        qsizetype from = 0;
        while (from < all.size()) {
            qsizetype to = all.indexOf(u'\n', from);
            if (to < 0)
                to = all.size();
            qsizetype end = to;
            if (end > from && all[end - 1] == u'\r')
                --end;
            const QStringView line = all.mid(from, end - from);
            from = to + 1;
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0)
                setEntry(section, line.left(eq).toString(), unescape(line.mid(eq + 1)));
        }
    }
}

// Finds the sections; their lines are read when a section is first asked for.
void parse(const QByteArray& bytes) {
    Store& s = store();
    s.file = bytes;
    Section* current = nullptr;
    qsizetype from = 0;
    while (from < bytes.size()) {
        qsizetype to = bytes.indexOf('\n', from);
        if (to < 0)
            to = bytes.size();
        qsizetype end = to;
        if (end > from && bytes[end - 1] == '\r')
            --end;
        const qsizetype start = from;
        from = std::min(to + 1, bytes.size());
        if (end - start >= 2 && bytes[start] == '[' && bytes[end - 1] == ']') {
            const QString name = pathFromNative(bytes.mid(start + 1, end - start - 2));
            const auto found = s.index.constFind(folded(name));
            current = found == s.index.cend() ? &addSection(name) : &s.sections[*found];
            continue;
        }
        if (!current)
            continue;
        if (!current->unread.empty() && current->unread.back().to == start)
            current->unread.back().to = from;
        else
            current->unread.push_back({start, from});
    }
}

// What one write puts on disk: the sections as they stood at the burst's end.
// Texts and the file's bytes are shared with the store, not copied, so
// taking it costs a step per section and per entry read, never the file.
struct Snapshot {
    QByteArray target;
    QByteArray file;
    std::vector<Section> sections;
};

QByteArray serialized(const Snapshot& snap) {
    QByteArray out;
    out.reserve(snap.file.size());
    for (const Section& section : snap.sections) {
        if (!section.unread.empty()) {
            out += '[' + nativePath(section.name) + "]\n";
            for (const Span& span : section.unread)
                out.append(snap.file.constData() + span.from, span.to - span.from);
            if (!out.endsWith('\n'))
                out += '\n';
            continue;
        }
        if (section.entries.empty())
            continue;
        out += '[' + nativePath(section.name) + "]\n";
        for (const Entry& e : section.entries) {
            out += nativePath(e.key);
            out += '=';
            out += nativePath(escape(e.value));
            out += '\n';
        }
        out += '\n';
    }
    return out;
}

bool writeAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, std::size_t(std::min<qsizetype>(size, 1 << 20)));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// Replaces the file by the bytes through a temporary file beside it: every
// write, the fsync and the close are checked before the rename, so a full
// disk or a failing device leaves the old file as it was.
bool replaceFile(const QByteArray& target, const QByteArray& bytes) {
    struct stat old {};
    const bool existed = ::stat(target.constData(), &old) == 0;
    const QByteArray folder = folderOf(target);
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder + "/.tolvendi-" + QByteArray::number(::getpid()) + '-'
            + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".tmp";
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool written = (!existed || ::fchmod(fd, old.st_mode & 07777) == 0) && writeAll(fd, bytes.constData(), bytes.size())
        && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

void writeSnapshot(const Snapshot& snap) {
    if (!replaceFile(snap.target, serialized(snap)))
        qWarning("Tolvendi: settings cannot be written to %s", snap.target.constData());
}

// Writes on a thread of its own, so that rewriting a large file never stalls
// the window. One write runs at a time; a burst that comes while one runs
// waits, and replaces any burst still waiting, since it holds all of it.
class Writer {
public:
    ~Writer() { stop(); }

    void submit(Snapshot snap) {
        std::unique_lock lock(mutex_);
        if (stopped_) {
            lock.unlock();
            writeSnapshot(snap);
            return;
        }
        waiting_ = std::move(snap);
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
        wake_.notify_all();
    }

    // Returns once nothing is waiting or being written.
    void wait() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return !waiting_ && !busy_; });
    }

    // Finishes what is waiting; later writes happen on the caller's thread.
    void stop() {
        {
            std::unique_lock lock(mutex_);
            stopped_ = true;
            wake_.notify_all();
        }
        if (thread_.joinable())
            thread_.join();
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return waiting_ || stopped_; });
            if (!waiting_)
                return;
            const Snapshot snap = std::move(*std::exchange(waiting_, std::nullopt));
            busy_ = true;
            lock.unlock();
            writeSnapshot(snap);
            lock.lock();
            busy_ = false;
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::optional<Snapshot> waiting_;
    bool busy_ = false;
    bool stopped_ = false;
    std::thread thread_;
};

Writer& writer() {
    static Writer w;
    return w;
}

void load() {
    Store& s = store();
    if (s.loaded)
        return;
    s.loaded = true;
    if (s.folder.isEmpty())
        s.folder = defaultFolder();
    const std::optional<QByteArray> bytes = readFile(nativePath(filePath()));
    if (!bytes) {
        refuse();
        return;
    }
    parse(*bytes);
}

// Hands the pending changes to the writer and returns at once.
void startWrite() {
    Store& s = store();
    s.dirty = false;
    if (s.refused)
        return;
    // Only the program's own folder is made; a folder it was pointed at and
    // that has gone since is not made again.
    if (s.folder == defaultFolder())
        QDir().mkpath(s.folder);
    else if (!QFileInfo(s.folder).isDir())
        return;
    const std::optional<QByteArray> target = writeTarget(nativePath(filePath()));
    if (!target) {
        refuse(false);
        return;
    }
    std::vector<Section> sections;
    sections.reserve(s.sections.size());
    for (const Section& section : s.sections)
        sections.push_back({section.name, section.entries, {}, section.unread});
    writer().submit({*target, s.file, std::move(sections)});
}

// A burst of changes (the start sets several values, a dialog all of its
// own) is written once, when the event loop next has nothing to do, or at
// the latest when the program ends. The file is replaced whole, so a crash
// leaves the old or the new file, never half of one.
void scheduleWrite() {
    Store& s = store();
    s.dirty = true;
    if (s.refused)
        return;
    // A path that can never be written is said at once, not at the write.
    if (!writeTarget(nativePath(filePath()))) {
        refuse();
        return;
    }
    if (!s.exitHookSet) {
        s.exitHookSet = true;
        writer();  // made before the hook, so still there when it runs
        std::atexit([] {
            store().refusalNotice = nullptr;
            flush();
            writer().stop();
        });
    }
    if (s.writeScheduled || !QCoreApplication::instance())
        return;
    s.writeScheduled = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        store().writeScheduled = false;
        if (store().dirty)
            startWrite();
    });
}

}  // namespace

QString GetSetting(const QString& section, const QString& key, const QString& defaultValue) {
    load();
    if (Section* s = findSection(section))
        if (Entry* e = findEntry(*s, key))
            return e->value;
    return defaultValue;
}

void SaveSetting(const QString& section, const QString& key, const QString& value) {
    load();
    Section* s = findSection(section);
    if (!s)
        s = &addSection(section);
    if (Entry* e = findEntry(*s, key); e && e->value == value)
        return;
    setEntry(*s, key, value);
    scheduleWrite();
}

void DeleteSetting(const QString& section, const QString& key) {
    load();
    Section* s = findSection(section);
    if (!s)
        return;
    const auto found = s->index.constFind(folded(key));
    if (found == s->index.cend())
        return;
    s->entries.erase(s->entries.begin() + std::ptrdiff_t(*found));
    s->index.clear();
    for (std::size_t i = 0; i < s->entries.size(); ++i)
        s->index.insert(folded(s->entries[i].key), i);
    scheduleWrite();
}

QStringList keys(const QString& section) {
    load();
    QStringList out;
    if (Section* s = findSection(section))
        for (const Entry& e : s->entries)
            out << e.key;
    return out;
}

QString filePath() {
    Store& s = store();
    if (s.folder.isEmpty())
        s.folder = defaultFolder();
    return s.folder + QStringLiteral("/Tolvendi.ini");
}

void useFolder(const QString& folder) {
    flush();
    Store& s = store();
    s.folder = folder;
    s.loaded = false;
    s.refused = false;
    s.refusalTold = false;
    s.sections.clear();
    s.index.clear();
    s.file.clear();
}

void setRefusalNotice(std::function<void(const QString& path)> notice) {
    store().refusalNotice = std::move(notice);
}

bool refused() {
    load();
    return store().refused;
}

void flush() {
    if (store().dirty)
        startWrite();
    writer().wait();
}

}  // namespace platform::settings
