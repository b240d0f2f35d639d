#include "platform/desktop/SystemSource.h"

#include "platform/files/FileLists.h"
#include "platform/files/NativePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDevice>
#include <QScreen>
#include <QRegularExpression>
#include <QSysInfo>

#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <unistd.h>
#include <pwd.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

namespace {

QByteArray readSmallFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(1 << 20);
}

// A value of /proc/meminfo in bytes (the file gives kB).
quint64 meminfoBytes(const QByteArray& table, const QByteArray& key) {
    for (const QByteArray& line : table.split('\n')) {
        if (!line.startsWith(key + ':'))
            continue;
        const QList<QByteArray> fields = line.mid(key.size() + 1).simplified().split(' ');
        return fields.isEmpty() ? 0 : fields.first().toULongLong() * 1024;
    }
    return 0;
}

// The real path of a mount's device, so that labels and identifiers found
// under /dev/disk can be matched with it. Only a device under /dev is looked
// at: a share's source ("server:/export") would be taken as a name in the
// working folder, which may be that share.
QString deviceOf(const QString& root) {
    for (const drives::Mount& m : drives::mounted())
        if (m.mountPoint == root)
            return m.device.startsWith(QStringLiteral("/dev/")) ? QFileInfo(m.device).canonicalFilePath() : QString();
    return {};
}

QString typeOf(const QString& root) {
    for (const drives::Mount& m : drives::mounted())
        if (m.mountPoint == root)
            return m.type;
    return {};
}

// The name under /dev/disk/<folder> whose link leads to the device.
std::optional<QString> diskName(const QString& folder, const QString& device) {
    QDir dir(QStringLiteral("/dev/disk/") + folder);
    if (device.isEmpty() || !dir.exists())
        return std::nullopt;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (entry.canonicalFilePath() == device) {
            // udev writes blanks and other bytes as \xNN.
            QString name = entry.fileName();
            name.replace(QStringLiteral("\\x20"), QStringLiteral(" "));
            return name;
        }
    }
    return QString();
}

bool removableDevice(const QString& device) {
    struct stat st {};
    if (device.isEmpty() || ::stat(nativePath(device).constData(), &st) != 0 || !S_ISBLK(st.st_mode))
        return false;
    const QString sys = QStringLiteral("/sys/dev/block/%1:%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev));
    // A partition's flag stands on its whole disk, one folder up.
    for (const QString& path : {sys + QStringLiteral("/removable"), sys + QStringLiteral("/../removable")})
        if (readSmallFile(path).trimmed() == "1")
            return true;
    return false;
}

class MachineSource final : public SystemSource {
public:
    MemoryStatus memory() const override {
        const QByteArray table = readSmallFile(QStringLiteral("/proc/meminfo"));
        MemoryStatus s;
        s.totalPhys = meminfoBytes(table, "MemTotal");
        s.availPhys = std::min(meminfoBytes(table, "MemAvailable"), s.totalPhys);
        s.totalPageFile = meminfoBytes(table, "SwapTotal");
        s.availPageFile = std::min(meminfoBytes(table, "SwapFree"), s.totalPageFile);
        if (s.totalPhys > 0)
            s.memoryLoad = quint32((s.totalPhys - s.availPhys) * 100 / s.totalPhys);
        return s;
    }

    QString processorName() const override {
        const QByteArray table = readSmallFile(QStringLiteral("/proc/cpuinfo"));
        for (const QByteArray& line : table.split('\n')) {
            const int colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray key = line.left(colon).trimmed();
            if (key == "model name" || key == "Model" || key == "cpu model")
                return QString::fromUtf8(line.mid(colon + 1).trimmed());
        }
        return QSysInfo::currentCpuArchitecture();
    }

    int processorCount() const override { return int(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN))); }

    OsVersion version() const override {
        OsVersion v;
        const QStringList parts = QSysInfo::kernelVersion().split(u'.');
        if (parts.size() >= 2) {
            v.major = parts[0].toInt(&v.ok);
            v.minor = QString(parts[1]).remove(QRegularExpression(QStringLiteral("[^0-9].*"))).toInt();
        }
        v.name = QSysInfo::prettyProductName();
        return v;
    }

    QStringList driveRoots() const override {
        QStringList roots;
        for (const drives::Mount& m : drives::mounted())
            roots << m.mountPoint;
        return roots;
    }

    DriveKind driveKind(const QString& root) const override {
        const QString type = typeOf(root);
        static const QStringList remote = {QStringLiteral("nfs"),  QStringLiteral("nfs4"), QStringLiteral("cifs"),
                                           QStringLiteral("smb3"), QStringLiteral("smbfs"), QStringLiteral("9p"),
                                           QStringLiteral("fuse.sshfs"), QStringLiteral("afs"), QStringLiteral("ceph")};
        if (type.isEmpty())
            return DriveKind::Unknown;
        if (remote.contains(type))
            return DriveKind::Remote;
        if (type == u"iso9660" || type == u"udf")
            return DriveKind::CdRom;
        if (type == u"tmpfs" || type == u"ramfs")
            return DriveKind::RamDisk;
        return removableDevice(deviceOf(root)) ? DriveKind::Removable : DriveKind::Fixed;
    }

    DriveSpace driveSpace(const QString& root) const override {
        struct Shared {
            std::mutex mutex;
            std::condition_variable done;
            bool finished = false;
            DriveSpace space;
        };
        auto shared = std::make_shared<Shared>();
        const QByteArray path = nativePath(root);
        const auto ask = [shared, path] {
            struct statvfs st {};
            DriveSpace space;
            if (::statvfs(path.constData(), &st) == 0) {
                space.ready = true;
                space.total = quint64(st.f_blocks) * st.f_frsize;
                space.free = quint64(st.f_bavail) * st.f_frsize;
            }
            std::lock_guard lock(shared->mutex);
            shared->space = space;
            shared->finished = true;
            shared->done.notify_all();
        };
        try {
            // A dead network mount may never answer: the thread is left to it.
            std::thread(ask).detach();
        } catch (const std::system_error&) {
            return {};
        }
        std::unique_lock lock(shared->mutex);
        if (!shared->done.wait_for(lock, std::chrono::milliseconds(DriveAnswerLimitMs),
                                   [&] { return shared->finished; }))
            return {};
        return shared->space;
    }

    std::optional<QString> volumeLabel(const QString& root) const override {
        return diskName(QStringLiteral("by-label"), deviceOf(root));
    }

    std::optional<quint32> serialNumber(const QString& root) const override {
        const std::optional<QString> uuid = diskName(QStringLiteral("by-uuid"), deviceOf(root));
        if (!uuid || uuid->isEmpty())
            return std::nullopt;
        // The first eight hexadecimal digits of the file system's identifier.
        QString hex = *uuid;
        hex.remove(u'-');
        bool ok = false;
        const quint32 serial = hex.left(8).toUInt(&ok, 16);
        return ok ? std::optional<quint32>(serial) : std::nullopt;
    }

    QString homeFolder() const override { return platform::homeFolder(); }
    QString systemFolder() const override { return QStringLiteral("/usr/lib"); }
    QString tempFolder() const override {
        const QString folder = environmentPath("TMPDIR");
        return folder.isEmpty() ? QStringLiteral("/tmp") : QDir::cleanPath(folder);
    }
    QString hostName() const override { return QSysInfo::machineHostName(); }

    QString userName() const override {
        if (const passwd* pw = ::getpwuid(::geteuid()))
            return QString::fromLocal8Bit(pw->pw_name);
        return qEnvironmentVariable("USER");
    }

    // A PC keyboard with twelve function keys: Linux does not tell the kind.
    int keyboardType() const override { return 4; }
    int functionKeys() const override { return 12; }

    bool mousePresent() const override {
        for (const QInputDevice* d : QInputDevice::devices())
            if (d->type() == QInputDevice::DeviceType::Mouse || d->type() == QInputDevice::DeviceType::TouchPad)
                return true;
        return false;
    }

    QSize screenPixels() const override {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->size() : QSize();
    }

    int colourDepth() const override {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->depth() : 0;
    }
};

const SystemSource* installed = nullptr;

}  // namespace

const SystemSource& systemSource() {
    static const MachineSource machine;
    return installed ? *installed : machine;
}

void setSystemSource(const SystemSource* source) { installed = source; }

}  // namespace platform
