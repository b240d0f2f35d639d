#pragma once

#include "platform/desktop/SystemSource.h"

#include <QString>

// The figures and texts of the system information window's three memory
// bars, from one memory status. Computed in 64-bit and floating point, so
// machines with more than 2 GiB never read negative; a machine without swap
// counts its page file as all free.
struct MemoryFigures {
    int freePhysPercent = 0;
    int memoryLoad = 0;
    int freePagePercent = 0;
    double freePageMb = 0;
    double totalPageMb = 0;

    // 40 twips a percent: 100 % fills the bar's 4000-twip box.
    int freePhysWidth() const { return 40 * freePhysPercent; }
    int loadWidth() const { return 40 * memoryLoad; }
    int freePageWidth() const { return 40 * freePagePercent; }

    bool freePhysCritical() const { return freePhysPercent < 11; }
    bool loadCritical() const { return memoryLoad >= 90; }
    bool freePageCritical() const { return freePagePercent < 51; }
};

// False when the status has no physical memory to divide by.
bool memoryFiguresOf(const platform::MemoryStatus& status, MemoryFigures& figures);

// The nine texts, in the order the window writes them.
struct MemoryTexts {
    QString virtualLine;     // lblR(2)
    QString virtualPercent;  // lblResInfo(2)
    QString physLine;        // lblR(1)
    QString physPercent;     // lblResInfo(0)
    QString loadLine;        // lblR(0)
    QString loadPercent;     // lblResInfo(1)
    QString pageFileUsed;    // lblInfo(15)
    QString physTotal;       // lblInfo(7)
    QString pageFileTotal;   // lblInfo(1)
};
MemoryTexts memoryTextsOf(const platform::MemoryStatus& status, const MemoryFigures& figures);

// One tick of a bar's flashing: while critical, phase 1 turns the bar red
// and moves to 2, any other phase turns it green and moves to 1; otherwise
// green, the phase kept. Returns whether the bar is red.
bool flashStep(bool critical, int& phase);
