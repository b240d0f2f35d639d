#pragma once

// The program's own version numbers, as the splash, the help page and the
// about box show them.
struct ProgramVersion {
    int major;
    int minor;
    int revision;
};
inline constexpr ProgramVersion TolvendiVersion{1, 42, 0};
