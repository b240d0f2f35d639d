#include "platform/FileLists.h"

#include "platform/Failure.h"
#include "platform/Keys.h"
#include "platform/MessageBox.h"
#include "platform/NativePath.h"
#include "platform/TextCase.h"
#include "platform/Twips.h"

#include <QAbstractListModel>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const QString NotReadyText = QStringLiteral("Datenträger nicht bereit");
const QString UnavailableText = QStringLiteral("Gerät nicht verfügbar");
const QString BadIndexText = QStringLiteral("Ungültiger Index für Eigenschaftenfeld");

[[noreturn]] void fail(int number, const QString& reason) { throw Failure(number, reason); }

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

// ---- Patterns ----

// Iterative wildcard match with one backtrack point for the last "*".
bool wildcardMatch(QStringView pattern, QStringView name) {
    qsizetype p = 0, n = 0, star = -1, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

// A pattern list taken apart once, so that a long list is matched without
// upper-casing the pattern for every name.
struct CompiledPattern {
    bool everything = false;
    QStringList pieces;  // upper-cased

    explicit CompiledPattern(const QString& patterns) {
        for (const QString& raw : patterns.split(u';')) {
            const QString piece = raw.trimmed();
            if (piece.isEmpty())
                continue;
            // "*.*" is every file, as on Windows, names
            // without a dot included.
            if (piece == u"*.*" || piece == u"*")
                everything = true;
            pieces << upperCase(piece);
        }
    }
    bool matches(const QString& upperName) const {
        if (everything)
            return true;
        for (const QString& piece : pieces)
            if (wildcardMatch(piece, upperName))
                return true;
        return false;
    }
};

// ---- Reading folders ----

std::mutex readerMutex;
folders::Reader customReader;
std::atomic<int> waitLimit{2000};

folders::Reader currentReader() {
    std::lock_guard lock(readerMutex);
    return customReader ? customReader : folders::Reader(&folders::readFolder);
}

// ---- The rows of a list ----

class RowsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setRows(QStringList texts, std::vector<QIcon> icons = {}) {
        beginResetModel();
        texts_ = std::move(texts);
        icons_ = std::move(icons);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(texts_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= texts_.size())
            return {};
        if (role == Qt::DisplayRole)
            return texts_[index.row()];
        if (role == Qt::DecorationRole && index.row() < static_cast<int>(icons_.size()))
            return icons_[static_cast<size_t>(index.row())];
        return {};
    }

private:
    QStringList texts_;
    std::vector<QIcon> icons_;
};

void setUpListView(QListView* view, QAbstractItemModel* model) {
    view->setModel(model);
    view->setUniformItemSizes(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

int currentRowOf(const QListView* view) {
    const QModelIndex index = view->currentIndex();
    return index.isValid() ? index.row() : -1;
}

void setCurrentRow(QListView* view, int row) {
    QItemSelectionModel* selection = view->selectionModel();
    if (row < 0) {
        selection->clear();
        return;
    }
    const QModelIndex index = view->model()->index(row, 0);
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    view->scrollTo(index);
}

double twipsOf(double pixels) { return pixels * twips::PerPixel; }

// Sorted by name without regard to case; equal keys by their exact names,
// so the order never depends on the order the folder gave.
void sortByName(QStringList& names) {
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(static_cast<size_t>(names.size()));
    for (QString& name : names)
        keyed.emplace_back(upperCase(name), std::move(name));
    std::sort(keyed.begin(), keyed.end());
    names.clear();
    for (auto& [key, name] : keyed)
        names << std::move(name);
}

}  // namespace

// ================================================================ folders

namespace folders {

Listing readFolder(const QString& path) {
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
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        out.error = numberForErrno(errno);
        out.reason = errorDescription(out.error);
        ::close(fd);
        return out;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0) {
                out.error = numberForErrno(errno);
                out.reason = errorDescription(out.error);
            }
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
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
            out.files << pathFromNative(name);
        } else if (type == DT_DIR) {
            out.folders << pathFromNative(name);
            if (link)
                out.linkedFolders << out.folders.back();
        }
    }
    ::closedir(dir);
    return out;
}

struct PendingRead::Shared {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::atomic<bool> abandoned{false};
    Listing result;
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

}  // namespace

PendingRead::PendingRead(const QString& path) : shared_(std::make_shared<Shared>()) {
    Reader reader = currentReader();
    readerPool().start([shared = shared_, reader, path] {
        // A read given up before it began is not started.
        Listing listing = shared->abandoned ? Listing{} : reader(path);
        std::lock_guard lock(shared->mutex);
        shared->result = std::move(listing);
        shared->finished = true;
        shared->done.notify_all();
    });
}

PendingRead::~PendingRead() {
    if (shared_)
        shared_->abandoned = true;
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

Listing readWithin(const QString& path, int timeoutMs) {
    PendingRead read(path);
    if (!read.wait(timeoutMs)) {
        Listing late;
        late.error = error::DiskNotReady;
        late.reason = NotReadyText;
        return late;
    }
    return read.take();
}

void setReader(Reader reader) {
    std::lock_guard lock(readerMutex);
    customReader = std::move(reader);
}

void setTimeout(int milliseconds) { waitLimit = std::max(1, milliseconds); }

int timeout() { return waitLimit; }

QString normalPath(const QString& path) {
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::currentPath() + u'/' + path);
}

bool matchesPattern(const QString& name, const QString& patterns) {
    return CompiledPattern(patterns).matches(upperCase(name));
}

}  // namespace folders

// ================================================================ drives

namespace drives {

namespace {

// The table escapes blanks, tabs, line breaks and backslashes as octal.
QString unescape(const QByteArray& field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3') {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += static_cast<char>(code);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return pathFromNative(out);
}

bool pseudoType(const QString& type) {
    static const QStringList pseudo{
        QStringLiteral("proc"),       QStringLiteral("sysfs"),      QStringLiteral("devtmpfs"),
        QStringLiteral("devpts"),     QStringLiteral("cgroup"),     QStringLiteral("cgroup2"),
        QStringLiteral("securityfs"), QStringLiteral("debugfs"),    QStringLiteral("tracefs"),
        QStringLiteral("pstore"),     QStringLiteral("bpf"),        QStringLiteral("mqueue"),
        QStringLiteral("hugetlbfs"),  QStringLiteral("configfs"),   QStringLiteral("fusectl"),
        QStringLiteral("binfmt_misc"), QStringLiteral("autofs"),    QStringLiteral("efivarfs"),
        QStringLiteral("rpc_pipefs"), QStringLiteral("nsfs"),       QStringLiteral("selinuxfs"),
        QStringLiteral("ramfs"),      QStringLiteral("fuse.gvfsd-fuse"), QStringLiteral("fuse.portal"),
        QStringLiteral("fuse.snapfuse"),
    };
    return pseudo.contains(type);
}

bool under(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(folder + u'/');
}

// System folders and the single files some containers mount (/etc/hosts)
// are no place to open documents from.
bool systemPlace(const QString& mountPoint) {
    if (under(mountPoint, QStringLiteral("/run/media")))
        return false;
    for (const char* folder : {"/proc", "/sys", "/dev", "/run", "/etc", "/snap", "/var/lib", "/boot/efi"})
        if (under(mountPoint, QString::fromLatin1(folder)))
            return true;
    return false;
}

}  // namespace

std::vector<Mount> parseMounts(const QByteArray& table) {
    std::vector<Mount> mounts;
    for (const QByteArray& line : table.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3)
            continue;
        Mount m{unescape(fields[1]), QString::fromLatin1(fields[2]), unescape(fields[0])};
        if (!m.mountPoint.startsWith(u'/'))
            continue;
        m.mountPoint = QDir::cleanPath(m.mountPoint);
        if (m.mountPoint != u"/" && (pseudoType(m.type) || systemPlace(m.mountPoint)))
            continue;
        // A later mount on the same point hides the earlier one.
        auto same = std::find_if(mounts.begin(), mounts.end(),
                                 [&](const Mount& other) { return other.mountPoint == m.mountPoint; });
        if (same != mounts.end())
            *same = m;
        else
            mounts.push_back(m);
    }
    std::sort(mounts.begin(), mounts.end(),
              [](const Mount& a, const Mount& b) { return a.mountPoint < b.mountPoint; });
    return mounts;
}

std::vector<Mount> mounted() {
    QFile file(QStringLiteral("/proc/self/mounts"));
    if (!file.open(QIODevice::ReadOnly))
        return {Mount{QStringLiteral("/"), {}, {}}};
    return parseMounts(file.readAll());
}

QString driveOf(const QString& path, const QStringList& mountPoints) {
    QString best = QStringLiteral("/");
    for (const QString& point : mountPoints)
        if (point.size() > best.size() && (path == point || path.startsWith(point + u'/')))
            best = point;
    return best;
}

}  // namespace drives

// ================================================================ DriveListBox

DriveListBox::DriveListBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    connect(this, &QComboBox::currentIndexChanged, this, &DriveListBox::onIndexChanged);
    Refresh();
    filling_ = true;
    setCurrentIndex(findText(drives::driveOf(QDir::currentPath(), [this] {
        QStringList points;
        for (int i = 0; i < count(); ++i)
            points << itemText(i);
        return points;
    }())));
    lastIndex_ = currentIndex();
    filling_ = false;
}

QString DriveListBox::Drive() const { return currentText(); }

void DriveListBox::setDrive(const QString& path) {
    if (path.trimmed().isEmpty())
        fail(error::DeviceUnavailable, UnavailableText);
    QStringList points;
    for (int i = 0; i < count(); ++i)
        points << itemText(i);
    const int index = findText(drives::driveOf(folders::normalPath(path), points));
    if (index < 0)
        fail(error::DeviceUnavailable, UnavailableText);
    setCurrentIndex(index);
}

void DriveListBox::setListIndex(int index) {
    if (index < 0 || index >= count())
        platform::raise(error::InvalidPropertyValue);
    setCurrentIndex(index);
}

QString DriveListBox::List(int index) const {
    if (index < 0 || index >= count())
        fail(error::InvalidArrayIndex, BadIndexText);
    return itemText(index);
}

void DriveListBox::Refresh() {
    const std::vector<drives::Mount> mounts =
        testTable_.isEmpty() ? drives::mounted() : drives::parseMounts(testTable_);
    QStringList points;
    for (const drives::Mount& m : mounts)
        points << m.mountPoint;
    if (!points.contains(QStringLiteral("/")))
        points.prepend(QStringLiteral("/"));
    // A drive that went away stays listed while it is chosen: the list never
    // changes the chosen drive behind the handlers' back.
    const QString chosen = currentText();
    if (!chosen.isEmpty() && !points.contains(chosen)) {
        points << chosen;
        std::sort(points.begin(), points.end());
    }
    fill(points);
}

void DriveListBox::setMountTableForTests(const QByteArray& table) {
    testTable_ = table;
    Refresh();
}

void DriveListBox::showPopup() {
    Refresh();  // a medium plugged in since shows up
    QComboBox::showPopup();
}

void DriveListBox::fill(const QStringList& mountPoints) {
    const QString chosen = currentText();
    filling_ = true;
    clear();
    addItems(mountPoints);
    setCurrentIndex(chosen.isEmpty() ? -1 : findText(chosen));
    lastIndex_ = currentIndex();
    filling_ = false;
}

void DriveListBox::onIndexChanged(int index) {
    if (filling_ || index == lastIndex_)
        return;
    lastIndex_ = index;
    emit Change();
}

// ================================================================ DirListBox

DirListBox::DirListBox(QWidget* parent)
    : QListView(parent),
      model_(new RowsModel(this)),
      openIcon_(style()->standardIcon(QStyle::SP_DirOpenIcon)),
      closedIcon_(style()->standardIcon(QStyle::SP_DirClosedIcon)) {
    setUpListView(this, model_);
    path_ = folders::normalPath(QDir::currentPath());
    ancestors_.clear();
    rebuildRows();
}

DirListBox::~DirListBox() = default;

void DirListBox::setPath(const QString& path) {
    const QString target = folders::normalPath(path);
    if (target.isEmpty())
        platform::raise(error::PathNotFound);
    if (target == path_) {
        ensureRead();
        return;
    }
    read(target, true);
}

void DirListBox::ensureRead() const {
    if (read_)
        return;
    auto* self = const_cast<DirListBox*>(this);
    try {
        self->read(path_, false);
    } catch (const Failure&) {
        // The first look at the working folder: an unreadable one is empty.
        self->read_ = true;
        self->rebuildRows();
    }
}

void DirListBox::read(const QString& path, bool emitChange) {
    folders::Listing listing = folders::readWithin(path, folders::timeout());
    // An unreadable folder is still a place to be: its files list reports it.
    if (listing.error != 0 && listing.error != error::PermissionDenied)
        fail(listing.error, listing.reason);
    take(path, std::move(listing), emitChange);
}

void DirListBox::take(const QString& path, folders::Listing listing, bool emitChange) {
    path_ = path;
    listing_ = std::move(listing);
    sortByName(listing_.folders);
    read_ = true;
    rebuildRows();
    if (emitChange)
        emit Change();
}

void DirListBox::openListed(const QString& path, folders::Listing listing) {
    const QString target = folders::normalPath(path);
    take(target, std::move(listing), target != path_);
}

const folders::Listing& DirListBox::listing() const {
    ensureRead();
    return listing_;
}

bool DirListBox::isLinked(int index) const {
    ensureRead();
    if (listing_.linkedFolders.isEmpty() || index < 0 || index >= listing_.folders.size())
        return false;
    return listing_.linkedFolders.contains(listing_.folders[index]);
}

void DirListBox::rebuildRows() {
    ancestors_.clear();
    for (QString p = path_; !p.isEmpty();) {
        ancestors_.prepend(p);
        if (p == u"/")
            break;
        const qsizetype slash = p.lastIndexOf(u'/');
        p = slash <= 0 ? QStringLiteral("/") : p.left(slash);
    }
    // A hidden list (the search window's walk) builds its rows when they are
    // next looked at.
    rowsStale_ = true;
    if (isVisible())
        ensureRows();
}

void DirListBox::ensureRows() const {
    if (!rowsStale_)
        return;
    rowsStale_ = false;
    QStringList texts;
    std::vector<QIcon> icons;
    const QIcon& open = openIcon_;
    const QIcon& closed = closedIcon_;
    for (qsizetype depth = 0; depth < ancestors_.size(); ++depth) {
        const QString& p = ancestors_[depth];
        texts << QString(depth * 2, u' ') + (p == u"/" ? p : p.mid(p.lastIndexOf(u'/') + 1));
        icons.push_back(open);
    }
    const QString indent(ancestors_.size() * 2, u' ');
    for (const QString& name : std::as_const(listing_.folders)) {
        texts << indent + name;
        icons.push_back(closed);
    }
    static_cast<RowsModel*>(model_)->setRows(std::move(texts), std::move(icons));
    setCurrentRow(const_cast<DirListBox*>(this), static_cast<int>(ancestors_.size()) - 1);
}

void DirListBox::showEvent(QShowEvent* event) {
    ensureRows();
    QListView::showEvent(event);
}

int DirListBox::rowOfIndex(int index) const { return index + static_cast<int>(ancestors_.size()); }
int DirListBox::indexOfRow(int row) const { return row - static_cast<int>(ancestors_.size()); }

int DirListBox::ListIndex() const {
    ensureRead();
    ensureRows();
    const int row = currentRowOf(this);
    return row < 0 ? -1 : indexOfRow(row);
}

void DirListBox::setListIndex(int index) {
    ensureRead();
    ensureRows();
    if (index < -static_cast<int>(ancestors_.size()) || index >= ListCount())
        platform::raise(error::InvalidPropertyValue);
    if (index == ListIndex())
        return;
    setCurrentRow(this, rowOfIndex(index));
    emit Click();
}

int DirListBox::ListCount() const {
    ensureRead();
    return static_cast<int>(listing_.folders.size());
}

QString DirListBox::List(int index) const {
    ensureRead();
    const int row = rowOfIndex(index);
    if (row < 0 || row >= ancestors_.size() + listing_.folders.size())
        fail(error::InvalidArrayIndex, BadIndexText);
    if (row < ancestors_.size())
        return ancestors_[row];
    const QString& name = listing_.folders[row - ancestors_.size()];
    return path_ == u"/" ? u'/' + name : path_ + u'/' + name;
}

void DirListBox::Refresh() {
    const int index = read_ ? ListIndex() : -1;
    const QString chosen = index >= 0 ? List(index) : QString();
    read(path_, false);
    ensureRows();
    if (!chosen.isEmpty())
        for (int i = 0; i < ListCount(); ++i)
            if (List(i) == chosen)
                setCurrentRow(this, rowOfIndex(i));
}

void DirListBox::openRow(int row) {
    if (row < 0)
        return;
    const QString target = List(indexOfRow(row));
    try {
        setPath(target);
    } catch (const Failure& failure) {
        // The user's own double click: nobody else could report it.
        MsgBox(failure.Description(), mb::Exclamation, QStringLiteral("Fehler"));
    }
}

void DirListBox::mousePressEvent(QMouseEvent* event) {
    const int button = keys::mouseButton(event->button());
    emit MouseDown(button, keys::shiftState(event->modifiers()), twipsOf(event->position().x()),
                   twipsOf(event->position().y()));
    if (event->button() != Qt::LeftButton)
        return;
    const int before = currentRowOf(this);
    QListView::mousePressEvent(event);
    if (indexAt(event->position().toPoint()).isValid() && currentRowOf(this) != before)
        emit Click();
}

void DirListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        openRow(index.row());
}

void DirListBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openRow(currentRowOf(this));
        return;
    }
    const int before = currentRowOf(this);
    QListView::keyPressEvent(event);
    if (currentRowOf(this) != before)
        emit Click();
}

// ================================================================ FileListBox

FileListBox::FileListBox(QWidget* parent) : QListView(parent), model_(new RowsModel(this)) {
    setUpListView(this, model_);
    path_ = folders::normalPath(QDir::currentPath());
}

FileListBox::~FileListBox() = default;

void FileListBox::setPath(const QString& path) {
    const QString target = folders::normalPath(path);
    if (target.isEmpty())
        platform::raise(error::PathNotFound);
    if (target == path_) {
        ensureRead();
        return;
    }
    read(target);
}

void FileListBox::ensureRead() const {
    if (read_)
        return;
    auto* self = const_cast<FileListBox*>(this);
    folders::Listing listing = folders::readWithin(path_, folders::timeout());
    // The first look at the working folder: one that cannot be read is empty.
    if (listing.error != 0)
        listing.files.clear();
    self->take(listing.files);
}

void FileListBox::read(const QString& path) {
    folders::Listing listing = folders::readWithin(path, folders::timeout());
    if (listing.error != 0 && listing.error != error::PermissionDenied)
        fail(listing.error, listing.reason);
    const QString old = path_;
    path_ = path;
    take(listing.files);
    if (path_ != old)
        emit PathChange();
    // The folder is shown empty, and the caller hears why.
    if (listing.error != 0)
        fail(listing.error, listing.reason);
}

void FileListBox::takeFiles(const QString& path, QStringList files) {
    const QString old = path_;
    path_ = folders::normalPath(path);
    take(files);
    if (path_ != old)
        emit PathChange();
}

void FileListBox::take(QStringList& files) {
    all_.clear();
    all_.reserve(static_cast<size_t>(files.size()));
    for (QString& name : files) {
        QString key = upperCase(name);
        all_.push_back({std::move(name), std::move(key)});
    }
    std::sort(all_.begin(), all_.end(),
              [](const Entry& a, const Entry& b) { return a.key != b.key ? a.key < b.key : a.name < b.name; });
    read_ = true;
    filter({});
}

void FileListBox::filter(const QString& keepName) {
    const CompiledPattern compiled(pattern_);
    shown_.clear();
    for (const Entry& entry : all_)
        if (compiled.matches(entry.key))
            shown_ << entry.name;
    // A hidden list (the search window's walk) builds its rows when they are
    // next looked at.
    keptRow_ = keepName.isEmpty() ? -1 : static_cast<int>(shown_.indexOf(keepName));
    rowsStale_ = true;
    if (isVisible())
        ensureRows();
}

void FileListBox::ensureRows() const {
    if (!rowsStale_)
        return;
    rowsStale_ = false;
    static_cast<RowsModel*>(model_)->setRows(shown_);
    setCurrentRow(const_cast<FileListBox*>(this), keptRow_);
}

void FileListBox::setPattern(const QString& pattern) {
    if (pattern.contains(u'/'))
        platform::raise(error::InvalidPropertyValue);
    if (pattern == pattern_)
        return;
    pattern_ = pattern;
    if (read_)
        filter(FileName());
    emit PatternChange();
}

QString FileListBox::FileName() const {
    ensureRead();
    ensureRows();
    const int row = currentRowOf(this);
    return row >= 0 && row < shown_.size() ? shown_[row] : QString();
}

void FileListBox::setFileName(const QString& name) {
    QString bare = name;
    const qsizetype slash = name.lastIndexOf(u'/');
    if (slash >= 0) {
        setPath(slash == 0 ? QStringLiteral("/") : name.left(slash));
        bare = name.mid(slash + 1);
    }
    if (bare.contains(u'*') || bare.contains(u'?')) {
        setPattern(bare);
        return;
    }
    if (bare.isEmpty())
        return;
    ensureRead();
    qsizetype row = shown_.indexOf(bare);
    if (row < 0)
        for (qsizetype i = 0; i < shown_.size() && row < 0; ++i)
            if (equalsIgnoringCase(shown_[i], bare))
                row = i;
    chooseRow(static_cast<int>(row), true);
}

int FileListBox::ListIndex() const {
    ensureRead();
    ensureRows();
    return currentRowOf(this);
}

void FileListBox::setListIndex(int index) {
    ensureRead();
    if (index < -1 || index >= shown_.size())
        platform::raise(error::InvalidPropertyValue);
    chooseRow(index, true);
}

int FileListBox::ListCount() const {
    ensureRead();
    return static_cast<int>(shown_.size());
}

QString FileListBox::List(int index) const {
    ensureRead();
    if (index < 0 || index >= shown_.size())
        fail(error::InvalidArrayIndex, BadIndexText);
    return shown_[index];
}

void FileListBox::Refresh() {
    const QString chosen = read_ ? FileName() : QString();
    read(path_);
    ensureRows();
    if (!chosen.isEmpty())
        setCurrentRow(this, static_cast<int>(shown_.indexOf(chosen)));
}

void FileListBox::chooseRow(int row, bool emitClick) {
    ensureRows();
    if (row == currentRowOf(this))
        return;
    setCurrentRow(this, row);
    if (emitClick)
        emit Click();
}

void FileListBox::mousePressEvent(QMouseEvent* event) {
    emit MouseDown(keys::mouseButton(event->button()), keys::shiftState(event->modifiers()),
                   twipsOf(event->position().x()), twipsOf(event->position().y()));
    // The right button opens the list's menu and leaves the choice alone.
    if (event->button() != Qt::LeftButton)
        return;
    QListView::mousePressEvent(event);
    // Every click on a file is a Click, also on the one already chosen.
    if (indexAt(event->position().toPoint()).isValid())
        emit Click();
}

void FileListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        emit DblClick();
}

void FileListBox::keyPressEvent(QKeyEvent* event) {
    const int before = currentRowOf(this);
    QListView::keyPressEvent(event);
    if (currentRowOf(this) != before)
        emit Click();
}

void FileListBox::showEvent(QShowEvent* event) {
    ensureRead();
    ensureRows();
    QListView::showEvent(event);
}

}  // namespace platform
