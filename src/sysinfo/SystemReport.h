#pragma once

#include "sysinfo/System.h"

#include <QString>

#include <map>

// The texts of the system information window: the labels of its three
// frames and the report its details panel shows.

// The figures the report is built from; they live as long as the window and
// keep their values between two reports.
struct ReportFigures {
    quint8 MemoryLoad = 0;
    qint64 TotalRamKb = 0;
    qint64 FreeRamKb = 0;
    QString ProcessorText;
    qint64 ProcessorCount = 0;
    quint64 ActiveProcessorMask = 0;
    int WinMajor = 0;
    int WinMinor = 0;
    QString PlatformText;
    // The drive counters; the query adds to them, so the window clears them
    // whenever the details are switched off.
    int RemovableCount = 0;
    int FixedCount = 0;
    int CdRomCount = 0;
    int RamDiskCount = 0;
    int NetworkCount = 0;
    QString DriveRoot;
    qint64 DriveTotalBytes = 0;
    qint64 DriveFreeBytes = 0;

    void clearDriveCounters();
};

// The captions of lblInfo by index (2, 3, 4, 5, 8, 9, 10, 11, 12, 14).
std::map<int, QString> SystemLabelTexts(const platform::SystemSource& source);

// The report up to the drive counters: the figures are asked for again and
// kept in `figures`.
QString SystemReportText(const System& query, ReportFigures& figures);

// One block per drive, each after an empty line.
QString DriveReportText(const System& query, ReportFigures& figures);

// The report's first text while it is being built.
inline const QString ReportWaitText = QStringLiteral("Systeminformationen werden ermittelt. Bitte warten...");
