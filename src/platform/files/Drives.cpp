#include "platform/files/FileLists.h"

#include "platform/files/NativePath.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace platform {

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

namespace {
QByteArray& testTable() {
    static QByteArray table;
    return table;
}
}  // namespace

void setMountTableForTests(const QByteArray& table) { testTable() = table; }

std::vector<Mount> mounted() {
    if (!testTable().isEmpty())
        return parseMounts(testTable());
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

}  // namespace platform
