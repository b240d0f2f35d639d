#pragma once

#include "services/SettingsCatalogue.h"

#include <QString>

#include <array>

// The options dialog's part of the settings: the keys its OK writes and the
// sound sections its OK and Cancel move. The entries themselves are the
// shared ones, reachable here by their plain names.
namespace options {

using namespace settings;
using OptionKey = settings::Entry;

// The keys the dialog's OK writes, in the order it writes them.
inline constexpr std::array<OptionKey, 14> WrittenByOK = {
    ButAni,     TaskAni,        GeneralAni, ForeColor,     BackColor, TextAni,  AniWait,
    SplashShow, EditorFont,     EditorFontSize, Sounds,    RecalLocation, CloseAni, TaskMini};

// The 25 keys of the sound sections, in the order both copies run through them.
inline constexpr std::array<const char16_t*, 25> SoundKeyOrder = {
    u"CancelButton", u"ProgEnd",        u"FileOpen",           u"FileClose",      u"FileSave",
    u"Print",        u"Help",           u"Minimize",           u"FileNew",        u"OkButton",
    u"Restore",      u"Info",           u"Optionen",           u"Search",         u"SearchFile",
    u"SearchFileSButton", u"SysInfo",   u"SysInfoDetails",     u"SearchFileComplete", u"DisabledButton",
    u"EditorEnter",  u"EditorEnter1",   u"SearchNotFound",     u"EEncode",        u"EditEnter"};

}  // namespace options

// The pending sound assignment put in force, key by key (a missing key is
// copied as the empty text).
void CommitSoundAssignments();
// The assignment in force copied over the pending one.
void RevertSoundAssignments();
