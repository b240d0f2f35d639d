#include "platform/settings/SettingsStore.h"

#include "platform/files/NativePath.h"
#include "platform/files/TextFile.h"
#include "platform/system/Threads.h"
#include "platform/files/WatchedCalls.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::settings {
namespace {

constexpr int MaxLinkHops = 40;

// A settings file is a few kilobytes; one past this is a runaway or not a
// settings file at all (a link to an endless file of the system), and is
// neither read whole nor replaced.
constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

// Sections and keys compare without regard to case, as the registry does.
QString folded(const QString& name) { return name.toCaseFolded(); }

struct Entry {
    QString key;
    QString value;
};

// A section's lines in the file's bytes, not yet read into entries.
struct Span {
    qsizetype from;
    qsizetype to;
};

// One line of a section as bytes: where its key and value are in the file.
struct Line {
    qsizetype from;  // the key's first byte
    qsizetype eq;    // the "="
    qsizetype to;    // past the value, before any CR and LF
};

// Entries in the order they were first written, found by their folded name.
// A section's lines stay as the file's bytes until a key is asked for: then
// a compact index of the keys' hashes finds its line, and only that entry is
// read, so a section of a million keys costs its bytes and 16 bytes a key,
// not a pair of texts each. keys() reads the whole section.
struct Section {
    QString name;
    std::vector<Entry> entries;
    QHash<QString, std::size_t> index;
    std::vector<Span> unread;
    // Hash of the folded key and the line's start, in hash order; built when
    // a key of the unread lines is first asked for.
    std::vector<std::pair<quint64, qsizetype>> lazy;
    bool lazyBuilt = false;
    // Keys deleted in memory that the unread lines still hold.
    QSet<QString> deleted;
};

// A file's sections, over its bytes.
struct Sections {
    std::vector<Section> list;
    QHash<QString, std::size_t> index;
    QByteArray file;
};

// One key this instance set (or deleted: no value). A write merges only
// these into the file as it is on disk then, so the changes another running
// instance made to other keys survive.
struct Change {
    QString section;
    QString key;
    std::optional<QString> value;
};

// The changes in the order made, the last one per key kept.
struct Changes {
    std::vector<Change> list;
    QHash<QString, std::size_t> index;

    void add(Change change) {
        QString name = folded(change.section) + QChar(0) + folded(change.key);
        if (const auto found = index.constFind(name); found != index.cend()) {
            list[*found].value = std::move(change.value);
            return;
        }
        index.insert(std::move(name), list.size());
        list.push_back(std::move(change));
    }
    // Adds the later changes over these.
    void add(Changes later) {
        for (Change& change : later.list)
            add(std::move(change));
    }
    bool empty() const { return list.empty(); }
};

struct Store {
    QString folder;
    bool loaded = false;
    // The file is not a regular file (or leads to none), or is too large to
    // be a settings file: it is never read or written, and the program runs
    // on what it holds in memory.
    bool refused = false;
    // The file did not answer when it was read: the values are the defaults.
    bool unanswered = false;
    bool refusalTold = false;
    std::function<void(const QString&, Refusal)> refusalNotice;
    // The causes of failed writes told so far; each is told once.
    std::function<void(const QString&, WriteFailure)> writeFailureNotice;
    QSet<int> failuresTold;
    Sections ini;
    // Changes not yet handed to the writer, and whether a write is already
    // on its way.
    Changes changes;
    bool writeScheduled = false;
    bool exitHookSet = false;
    struct Notice {
        QPointer<QObject> owner;
        std::function<void(const QString&, const QString&)> call;
    };
    std::vector<Notice> notices;
};

Store& store() {
    static Store s;
    return s;
}

QString defaultFolder() {
    QString config = environmentPath("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = homeFolder() + QStringLiteral("/.config");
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

// The lines of the spans with a key ("=" past the first byte); a line end is
// never part of a UTF-8 sequence, so lines split as bytes.
template <typename Take>
void forEachLine(const QByteArray& file, const std::vector<Span>& spans, Take take) {
    const char* const data = file.constData();
    for (const Span& span : spans) {
        qsizetype from = span.from;
        while (from < span.to) {
            const auto* lf = static_cast<const char*>(std::memchr(data + from, '\n', std::size_t(span.to - from)));
            const qsizetype next = lf ? lf - data + 1 : span.to;
            qsizetype end = lf ? lf - data : span.to;
            if (end > from && data[end - 1] == '\r')
                --end;
            const auto* eq = static_cast<const char*>(std::memchr(data + from, '=', std::size_t(end - from)));
            if (eq && eq - data > from)
                take(Line{from, eq - data, end});
            from = next;
        }
    }
}

// The text of bytes from the middle of a line. Qt's UTF-8 decoding drops a
// byte-order mark at the start of its input; here it is part of the text.
QString textOf(QByteArrayView bytes) {
    constexpr QByteArrayView Mark("\xEF\xBB\xBF");
    if (bytes.startsWith(Mark))
        return QChar(0xFEFF) + textOf(bytes.sliced(Mark.size()));
    return pathFromNative(QByteArray::fromRawData(bytes.data(), bytes.size()));
}

// The folded key as bytes: ASCII lowered byte by byte, anything else folded
// as text. The same as nativePath(folded(key)).
QByteArray foldedBytes(QByteArrayView key) {
    if (std::all_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        QByteArray out(key.data(), key.size());
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        return out;
    }
    return nativePath(folded(textOf(key)));
}

quint64 hashOf(QByteArrayView bytes) {
    quint64 h = 14695981039346656037ull;
    for (char c : bytes)
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

// hashOf(foldedBytes(key)) without a copy for the usual ASCII key.
quint64 foldedHashOf(QByteArrayView key) {
    quint64 h = 14695981039346656037ull;
    for (char c : key) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return hashOf(foldedBytes(key));
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return h;
}

QByteArrayView keyOf(const QByteArray& file, const Line& line) {
    return QByteArrayView(file.constData() + line.from, line.eq - line.from);
}

QString valueOf(const QByteArray& file, const Line& line) {
    return unescape(textOf(QByteArrayView(file.constData() + line.eq + 1, line.to - line.eq - 1)));
}

Line lineAt(const QByteArray& file, qsizetype from) {
    const char* const data = file.constData();
    const auto* lf = static_cast<const char*>(std::memchr(data + from, '\n', std::size_t(file.size() - from)));
    qsizetype end = lf ? lf - data : file.size();
    if (end > from && data[end - 1] == '\r')
        --end;
    const auto* eq = static_cast<const char*>(std::memchr(data + from, '=', std::size_t(end - from)));
    return {from, eq - data, end};
}

// Reads every unread line into entries: the file's order, the first spelling
// and the last value of each key; what memory set or deleted since wins.
void readEntries(Section& section, const QByteArray& file) {
    std::vector<Entry> known = std::move(section.entries);
    section.entries = {};
    section.index.clear();
    forEachLine(file, section.unread, [&](const Line& line) {
        setEntry(section, textOf(keyOf(file, line)), valueOf(file, line));
    });
    for (const QString& gone : std::as_const(section.deleted)) {
        if (const auto found = section.index.constFind(gone); found != section.index.cend()) {
            section.entries.erase(section.entries.begin() + std::ptrdiff_t(*found));
            section.index.clear();
            for (std::size_t i = 0; i < section.entries.size(); ++i)
                section.index.insert(folded(section.entries[i].key), i);
        }
    }
    for (Entry& entry : known)
        setEntry(section, std::move(entry.key), std::move(entry.value));
    section.unread.clear();
    section.lazy = {};
    section.lazyBuilt = false;
    section.deleted.clear();
}

// The entry of a key that is still in the unread lines, read into memory.
Entry* readEntry(Section& section, const QByteArray& file, const QString& key) {
    if (section.unread.empty() || section.deleted.contains(folded(key)))
        return nullptr;
    if (!section.lazyBuilt) {
        section.lazyBuilt = true;
        forEachLine(file, section.unread, [&](const Line& line) {
            section.lazy.emplace_back(foldedHashOf(keyOf(file, line)), line.from);
        });
        std::sort(section.lazy.begin(), section.lazy.end());
    }
    const QByteArray wanted = nativePath(folded(key));
    const quint64 hash = hashOf(wanted);
    auto it = std::lower_bound(section.lazy.begin(), section.lazy.end(), std::pair<quint64, qsizetype>(hash, 0));
    std::optional<Line> first;
    std::optional<Line> last;
    for (; it != section.lazy.end() && it->first == hash; ++it) {
        const Line line = lineAt(file, it->second);
        if (foldedBytes(keyOf(file, line)) != wanted)
            continue;
        if (!first)
            first = line;
        last = line;
    }
    if (!first)
        return nullptr;
    setEntry(section, textOf(keyOf(file, *first)), valueOf(file, *last));
    return findEntry(section, key);
}

Section* findSection(Sections& ini, const QString& name) {
    const auto found = ini.index.constFind(folded(name));
    return found == ini.index.cend() ? nullptr : &ini.list[*found];
}

// The entry of a key, read from the file's lines when first asked for.
Entry* entryOf(Sections& ini, Section& section, const QString& key) {
    if (Entry* entry = findEntry(section, key))
        return entry;
    return readEntry(section, ini.file, key);
}

Section& addSection(Sections& ini, const QString& name) {
    ini.index.insert(folded(name), ini.list.size());
    Section& section = ini.list.emplace_back();
    section.name = name;
    return section;
}

// Finds the sections; their lines are read when a section is first asked for.
void parse(Sections& ini, QByteArray bytes) {
    ini.file = std::move(bytes);
    const QByteArray& file = ini.file;
    Section* current = nullptr;
    qsizetype from = 0;
    while (from < file.size()) {
        qsizetype to = file.indexOf('\n', from);
        if (to < 0)
            to = file.size();
        qsizetype end = to;
        if (end > from && file[end - 1] == '\r')
            --end;
        const qsizetype start = from;
        from = std::min(to + 1, file.size());
        if (end - start >= 2 && file[start] == '[' && file[end - 1] == ']') {
            const QString name = pathFromNative(file.mid(start + 1, end - start - 2));
            const auto found = ini.index.constFind(folded(name));
            current = found == ini.index.cend() ? &addSection(ini, name) : &ini.list[*found];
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

// writeTarget() through a watched call: a folder on a share that does not
// answer within the limit is not ready (71), not refused.
std::optional<QByteArray> lookedUpTarget(const QByteArray& path) {
    return watched::call({path, folderOf(path)}, "look", [path] { return writeTarget(path); });
}

// What reading the file found.
struct ReadResult {
    std::optional<Refusal> refusal;
    QByteArray bytes;  // empty for a missing file
};

// The file system's own files (/proc, /sys) call themselves regular but
// may never end: they are not settings files.
bool systemFile(int fd) {
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 && (fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC);
}

// The file's bytes, or nothing when it is missing. A path that is not a
// regular file is never opened: a FIFO would block the start for good. No
// more than the limit is ever read, whatever size the file claims.
// Opens the file for reading when it is a settings file: -1 with no refusal
// when it is missing (or cannot be opened).
struct Opened {
    int fd = -1;
    std::optional<Refusal> refusal;
    qint64 size = 0;
};

Opened openChecked(const QByteArray& path) {
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return errno == ENOENT ? Opened{} : Opened{-1, Refusal::NotRegular};
    if (!S_ISREG(st.st_mode))
        return {-1, Refusal::NotRegular};
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::optional<Refusal> refusal;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || systemFile(fd))
        refusal = Refusal::NotRegular;
    else if (st.st_size > MaxFileSize)
        refusal = Refusal::TooLarge;
    if (refusal) {
        ::close(fd);
        return {-1, refusal};
    }
    return {fd, std::nullopt, qint64(st.st_size)};
}

// Reads on to the end of the file, at most `room` bytes more; -1 on an error.
qsizetype readSome(int fd, char* into, qsizetype room) {
    for (;;) {
        const ssize_t got = ::read(fd, into, std::size_t(room));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

ReadResult readFile(const QByteArray& path) {
    const Opened opened = openChecked(path);
    if (opened.fd < 0)
        return {opened.refusal, {}};
    ReadResult result;
    QByteArray& bytes = result.bytes;
    bytes.resize(qsizetype(opened.size) + 1);
    qsizetype size = 0;
    for (;;) {
        if (size == bytes.size()) {
            if (size > MaxFileSize) {
                result.refusal = Refusal::TooLarge;
                bytes = {};
                break;
            }
            bytes.resize(std::min<qsizetype>(size * 2 + 4096, MaxFileSize + 1));
        }
        const qsizetype got = readSome(opened.fd, bytes.data() + size, bytes.size() - size);
        if (got <= 0)
            break;
        size += got;
    }
    if (!result.refusal)
        bytes.truncate(size);
    ::close(opened.fd);
    return result;
}

// Set by the test hook; taken by the next write, on the writer's thread.
std::atomic<int> injectedWriteError{0};

// Returns 0 or the error that stopped the write.
int writeAll(int fd, const char* data, qsizetype size) {
    if (const int injected = injectedWriteError.exchange(0))
        return injected;
    while (size > 0) {
        const ssize_t written = ::write(fd, data, std::size_t(std::min<qsizetype>(size, 1 << 20)));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : EIO;
        data += written;
        size -= written;
    }
    return 0;
}

// Writes the pieces through a buffer of a megabyte: a large piece (a
// section as it was on disk) goes out as it is, small ones are gathered.
class PieceWriter {
public:
    explicit PieceWriter(int fd) : fd_(fd) { buffer_.reserve(1 << 20); }

    void put(const char* data, qsizetype size) {
        if (size <= 0 || error_)
            return;
        last_ = data[size - 1];
        if (buffer_.size() + size > (1 << 20)) {
            error_ = writeAll(fd_, buffer_.constData(), buffer_.size());
            buffer_.clear();
            if (size >= (1 << 19)) {
                if (!error_)
                    error_ = writeAll(fd_, data, size);
                return;
            }
        }
        buffer_.append(data, size);
    }
    void put(const QByteArray& bytes) { put(bytes.constData(), bytes.size()); }
    char last() const { return last_; }
    bool finish() {
        if (!error_)
            error_ = writeAll(fd_, buffer_.constData(), buffer_.size());
        buffer_.clear();
        return !error_;
    }
    // The error that stopped the writes, or 0.
    int error() const { return error_; }

private:
    int fd_;
    QByteArray buffer_;
    char last_ = '\n';
    int error_ = 0;
};

// The changes of one section, found by the folded key's bytes.
struct SectionChanges {
    QHash<QByteArray, const Change*> byKey;
    std::vector<const Change*> inOrder;
    bool seen = false;  // the file has the section
};

void putEntry(PieceWriter& out, const QByteArray& key, const QString& value) {
    out.put(key + '=' + nativePath(escape(value)) + '\n');
}

// Merges the changes into the file's lines as they stream past, so a write
// holds a megabyte of the file at a time, never all of it. A section no
// change touches keeps its bytes; in one that a change touches, every line
// with a key stays as it was, but for the changed keys (their first line
// takes the new value in the spelling the file has, their other lines go),
// and keys new to it come at the end of its first part. Sections new to the
// file come at its end. Lines before the first section go.
class Merge {
public:
    Merge(const Changes& changes, PieceWriter& out) : out_(out) {
        for (const Change& change : changes.list) {
            const QString name = folded(change.section);
            SectionChanges& section = bySection_[name];
            if (section.inOrder.empty())
                order_.push_back(name);
            section.byKey.insert(nativePath(folded(change.key)), &change);
            section.inOrder.push_back(&change);
        }
    }

    // One line without its line end; `raw` with it, as it was.
    void line(QByteArrayView text, QByteArrayView raw) {
        if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
            endSection();
            const QByteArray name(text.data() + 1, text.size() - 2);
            const auto found = bySection_.find(folded(pathFromNative(name)));
            touched_ = found == bySection_.end() ? nullptr : &*found;
            header_ = '[' + name + "]\n";
            headed_ = false;
            inSection_ = true;
            if (!touched_) {
                head();
            } else {
                firstPart_ = !touched_->seen;
                touched_->seen = true;
            }
            return;
        }
        if (!inSection_)
            return;
        if (!touched_) {
            out_.put(raw.data(), raw.size());
            return;
        }
        const qsizetype eq = text.indexOf('=');
        if (eq <= 0)
            return;
        const QByteArrayView key = text.first(eq);
        if (const Change* change = touched_->byKey.value(foldedBytes(key))) {
            if (!change->value || written_.contains(change))
                return;
            written_.insert(change);
            head();
            putEntry(out_, QByteArray(key.data(), key.size()), *change->value);
            return;
        }
        head();
        out_.put(text.data(), text.size());
        out_.put("\n", 1);
    }

    void finish() {
        endSection();
        for (const QString& name : order_) {
            SectionChanges& section = bySection_[name];
            if (section.seen)
                continue;
            touched_ = &section;
            header_ = '[' + nativePath(section.inOrder.front()->section) + "]\n";
            headed_ = false;
            firstPart_ = true;
            endSection();
        }
    }

private:
    void head() {
        if (!std::exchange(headed_, true))
            out_.put(header_);
    }

    void endSection() {
        if (!inSection_ && !touched_)
            return;
        if (touched_) {
            if (firstPart_) {
                for (const Change* change : touched_->inOrder) {
                    if (change->value && !written_.contains(change)) {
                        written_.insert(change);
                        head();
                        putEntry(out_, nativePath(change->key), *change->value);
                    }
                }
            }
            if (headed_)
                out_.put("\n", 1);
        } else if (out_.last() != '\n') {
            out_.put("\n", 1);
        }
        touched_ = nullptr;
        inSection_ = false;
    }

    PieceWriter& out_;
    QHash<QString, SectionChanges> bySection_;
    std::vector<QString> order_;
    QSet<const Change*> written_;
    SectionChanges* touched_ = nullptr;
    QByteArray header_;
    bool headed_ = false;
    bool inSection_ = false;
    bool firstPart_ = false;
};

enum class MergeEnd { Done, TooLarge, Unreadable };

// Streams the file (none: -1) through the merge.
MergeEnd mergeFile(int fd, const Changes& changes, PieceWriter& out) {
    Merge merge(changes, out);
    constexpr qsizetype Chunk = 1 << 20;
    QByteArray pending;
    qint64 total = 0;
    bool atEnd = fd < 0;
    while (!atEnd || !pending.isEmpty()) {
        if (!atEnd) {
            const qsizetype had = pending.size();
            pending.resize(had + Chunk);
            const qsizetype got = readSome(fd, pending.data() + had, Chunk);
            if (got < 0)
                return MergeEnd::Unreadable;
            pending.truncate(had + got);
            total += got;
            if (total > MaxFileSize)
                return MergeEnd::TooLarge;
            atEnd = got == 0;
        }
        const char* const data = pending.constData();
        qsizetype from = 0;
        for (;;) {
            const auto* lf = static_cast<const char*>(std::memchr(data + from, '\n', std::size_t(pending.size() - from)));
            if (!lf && !(atEnd && from < pending.size()))
                break;
            const qsizetype next = lf ? lf - data + 1 : pending.size();
            qsizetype end = lf ? lf - data : pending.size();
            if (end > from && data[end - 1] == '\r')
                --end;
            merge.line(QByteArrayView(data + from, end - from), QByteArrayView(data + from, next - from));
            from = next;
        }
        pending.remove(0, from);
        if (atEnd)
            pending.clear();
    }
    merge.finish();
    return MergeEnd::Done;
}

// Replaces the file by what `fill` writes, through a temporary file beside it:
// every write, the fsync and the close are checked before the rename, so a
// full disk or a failing device leaves the old file as it was. Returns 0 or
// the error that stopped it.
int replaceFile(const QByteArray& target, const std::function<bool(PieceWriter&)>& fill) {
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
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    // The first error is the one told; errno is read right after each call.
    int error = 0;
    const auto check = [&error](bool ok) {
        if (!ok && !error)
            error = errno ? errno : EIO;
        return ok;
    };
    if (existed)
        check(::fchmod(fd, old.st_mode & 07777) == 0);
    if (!error) {
        PieceWriter out(fd);
        errno = 0;
        const bool filled = fill(out);
        if (out.error())
            error = out.error();
        else if (check(filled) && !out.finish())
            error = out.error();
        else if (!error)
            check(::fsync(fd) == 0);
    }
    check(::close(fd) == 0);
    if (!error)
        check(::rename(temporary.constData(), target.constData()) == 0);
    if (error) {
        ::unlink(temporary.constData());
        return error;
    }
    return 0;
}

// What one write puts on disk: the keys this instance changed since the
// last write, for the file the settings path leads to.
struct Burst {
    QByteArray target;
    Changes changes;
    bool awaited = false;  // someone waits for it (flush(), the program's end)
};

// Another process may hold the folder's lock for good (a stopped instance, a
// hung mount, any tool): a write waits this long for it, no longer.
constexpr int LockWaitMs = 2000;
constexpr int LockRetryMs = 10;

// Holds the advisory lock of the folder the file is in while the file is
// read, merged and replaced, so that two instances' writes never overlap.
// A folder that cannot be locked (a network mount without locks) is
// written without.
class FolderLock {
public:
    FolderLock(const QByteArray& folder, int waitMs) {
        fd_ = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0)
            return;
        for (int waited = 0;; waited += LockRetryMs) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0 || (errno != EWOULDBLOCK && errno != EINTR))
                return;
            if (waited >= waitMs) {
                timedOut_ = true;
                return;
            }
            ::usleep(LockRetryMs * 1000);
        }
    }
    ~FolderLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Another process held the lock all the while.
    bool timedOut() const { return timedOut_; }

private:
    int fd_ = -1;
    bool timedOut_ = false;
};

enum class WriteEnd { Done, Refused, Locked, Failed };

// Merges the changes into the file as it is on disk now and replaces it.
// `error` tells why a write failed.
WriteEnd writeBurst(const Burst& burst, int& error) {
    // A lock that timed out last time is most likely still held: a write
    // that is waited for then tries once instead of waiting again.
    static std::atomic<bool> lockStuck{false};
    const QByteArray folder = folderOf(burst.target);
    const FolderLock lock(folder, burst.awaited && lockStuck.load() ? 0 : LockWaitMs);
    lockStuck.store(lock.timedOut());
    if (lock.timedOut()) {
        if (!burst.awaited) {
            qWarning("Tolvendi: the settings folder %s is locked by another process; the changes wait for the next write",
                     folder.constData());
            return WriteEnd::Locked;
        }
        qWarning("Tolvendi: the settings folder %s is locked by another process; the settings are written without the lock",
                 folder.constData());
    }
    // What writes killed mid-way left behind goes first: on a full disk it
    // may be what makes room for this one.
    textfile::removeLeftoverTemporaries(pathFromNative(folder));
    const Opened opened = openChecked(burst.target);
    bool tooLarge = false;
    error = opened.refusal ? 0 : replaceFile(burst.target, [&](PieceWriter& out) {
        const MergeEnd end = mergeFile(opened.fd, burst.changes, out);
        tooLarge = end == MergeEnd::TooLarge;
        return end == MergeEnd::Done;
    });
    if (opened.fd >= 0)
        ::close(opened.fd);
    if (opened.refusal || tooLarge) {
        qWarning("Tolvendi: settings file %s is no longer a settings file; it is left alone", burst.target.constData());
        return WriteEnd::Refused;  // never to be written: nothing to carry to the next write
    }
    if (!error)
        return WriteEnd::Done;
    qWarning("Tolvendi: settings cannot be written to %s: %s", burst.target.constData(), std::strerror(error));
    return WriteEnd::Failed;
}

WriteFailure failureOf(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return WriteFailure::FolderNotWritable;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return WriteFailure::DiskFull;
    default:
        return WriteFailure::Other;
    }
}

void tellWriteFailures();

// Writes on a thread of its own, so that rewriting a large file never stalls
// the window. One write runs at a time; a burst that comes while one waits
// joins it. The changes of a write that failed (a full disk, a lock held
// elsewhere) go with the next one. With no thread to be had, the caller's
// thread writes.
class Writer {
public:
    ~Writer() { stop(); }

    void submit(Burst burst) {
        std::unique_lock lock(mutex_);
        if (waiting_) {
            waiting_->target = std::move(burst.target);
            waiting_->changes.add(std::move(burst.changes));
            waiting_->awaited = waiting_->awaited || burst.awaited;
        } else {
            waiting_ = std::move(burst);
        }
        if (!stopped_ && !thread_.joinable())
            if (std::optional<std::thread> started = threads::start([this] { run(); }))
                thread_ = std::move(*started);
        if (!stopped_ && thread_.joinable()) {
            wake_.notify_all();
            return;
        }
        writeWaiting(lock);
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

    // The changes of a failed write wait for the next one.
    bool carrying() const { return carrying_.load(); }

    // The causes of failed writes not yet taken, each once.
    std::vector<WriteFailure> takeFailures() {
        const std::lock_guard lock(mutex_);
        return std::exchange(failures_, {});
    }

private:
    // Writes what waits, with the mutex let go meanwhile.
    void writeWaiting(std::unique_lock<std::mutex>& lock) {
        Burst burst = std::move(*std::exchange(waiting_, std::nullopt));
        busy_ = true;
        lock.unlock();
        write(std::move(burst));
        lock.lock();
        busy_ = false;
        done_.notify_all();
    }

    // Writes the burst with what failed before it; keeps it when it fails.
    void write(Burst burst) {
        if (failed_) {
            failed_->changes.add(std::move(burst.changes));
            burst.changes = std::move(failed_->changes);
            failed_.reset();
        }
        int error = 0;
        const WriteEnd end = writeBurst(burst, error);
        if (end == WriteEnd::Locked || end == WriteEnd::Failed)
            failed_ = std::move(burst);
        carrying_.store(failed_.has_value());
        if (end != WriteEnd::Failed)
            return;
        {
            const std::lock_guard lock(mutex_);
            if (std::find(failures_.begin(), failures_.end(), failureOf(error)) == failures_.end())
                failures_.push_back(failureOf(error));
        }
        // Told on the window's thread, when it next passes the event loop
        // (or at once when it waits for this write).
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [] { tellWriteFailures(); }, Qt::QueuedConnection);
    }

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return waiting_ || stopped_; });
            if (!waiting_)
                return;
            writeWaiting(lock);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::optional<Burst> waiting_;
    std::optional<Burst> failed_;  // only the one write under way touches it
    std::atomic<bool> carrying_{false};
    std::vector<WriteFailure> failures_;
    bool busy_ = false;
    bool stopped_ = false;
    std::thread thread_;
};

Writer& writer() {
    static Writer w;
    return w;
}

void refuse(Refusal why, bool tell = true) {
    Store& s = store();
    s.refused = true;
    if (s.refusalTold || !tell)
        return;
    s.refusalTold = true;
    if (s.refusalNotice)
        s.refusalNotice(filePath(), why);
}

void load() {
    Store& s = store();
    if (s.loaded)
        return;
    s.loaded = true;
    if (s.folder.isEmpty())
        s.folder = defaultFolder();
    // A folder on a share that does not answer: the defaults, and the
    // writes go on merging into the file once it answers.
    const QByteArray path = nativePath(filePath());
    ReadResult read;
    try {
        read = watched::call({path, folderOf(path)}, "read", [path] { return readFile(path); });
    } catch (const Failure&) {
        s.unanswered = true;
        return;
    }
    if (read.refusal) {
        refuse(*read.refusal);
        return;
    }
    parse(s.ini, std::move(read.bytes));
}

// Hands the pending changes to the writer and returns at once, unless the
// write is `awaited`.
void startWrite(bool awaited = false) {
    Store& s = store();
    Changes changes = std::exchange(s.changes, {});
    if (s.refused)
        return;
    // Only the program's own folder is made; a folder it was pointed at and
    // that has gone since is not made again. A folder that does not answer
    // keeps the changes for the next write. A write that is waited for (the
    // end, a change of folder) has no next one: it looks without a bound,
    // as it then waits for the write itself.
    const QString folder = s.folder;
    const bool own = folder == defaultFolder();
    const QByteArray path = nativePath(filePath());
    const auto there = [folder, own, awaited] {
        if (own) {
            makeFolders(folder);
            return true;
        }
        struct stat st;
        return awaited ? ::stat(nativePath(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) : factsOf(folder).folder;
    };
    std::optional<QByteArray> target;
    try {
        if (!(awaited ? there() : watched::call({nativePath(folder)}, "mkdir", there)))
            return;
        target = awaited ? writeTarget(path) : lookedUpTarget(path);
    } catch (const Failure&) {
        changes.add(std::move(s.changes));
        s.changes = std::move(changes);
        return;
    }
    if (!target) {
        refuse(Refusal::NotRegular, false);
        return;
    }
    writer().submit({*target, std::move(changes), awaited});
}

// A burst of changes (the start sets several values, a dialog all of its
// own) is written once, when the event loop next has nothing to do, or at
// the latest when the program ends. The file is replaced whole, so a crash
// leaves the old or the new file, never half of one.
void scheduleWrite(Change change) {
    Store& s = store();
    if (s.refused)
        return;
    // A path that can never be written is said at once, not at the write;
    // looked at once a burst.
    if (s.changes.empty()) {
        try {
            if (!lookedUpTarget(nativePath(filePath()))) {
                refuse(Refusal::NotRegular);
                return;
            }
        } catch (const Failure&) {
            // Not ready: the write tries again.
        }
    }
    s.changes.add(std::move(change));
    if (!s.exitHookSet) {
        s.exitHookSet = true;
        writer();  // made before the hook, so still there when it runs
        std::atexit([] {
            store().refusalNotice = nullptr;
            store().writeFailureNotice = nullptr;
            flush();
            writer().stop();
        });
    }
    if (s.writeScheduled || !QCoreApplication::instance())
        return;
    s.writeScheduled = true;
    // A timer of its own: Qt hands a zero single shot over as a posted call,
    // which a wait's paint step delivers, and the write's looks at the folder
    // would then wait inside that wait. A paint step runs no timer.
    static QPointer<QTimer> idle;
    if (!idle) {
        idle = new QTimer(QCoreApplication::instance());
        idle->setSingleShot(true);
        idle->setInterval(0);
        QObject::connect(idle, &QTimer::timeout, idle, [] {
            store().writeScheduled = false;
            if (!store().changes.empty())
                startWrite();
        });
    }
    idle->start();
}

// On the window's thread: tells the causes of failed writes not told before.
void tellWriteFailures() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        return;
    Store& s = store();
    for (const WriteFailure why : writer().takeFailures()) {
        if (s.failuresTold.contains(int(why)))
            continue;
        s.failuresTold.insert(int(why));
        if (s.writeFailureNotice)
            s.writeFailureNotice(filePath(), why);
    }
}

}  // namespace

QString GetSetting(const QString& section, const QString& key, const QString& defaultValue) {
    load();
    Sections& ini = store().ini;
    if (Section* s = findSection(ini, section))
        if (Entry* e = entryOf(ini, *s, key))
            return e->value;
    return defaultValue;
}

void tellChange(const QString& section, const QString& key) {
    auto& notices = store().notices;
    std::erase_if(notices, [](const Store::Notice& n) { return n.owner.isNull(); });
    // A notice may add another: call the ones there now, by copy.
    for (const Store::Notice& n : std::vector<Store::Notice>(notices))
        if (n.owner)
            n.call(section, key);
}

void SaveSetting(const QString& section, const QString& key, const QString& value) {
    load();
    Sections& ini = store().ini;
    Section* s = findSection(ini, section);
    if (!s)
        s = &addSection(ini, section);
    if (Entry* e = entryOf(ini, *s, key); e && e->value == value)
        return;
    s->deleted.remove(folded(key));
    setEntry(*s, key, value);
    scheduleWrite({section, key, value});
    tellChange(section, key);
}

void DeleteSetting(const QString& section, const QString& key) {
    load();
    Sections& ini = store().ini;
    Section* s = findSection(ini, section);
    if (!s || !entryOf(ini, *s, key))
        return;
    const QString name = folded(key);
    const auto found = s->index.constFind(name);
    s->entries.erase(s->entries.begin() + std::ptrdiff_t(*found));
    s->index.clear();
    for (std::size_t i = 0; i < s->entries.size(); ++i)
        s->index.insert(folded(s->entries[i].key), i);
    if (!s->unread.empty())
        s->deleted.insert(name);
    scheduleWrite({section, key, std::nullopt});
    tellChange(section, key);
}

QStringList keys(const QString& section) {
    load();
    Sections& ini = store().ini;
    QStringList out;
    if (Section* s = findSection(ini, section)) {
        if (!s->unread.empty())
            readEntries(*s, ini.file);
        for (const Entry& e : s->entries)
            out << e.key;
    }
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
    s.unanswered = false;
    s.refusalTold = false;
    s.failuresTold.clear();
    s.ini = {};
    tellChange({}, {});
}

void addChangeNotice(QObject* owner, std::function<void(const QString& section, const QString& key)> notice) {
    store().notices.push_back({owner, std::move(notice)});
}

void setRefusalNotice(std::function<void(const QString& path, Refusal why)> notice) {
    store().refusalNotice = std::move(notice);
}

bool refused() {
    load();
    return store().refused;
}

bool unanswered() {
    load();
    return store().unanswered;
}

void flush() {
    if (!store().changes.empty() || writer().carrying())
        startWrite(true);
    writer().wait();
    tellWriteFailures();
}

void setWriteFailureNotice(std::function<void(const QString& path, WriteFailure why)> notice) {
    store().writeFailureNotice = std::move(notice);
}

void injectWriteFailure(int error) { injectedWriteError = error; }

}  // namespace platform::settings
