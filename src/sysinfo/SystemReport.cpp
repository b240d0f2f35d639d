#include "sysinfo/SystemReport.h"

#include "services/Funktionen.h"

namespace {

const QString LineBreak = QStringLiteral("\r\n");
const QString BootSection = QStringLiteral("boot.description");

QString versionPrefix(const SysInfo::WindowsVersion& v) {
    if (v.platformId == 3)
        return QStringLiteral("Linux, Version ");
    if (v.major != 4)
        return QStringLiteral("Windows, Version ");
    if (v.platformId == 2)
        return QStringLiteral("Windows NT, Version ");
    if (v.platformId == 1)
        return QStringLiteral("Windows 95, Version ");
    return {};
}

QString number(qint64 value) { return QString::number(value); }

}  // namespace

void ReportFigures::clearDriveCounters() {
    RemovableCount = FixedCount = CdRomCount = RamDiskCount = NetworkCount = 0;
}

std::map<int, QString> SystemLabelTexts(const platform::SystemSource& source) {
    const SysInfo::WindowsVersion v = SysInfo::GetWindowsVersion(source);
    const QSize screen = source.screenPixels();
    const QString ini = QStringLiteral("system.ini");
    std::map<int, QString> labels;
    labels[2] = versionPrefix(v) + number(v.major) + u'.' + number(v.minor);
    labels[3] = QString();
    labels[4] = QString();
    labels[5] = QStringLiteral("CPU: ") + source.processorName();
    labels[8] = QStringLiteral("Treiber: ") + QChar(13) + ReadIni(ini, BootSection, QStringLiteral("display.drv"));
    labels[9] = QStringLiteral("Auflösung: ") + number(screen.width()) + QStringLiteral(" x ") + number(screen.height());
    labels[10] = QStringLiteral("Farben: ") + SysInfo::singleText(SysInfo::GetColorCount(source));
    labels[11] = source.mousePresent()
                     ? QStringLiteral("Maus: ") + ReadIni(ini, BootSection, QStringLiteral("mouse.drv"))
                     : QStringLiteral("Keine Maus");
    labels[12] = QStringLiteral("Computer: ") + ReadIni(ini, BootSection, QStringLiteral("system.drv"));
    labels[14] =
        QStringLiteral("Tastatur: ") + ReadIni(QStringLiteral("System.ini"), BootSection, QStringLiteral("keyboard.typ"));
    return labels;
}

QString SystemReportText(const System& query, ReportFigures& f) {
    query.FreeMemory(f.MemoryLoad, f.TotalRamKb, f.FreeRamKb);
    query.SystemInfo(f.ProcessorText, f.ProcessorCount, f.ActiveProcessorMask);
    query.Drives(f.RemovableCount, f.FixedCount, f.CdRomCount, f.RamDiskCount, f.NetworkCount);
    query.WinVer(f.WinMajor, f.WinMinor, f.PlatformText);

    const std::pair<const char*, QString> lines[] = {
        {"Betriebssystem              = ", f.PlatformText},
        {"Windows Version             = ", number(f.WinMajor) + u'.' + number(f.WinMinor)},
        {"Benutzername                = ", query.UserName()},
        {"Windows Verzeichnis         = ", query.WinDir()},
        {"System Verzeichnis          = ", query.SystemDir()},
        {"Temporäres Verzeichnis      = ", query.TempDir()},
        {"Keyboard Typ                = ", query.KeyboardType()},
        {"Funktionstasten             = ", number(query.FunctionKeys())},
        {"Computername                = ", query.ComputerName()},
        {"Anzahl der Prozessoren      = ", number(f.ProcessorCount)},
        {"Aktiver Prozessor           = #", QString::number(f.ActiveProcessorMask)},
        {"Prozessor Typ               = ", f.ProcessorText},
        {"Gesamter RAM                = ", number(f.TotalRamKb) + QStringLiteral(" Kb")},
        {"Freier RAM                  = ", number(f.FreeRamKb) + QStringLiteral(" Kb")},
        {"Speicherauslastung          = ", number(f.MemoryLoad) + QStringLiteral(" %") + LineBreak},
        {"Auswechselbare Laufwerke    = ", number(f.RemovableCount)},
        {"Fest installierte Laufwerke = ", number(f.FixedCount)},
        {"CD-ROM Laufwerke            = ", number(f.CdRomCount)},
        {"RAM-drives                  = ", number(f.RamDiskCount)},
        {"Netzlaufwerke               = ", number(f.NetworkCount)},
    };
    QString text;
    for (const auto& [label, value] : lines)
        text += QString::fromUtf8(label) + value + LineBreak;
    return text;
}

QString DriveReportText(const System& query, ReportFigures& f) {
    QString text;
    const QStringList roots = query.DriveRoots().mid(0, 100);
    for (const QString& root : roots) {
        f.DriveRoot = root;
        query.DriveInfo(f.DriveRoot, f.DriveTotalBytes, f.DriveFreeBytes);
        text += LineBreak + QStringLiteral("Laufwerk ") + root + QStringLiteral(" :") + LineBreak;
        text += QStringLiteral("Laufwerkstyp           = ") + query.DriveType(root) + LineBreak;
        if (f.DriveTotalBytes != 0) {
            const auto bytes = [](qint64 n) { return System::PutPoints(n) + QStringLiteral(" Bytes"); };
            text += QStringLiteral("Gesamter Speicherplatz = ") + bytes(f.DriveTotalBytes) + LineBreak;
            text += QStringLiteral("Belegter Speicherplatz = ") + bytes(f.DriveTotalBytes - f.DriveFreeBytes) + LineBreak;
            text += QStringLiteral("Freier Speicherplatz   = ") + bytes(f.DriveFreeBytes) + LineBreak;
            text += QStringLiteral("Datenträgerbezeichnung = ") + query.VolumeLabel(root) + LineBreak;
            text += QStringLiteral("Serialnummer           = ") + query.SerialNumber(root) + LineBreak;
        } else {
            text += QStringLiteral("Gesamter Speicherplatz = No disk loaded") + LineBreak;
            text += QStringLiteral("Belegter Speicherplatz = -") + LineBreak;
            text += QStringLiteral("Freier Speicherplatz   = -") + LineBreak;
            text += QStringLiteral("Datenträgerbezeichnung = -") + LineBreak;
            text += QStringLiteral("Serialnummer           = -") + LineBreak;
        }
    }
    return text;
}
