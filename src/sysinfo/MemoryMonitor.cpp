#include "sysinfo/MemoryMonitor.h"

#include "platform/text/NumberText.h"

#include <cmath>

namespace {

constexpr double Kb = 1024.0;

int percentDown(double part, double whole) { return int(std::floor(100.0 * part / whole)); }

QString percentText(int percent) { return QString::number(percent) + u'%'; }

}  // namespace

bool memoryFiguresOf(const platform::MemoryStatus& s, MemoryFigures& f) {
    if (s.totalPhys == 0)
        return false;
    f.freePhysPercent = percentDown(double(s.availPhys), double(s.totalPhys));
    f.memoryLoad = int(std::min<quint32>(s.memoryLoad, 100));
    f.freePageMb = double(s.availPageFile) / Kb / Kb;
    f.totalPageMb = double(s.totalPageFile) / Kb / Kb;
    f.freePagePercent = s.totalPageFile == 0 ? 100 : percentDown(f.freePageMb, f.totalPageMb);
    return true;
}

MemoryTexts memoryTextsOf(const platform::MemoryStatus& s, const MemoryFigures& f) {
    using platform::numbers::decimalText;
    MemoryTexts t;
    t.virtualLine = QStringLiteral("Virtueller Speicher: ") + percentText(f.freePagePercent) + QStringLiteral(" / ") +
                    QString::number(qint64(std::floor(f.freePageMb))) + QStringLiteral(" MB frei");
    t.virtualPercent = percentText(f.freePagePercent);
    t.physLine = QStringLiteral("Hauptspeicher: ") + percentText(f.freePhysPercent) + QStringLiteral(" / ") +
                 decimalText(double(s.availPhys) / Kb) + QStringLiteral(" kb frei");
    t.physPercent = percentText(f.freePhysPercent);
    t.loadLine = QStringLiteral("Speicherauslastung: ") + percentText(f.memoryLoad);
    t.loadPercent = percentText(f.memoryLoad);
    t.pageFileUsed = QStringLiteral("Größe der Auslagerungsdatei: ") +
                     decimalText(double(s.totalPageFile) / Kb - double(s.availPageFile) / Kb) + QStringLiteral(" kb");
    t.physTotal = QStringLiteral("Gesamter Hauptspeicher: ") + decimalText(double(s.totalPhys) / Kb) + QStringLiteral(" kb");
    t.pageFileTotal = QStringLiteral("Gesamter Virtueller Speicher: ") +
                      QString::number(qint64(std::floor(f.totalPageMb))) + QStringLiteral(" MB");
    return t;
}

bool flashStep(bool critical, int& phase) {
    if (!critical)
        return false;
    if (phase == 1) {
        phase = 2;
        return true;
    }
    phase = 1;
    return false;
}
