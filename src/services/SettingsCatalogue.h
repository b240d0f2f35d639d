#pragma once

#include <QString>

// Every setting the program reads or writes in more than one place, with its
// section, key and default stated once, and the readers that turn a stored
// text into the value it stands for.
namespace settings {

struct Entry {
    const char16_t* sectionName;
    const char16_t* name;
    const char16_t* defaultText;  // nullptr: the key has no default (reads as empty)
    QString section() const { return QString::fromUtf16(sectionName); }
    QString key() const { return QString::fromUtf16(name); }
    QString fallback() const { return defaultText ? QString::fromUtf16(defaultText) : QString(); }
};

inline constexpr char16_t OptionenName[] = u"Optionen";

inline constexpr Entry ButAni{OptionenName, u"ButAni", u"10"};
inline constexpr Entry TaskAni{OptionenName, u"TaskAni", u"1"};
inline constexpr Entry GeneralAni{OptionenName, u"GeneralAni", u"1"};
inline constexpr Entry ForeColor{OptionenName, u"ForeColor", u"16776960"};
inline constexpr Entry BackColor{OptionenName, u"BackColor", u"0"};
inline constexpr Entry TextAni{OptionenName, u"TextAni", u"100"};
inline constexpr Entry AniWait{OptionenName, u"AniWait", u"3"};
inline constexpr Entry SplashShow{OptionenName, u"SplashShow", u"1"};
inline constexpr Entry EditorFont{OptionenName, u"EditorFont", u"MS Sans Serif"};
inline constexpr Entry EditorFontSize{OptionenName, u"EditorFontSize", u"10"};
inline constexpr Entry Sounds{OptionenName, u"Sounds", u"0"};
inline constexpr Entry RecalLocation{OptionenName, u"RecalLocation", u"0"};
inline constexpr Entry CloseAni{OptionenName, u"CloseAni", u"1"};
inline constexpr Entry TaskMini{OptionenName, u"TaskMini", u"0"};
inline constexpr Entry MinStart{OptionenName, u"MinStart", u"0"};
inline constexpr Entry FullScreen{OptionenName, u"FullScreen", u"1"};
inline constexpr Entry FullMsg{OptionenName, u"FullMsg", u"1"};
inline constexpr Entry ForeColor1{OptionenName, u"ForeColor1", nullptr};
inline constexpr Entry BackColor1{OptionenName, u"BackColor1", nullptr};
inline constexpr Entry SysOnTop{OptionenName, u"SysOnTop", u"1"};

// 0 until the welcome question has been asked once.
inline constexpr Entry FirstTime{u"FirstRun", u"FirstTime", u"0"};

// The window's place stored at the end (read with the centred place as the
// default), and the place it had before it went into the tray.
inline constexpr Entry LocationLeft{u"Location", u"Left", nullptr};
inline constexpr Entry LocationTop{u"Location", u"Top", nullptr};
inline constexpr Entry KeptLeft{u"Location1", u"Left", u"0"};
inline constexpr Entry KeptTop{u"Location1", u"Top", u"0"};

// The sound assignment in force, and the pending one the options dialog's OK
// and Cancel move.
inline const QString SoundsSection = QStringLiteral("Sounds");
inline const QString SoundsBackupSection = QStringLiteral("SoundsBackup");

// The recent files, under the keys "#1" and on.
inline const QString RecentFilesSection = QStringLiteral("Dateien");

// Sound files read outside the sound table; an empty text is no sound.
namespace sound {
inline constexpr Entry ProgEnd{u"Sounds", u"ProgEnd", nullptr};
inline constexpr Entry EditEnter{u"Sounds", u"EditEnter", nullptr};
inline constexpr Entry EditorEnter{u"Sounds", u"EditorEnter", nullptr};
inline constexpr Entry EditorEnter1{u"Sounds", u"EditorEnter1", nullptr};
}  // namespace sound

QString read(const Entry& entry);
void write(const Entry& entry, const QString& value);

// The stored text as a number; a text that starts with no number gives the
// default's number.
double number(const Entry& entry);
// Whether a flag reads as the number 1.
bool isOne(const Entry& entry);

// A colour number as stored: the text's number taken as a 32-bit value and
// cut to its red, green and blue bytes, so that a stray high byte never
// reaches the editor; a text that is no number gives the default.
quint32 colour(const Entry& entry);

// The editor font size in points: a comma or a point as the decimal
// separator, whatever the locale; a text that is no number, or a size of 0 or
// less, gives the default.
double fontSize();
double fontSizeFromText(const QString& text);
// A size as stored: four decimal places at most, the locale's separator, no
// trailing zeros ("10", "10,5").
QString fontSizeText(double points);

}  // namespace settings

// The entry read by the failing rules of SettingNumber and ColourSetting.
double SettingNumber(const settings::Entry& entry);
quint32 ColourSetting(const settings::Entry& entry);
