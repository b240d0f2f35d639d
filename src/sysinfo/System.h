#pragma once

#include "platform/desktop/SystemSource.h"

#include <QString>

// The system queries the system information window shows: each asks the
// machine afresh and turns its answer into the German text or the figure
// the window writes. Sizes are 64-bit: disks and memory beyond 2 GiB show
// their own figures.
class System {
public:
    // Asks whichever source is in place at each query (the machine's, or the
    // one a test put in place): a window keeps its System longer than a
    // test keeps its source.
    System() = default;
    explicit System(const platform::SystemSource& source) : source_(&source) {}

    // Total and free bytes of the drive; both 0 when it cannot tell (no
    // medium, not mounted, no answer in time).
    void DriveInfo(const QString& strRoot, qint64& lngTotalSpace, qint64& lngFreeSpace) const;
    // Adds 1 to the counter of each drive's kind; the caller hands them in at 0.
    void Drives(int& intRemovable, int& intNotRemovable, int& intCD, int& intRAM, int& intNetwork) const;
    QString DriveType(const QString& strRoot) const;
    static QString PutPoints(qint64 lngNumber);
    void FreeMemory(quint8& btePercentUsed, qint64& lngTotalRam, qint64& lngFreeRam) const;
    quint8 FunctionKeys() const;
    QString KeyboardType() const;
    void SystemInfo(QString& strProcessor, qint64& lngNumOfProcessors, quint64& lngActiveProcessor) const;
    QString TempDir() const;
    QString SystemDir() const;
    QString ComputerName() const;
    QString UserName() const;
    QString SerialNumber(const QString& strRoot) const;
    QString VolumeLabel(const QString& strRoot) const;
    QString WinDir() const;
    void WinVer(int& intMajor, int& intMinor, QString& strPlatform) const;

    // The drives in the order the machine lists them.
    QStringList DriveRoots() const { return source().driveRoots(); }

private:
    static QString CutAtNull(const QString& text);
    static QString asFolder(const QString& path);

    const platform::SystemSource& source() const { return source_ ? *source_ : platform::systemSource(); }

    const platform::SystemSource* source_ = nullptr;
};

// The two free queries of the system information module.
namespace SysInfo {

struct WindowsVersion {
    int major = 0;
    int minor = 0;
    int platformId = 0;
};

// 2 to the power of the screen's bits per pixel.
float GetColorCount(const platform::SystemSource& source);
// The kernel's version; the platform is Linux's own (platform id 3).
WindowsVersion GetWindowsVersion(const platform::SystemSource& source);

// A single-precision number as the report writes it: whole numbers of up to
// seven digits as they are, larger ones with seven significant digits and
// an exponent ("1,677722E+07").
QString singleText(float value);

}  // namespace SysInfo
