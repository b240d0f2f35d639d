#pragma once

#include <QString>

#include <array>

// Section Optionen of the settings store: every key with its default, stated
// once, and the readers that turn a stored text into the value it stands for.
// Sections Sounds and SoundsBackup: the sound assignment in force and the
// pending one, moved by the options dialog's OK and Cancel.
namespace options {

struct OptionKey {
    const char16_t* name;
    const char16_t* defaultText;  // nullptr: the key has no default (reads as empty)
    QString key() const { return QString::fromUtf16(name); }
    QString fallback() const { return defaultText ? QString::fromUtf16(defaultText) : QString(); }
};

inline const QString Section = QStringLiteral("Optionen");

inline constexpr OptionKey ButAni{u"ButAni", u"10"};
inline constexpr OptionKey TaskAni{u"TaskAni", u"1"};
inline constexpr OptionKey GeneralAni{u"GeneralAni", u"1"};
inline constexpr OptionKey ForeColor{u"ForeColor", u"16776960"};
inline constexpr OptionKey BackColor{u"BackColor", u"0"};
inline constexpr OptionKey TextAni{u"TextAni", u"100"};
inline constexpr OptionKey AniWait{u"AniWait", u"3"};
inline constexpr OptionKey SplashShow{u"SplashShow", u"1"};
inline constexpr OptionKey EditorFont{u"EditorFont", u"MS Sans Serif"};
inline constexpr OptionKey EditorFontSize{u"EditorFontSize", u"10"};
inline constexpr OptionKey Sounds{u"Sounds", u"0"};
inline constexpr OptionKey RecalLocation{u"RecalLocation", u"0"};
inline constexpr OptionKey CloseAni{u"CloseAni", u"1"};
inline constexpr OptionKey TaskMini{u"TaskMini", u"0"};
inline constexpr OptionKey MinStart{u"MinStart", u"0"};
inline constexpr OptionKey FullScreen{u"FullScreen", u"1"};
inline constexpr OptionKey FullMsg{u"FullMsg", u"1"};
inline constexpr OptionKey ForeColor1{u"ForeColor1", nullptr};
inline constexpr OptionKey BackColor1{u"BackColor1", nullptr};
inline constexpr OptionKey SysOnTop{u"SysOnTop", u"1"};

// The keys the dialog's OK writes, in the order it writes them.
inline constexpr std::array<OptionKey, 14> WrittenByOK = {
    ButAni,     TaskAni,        GeneralAni, ForeColor,     BackColor, TextAni,  AniWait,
    SplashShow, EditorFont,     EditorFontSize, Sounds,    RecalLocation, CloseAni, TaskMini};

QString read(const OptionKey& key);
void write(const OptionKey& key, const QString& value);

// The stored text as a number; a text that starts with no number gives the
// default's number.
double number(const OptionKey& key);
// Whether a flag reads as the number 1.
bool isOne(const OptionKey& key);

// A colour number as stored: the text's number taken as a 32-bit value and
// cut to its red, green and blue bytes, so that a stray high byte never
// reaches the editor; a text that is no number gives the default.
quint32 colour(const OptionKey& key);

// The editor font size in points: a comma or a point as the decimal
// separator, whatever the locale; a text that is no number, or a size of 0 or
// less, gives the default.
double fontSize();
double fontSizeFromText(const QString& text);
// A size as stored: four decimal places at most, the locale's separator, no
// trailing zeros ("10", "10,5").
QString fontSizeText(double points);

// The 25 keys of the sound sections, in the order both copies run through them.
inline const QString SoundsSection = QStringLiteral("Sounds");
inline const QString SoundsBackupSection = QStringLiteral("SoundsBackup");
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
