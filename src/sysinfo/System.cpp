#include "sysinfo/System.h"

#include <QLocale>

#include <cmath>

using platform::DriveKind;

void System::DriveInfo(const QString& strRoot, qint64& lngTotalSpace, qint64& lngFreeSpace) const {
    const platform::DriveSpace space = source().driveSpace(strRoot);
    lngTotalSpace = space.ready ? qint64(space.total) : 0;
    lngFreeSpace = space.ready ? qint64(space.free) : 0;
}

void System::Drives(int& intRemovable, int& intNotRemovable, int& intCD, int& intRAM, int& intNetwork) const {
    for (const QString& root : source().driveRoots()) {
        const QString type = DriveType(root);
        if (type == u"Auswechselbares Laufwerk")
            ++intRemovable;
        else if (type == u"Fest installiertes Laufwerk")
            ++intNotRemovable;
        else if (type == u"Netzlaufwerk")
            ++intNetwork;
        else if (type == u"CD-ROM Laufwerk")
            ++intCD;
        else if (type == u"RAM-disk")
            ++intRAM;
    }
}

QString System::DriveType(const QString& strRoot) const {
    switch (source().driveKind(strRoot)) {
    case DriveKind::Removable:
        return QStringLiteral("Auswechselbares Laufwerk");
    case DriveKind::Fixed:
        return QStringLiteral("Fest installiertes Laufwerk");
    case DriveKind::Remote:
        return QStringLiteral("Netzlaufwerk");
    case DriveKind::CdRom:
        return QStringLiteral("CD-ROM Laufwerk");
    case DriveKind::RamDisk:
        return QStringLiteral("RAM-disk");
    case DriveKind::Unknown:
        break;
    }
    return {};
}

QString System::PutPoints(qint64 lngNumber) {
    const QString s = QString::number(lngNumber);
    const qsizetype n = s.size();
    qsizetype g = n / 3;
    if (n % 3 == 0)
        --g;
    QString result;
    for (qsizetype i = 0; i < g; ++i)
        result.prepend(u'.' + s.mid(n - 3 * (i + 1), 3));
    return s.left(n - 3 * g) + result;
}

void System::FreeMemory(quint8& btePercentUsed, qint64& lngTotalRam, qint64& lngFreeRam) const {
    const platform::MemoryStatus status = source().memory();
    btePercentUsed = quint8(std::min<quint32>(status.memoryLoad, 100));
    // Rounded to the nearest kilobyte, halves to the even neighbour.
    lngTotalRam = qint64(std::nearbyint(double(status.totalPhys) / 1024));
    lngFreeRam = qint64(std::nearbyint(double(status.availPhys) / 1024));
}

quint8 System::FunctionKeys() const { return quint8(source().functionKeys()); }

QString System::KeyboardType() const {
    switch (source().keyboardType()) {
    case 1:
        return QStringLiteral("IBM PC/XT oder kompatible (83 Tasten)");
    case 2:
        return QStringLiteral("Olivetti \"ico\" (102 key)");
    case 3:
        return QStringLiteral("IBM PC/AT oder kompatible (84 Tasten)");
    case 4:
        return QStringLiteral("IBM erweitert (101 or 102 Tasten)");
    case 5:
        return QStringLiteral("Nokia 1050 oder kompatible");
    case 6:
        return QStringLiteral("Nokia 9140 oder kompatible");
    case 7:
        return QStringLiteral("Japanisch");
    default:
        return {};
    }
}

void System::SystemInfo(QString& strProcessor, qint64& lngNumOfProcessors, quint64& lngActiveProcessor) const {
    lngNumOfProcessors = source().processorCount();
    // One bit per processor; past 64 the mask is full.
    lngActiveProcessor = lngNumOfProcessors >= 64 ? ~quint64(0) : (quint64(1) << lngNumOfProcessors) - 1;
    const QString name = source().processorName();
    if (!name.isEmpty())
        strProcessor = name;
}

QString System::asFolder(const QString& path) {
    QString text = CutAtNull(path);
    if (text.isEmpty())
        return {};
    if (!text.endsWith(u'/'))
        text += u'/';
    return text;
}

QString System::TempDir() const { return asFolder(source().tempFolder()); }
QString System::SystemDir() const { return asFolder(source().systemFolder()); }
QString System::WinDir() const { return asFolder(source().homeFolder()); }
QString System::ComputerName() const { return CutAtNull(source().hostName()); }
QString System::UserName() const { return CutAtNull(source().userName()); }

QString System::SerialNumber(const QString& strRoot) const {
    const std::optional<quint32> serial = source().serialNumber(strRoot);
    if (!serial)
        return QStringLiteral("0000-0000");
    const QString hex = QStringLiteral("%1").arg(*serial, 8, 16, QLatin1Char('0')).toUpper();
    return hex.left(4) + u'-' + hex.mid(4);
}

QString System::VolumeLabel(const QString& strRoot) const {
    const std::optional<QString> label = source().volumeLabel(strRoot);
    if (!label)
        return {};
    const QString text = CutAtNull(*label);
    return text.isEmpty() ? QStringLiteral("-") : text;
}

void System::WinVer(int& intMajor, int& intMinor, QString& strPlatform) const {
    const platform::OsVersion v = source().version();
    if (!v.ok) {
        intMajor = intMinor = 0;
        strPlatform.clear();
        return;
    }
    intMajor = v.major;
    intMinor = v.minor;
    if (!v.name.isEmpty())
        strPlatform = v.name;
}

QString System::CutAtNull(const QString& text) {
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

namespace SysInfo {

float GetColorCount(const platform::SystemSource& source) { return std::pow(2.0f, float(source.colourDepth())); }

WindowsVersion GetWindowsVersion(const platform::SystemSource& source) {
    const platform::OsVersion v = source.version();
    if (!v.ok)
        return {};
    return {v.major, v.minor, 3};
}

QString singleText(float value) {
    if (std::fabs(value) < 1e7f && value == std::trunc(value))
        return QString::number(qint64(value));
    QString text = QString::number(double(value), 'E', 6);  // d.ddddddE+XX
    const qsizetype e = text.indexOf(u'E');
    QString mantissa = text.left(e);
    QString exponent = text.mid(e + 1);
    while (mantissa.endsWith(u'0'))
        mantissa.chop(1);
    if (mantissa.endsWith(u'.'))
        mantissa.chop(1);
    mantissa.replace(u'.', QLocale().decimalPoint());
    const QChar sign = exponent.startsWith(u'-') ? u'-' : u'+';
    exponent.remove(0, exponent.startsWith(u'-') || exponent.startsWith(u'+') ? 1 : 0);
    return mantissa + u'E' + sign + exponent.rightJustified(2, u'0');
}

}  // namespace SysInfo
