#include "sysinfo/MemoryMonitor.h"
#include "sysinfo/SystemReport.h"
#include "sysinfo/FakeSystem.h"

#include <gtest/gtest.h>

namespace {

TEST(PutPoints, GroupsDigitsInThreesFromTheRight) {
    const std::pair<qint64, const char*> cases[] = {
        {0, "0"},           {999, "999"},           {1000, "1.000"},           {100000, "100.000"},
        {123456, "123.456"}, {1234567, "1.234.567"}, {2147483647, "2.147.483.647"},
        {5000000000000, "5.000.000.000.000"},
    };
    for (const auto& [number, text] : cases)
        EXPECT_EQ(System::PutPoints(number), QString::fromUtf8(text)) << number;
}

TEST(SystemQueries, AnswerAsTheWindowShowsThem) {
    FakeSystem machine;
    System query(machine);
    EXPECT_EQ(query.SerialNumber(QStringLiteral("/")), QStringLiteral("0ABC-1234"));
    EXPECT_EQ(query.SerialNumber(QStringLiteral("/media/cd")), QStringLiteral("0000-0000"));
    EXPECT_EQ(query.VolumeLabel(QStringLiteral("/")), QStringLiteral("-"));
    EXPECT_EQ(query.VolumeLabel(QStringLiteral("/data")), QStringLiteral("Daten"));
    EXPECT_EQ(query.TempDir(), QStringLiteral("/tmp/"));
    EXPECT_EQ(query.WinDir(), QStringLiteral("/home/anna/"));
    EXPECT_EQ(query.KeyboardType(), QStringLiteral("IBM erweitert (101 or 102 Tasten)"));

    // The counters are added to, never reset.
    int removable = 1, fixed = 0, cd = 0, ram = 0, network = 0;
    query.Drives(removable, fixed, cd, ram, network);
    EXPECT_EQ(std::tuple(removable, fixed, cd, ram, network), std::tuple(1, 2, 1, 0, 1));

    // A disk far beyond 2 GiB keeps its own figures.
    qint64 total = -1, free = -1;
    query.DriveInfo(QStringLiteral("/data"), total, free);
    EXPECT_EQ(total, 4'000'000'000'000);
    EXPECT_EQ(free, 1'000'000'000'000);
    query.DriveInfo(QStringLiteral("/media/cd"), total, free);
    EXPECT_EQ(std::pair(total, free), std::pair(qint64(0), qint64(0)));

    // More than 32 processors are counted; memory never reads negative.
    machine.processors = 40;
    QString processor;
    qint64 count = 0;
    quint64 mask = 0;
    query.SystemInfo(processor, count, mask);
    EXPECT_EQ(count, 40);
    EXPECT_EQ(mask, (quint64(1) << 40) - 1);
    quint8 load = 0;
    qint64 totalKb = 0, freeKb = 0;
    query.FreeMemory(load, totalKb, freeKb);
    EXPECT_EQ(totalKb, 16LL * 1024 * 1024);
    EXPECT_GT(freeKb, 0);
}

TEST(SystemReport, LabelsAndReportLinesKeepTheirPadding) {
    FakeSystem machine;
    const std::map<int, QString> labels = SystemLabelTexts(machine);
    EXPECT_EQ(labels.at(2), QStringLiteral("Linux, Version 6.1"));
    EXPECT_EQ(labels.at(9), QStringLiteral("Auflösung: 1920 x 1080"));
    EXPECT_EQ(labels.at(10), QStringLiteral("Farben: 1,677722E+07"));
    EXPECT_EQ(labels.at(11), QStringLiteral("Maus: "));
    EXPECT_EQ(labels.at(14), QStringLiteral("Tastatur: "));
    machine.mouse = false;
    EXPECT_EQ(SystemLabelTexts(machine).at(11), QStringLiteral("Keine Maus"));

    System query(machine);
    ReportFigures figures;
    const QStringList lines = SystemReportText(query, figures).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines[0], QStringLiteral("Betriebssystem              = Debian GNU/Linux 12 (bookworm)"));
    EXPECT_EQ(lines[1], QStringLiteral("Windows Version             = 6.1"));
    EXPECT_EQ(lines[5], QStringLiteral("Temporäres Verzeichnis      = /tmp/"));
    EXPECT_EQ(lines[10], QStringLiteral("Aktiver Prozessor           = #255"));
    EXPECT_EQ(lines[14], QStringLiteral("Speicherauslastung          = 75 %"));
    EXPECT_EQ(lines[15], QString());
    EXPECT_EQ(lines[17], QStringLiteral("Fest installierte Laufwerke = 2"));
    EXPECT_EQ(lines.last(), QString());

    // Switching the details off clears the counters, so they never double.
    figures.clearDriveCounters();
    SystemReportText(query, figures);
    EXPECT_EQ(figures.FixedCount, 2);
}

TEST(SystemReport, DriveBlocksShowSizesOrTheEmptyDrive) {
    FakeSystem machine;
    machine.roots = {QStringLiteral("/"), QStringLiteral("/media/cd")};
    machine.spaces[QStringLiteral("/")] = {true, 1'000'000, 250'000};
    System query(machine);
    ReportFigures figures;
    EXPECT_EQ(DriveReportText(query, figures),
              QStringLiteral("\r\nLaufwerk / :\r\n"
                             "Laufwerkstyp           = Fest installiertes Laufwerk\r\n"
                             "Gesamter Speicherplatz = 1.000.000 Bytes\r\n"
                             "Belegter Speicherplatz = 750.000 Bytes\r\n"
                             "Freier Speicherplatz   = 250.000 Bytes\r\n"
                             "Datenträgerbezeichnung = -\r\n"
                             "Serialnummer           = 0ABC-1234\r\n"
                             "\r\nLaufwerk /media/cd :\r\n"
                             "Laufwerkstyp           = CD-ROM Laufwerk\r\n"
                             "Gesamter Speicherplatz = No disk loaded\r\n"
                             "Belegter Speicherplatz = -\r\n"
                             "Freier Speicherplatz   = -\r\n"
                             "Datenträgerbezeichnung = -\r\n"
                             "Serialnummer           = -\r\n"));
}

TEST(MemoryMonitor, PercentsWidthsAndTexts) {
    platform::MemoryStatus s;
    s.totalPhys = 8ULL << 30;  // beyond 2 GiB
    s.availPhys = s.totalPhys * 459 / 1000 + 1;  // 45.9 %
    s.memoryLoad = 54;
    s.totalPageFile = 1000ULL << 20;
    s.availPageFile = 509ULL << 20;  // 50.9 %
    MemoryFigures f;
    ASSERT_TRUE(memoryFiguresOf(s, f));
    EXPECT_EQ(f.freePhysPercent, 45);
    EXPECT_EQ(f.freePhysWidth(), 1800);
    EXPECT_EQ(f.freePagePercent, 50);
    EXPECT_TRUE(f.freePageCritical());
    const MemoryTexts t = memoryTextsOf(s, f);
    EXPECT_EQ(t.virtualLine, QStringLiteral("Virtueller Speicher: 50% / 509 MB frei"));
    EXPECT_EQ(t.loadLine, QStringLiteral("Speicherauslastung: 54%"));
    EXPECT_EQ(t.physTotal, QStringLiteral("Gesamter Hauptspeicher: 8388608 kb"));
    EXPECT_EQ(t.pageFileUsed, QStringLiteral("Größe der Auslagerungsdatei: 502784 kb"));
    // Kilobytes of a byte count that is no multiple of 1024 show their fraction.
    EXPECT_TRUE(t.physLine.startsWith(QStringLiteral("Hauptspeicher: 45% / 3850371,07"))) << t.physLine.toStdString();
    EXPECT_TRUE(t.physLine.endsWith(QStringLiteral(" kb frei")));

    // No swap: nothing to divide by, and the page file counts as free.
    s.totalPageFile = s.availPageFile = 0;
    ASSERT_TRUE(memoryFiguresOf(s, f));
    EXPECT_EQ(f.freePagePercent, 100);
    EXPECT_FALSE(f.freePageCritical());
}

TEST(MemoryMonitor, CriticalThresholdsAndFlashPhases) {
    const struct {
        double freePhys;
        quint32 load;
        bool physCritical, loadCritical;
    } cases[] = {{10.9, 89, true, false}, {11.0, 90, false, true}};
    for (const auto& c : cases) {
        platform::MemoryStatus s;
        s.totalPhys = 1000000;
        s.availPhys = quint64(c.freePhys * 10000);
        s.memoryLoad = c.load;
        MemoryFigures f;
        ASSERT_TRUE(memoryFiguresOf(s, f));
        EXPECT_EQ(f.freePhysCritical(), c.physCritical) << c.freePhys;
        EXPECT_EQ(f.loadCritical(), c.loadCritical) << c.load;
    }
    // Bars 0 and 1 start at phase 1 (red at once), bar 2 at 0 (green first).
    int phase = 1;
    EXPECT_TRUE(flashStep(true, phase));
    EXPECT_FALSE(flashStep(true, phase));
    EXPECT_TRUE(flashStep(true, phase));
    EXPECT_FALSE(flashStep(false, phase));
    EXPECT_EQ(phase, 2);  // kept for the next critical spell
    int pagePhase = 0;
    EXPECT_FALSE(flashStep(true, pagePhase));
    EXPECT_TRUE(flashStep(true, pagePhase));
}

}  // namespace

namespace {

TEST(MachineSource, AnswersAboutThisMachine) {
    const platform::SystemSource& machine = platform::systemSource();
    const platform::MemoryStatus memory = machine.memory();
    EXPECT_GT(memory.totalPhys, 0u);
    EXPECT_LE(memory.availPhys, memory.totalPhys);
    EXPECT_LE(memory.memoryLoad, 100u);
    EXPECT_GE(machine.processorCount(), 1);
    EXPECT_FALSE(machine.processorName().isEmpty());
    ASSERT_TRUE(machine.driveRoots().contains(QStringLiteral("/")));
    const platform::DriveSpace root = machine.driveSpace(QStringLiteral("/"));
    EXPECT_TRUE(root.ready);
    EXPECT_GE(root.total, root.free);
    EXPECT_TRUE(machine.version().ok);
    EXPECT_EQ(System(machine).TempDir().right(1), QStringLiteral("/"));
}

}  // namespace
