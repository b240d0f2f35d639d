#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The per-user settings store: sections of keys with text values, compared
// without regard to case. Reads come from memory; a burst of changes is
// written once: when the event loop is idle, on flush() or at program end,
// by a thread of its own, so the window never waits for the disk.
namespace platform::settings {

QString GetSetting(const QString& section, const QString& key, const QString& defaultValue = {});
void SaveSetting(const QString& section, const QString& key, const QString& value);
void DeleteSetting(const QString& section, const QString& key);

// Keys of a section in the order they were first written.
QStringList keys(const QString& section);

// The store's file; by default <config>/Tolvendi/Tolvendi.ini where <config>
// is $XDG_CONFIG_HOME, else ~/.config.
QString filePath();

// Points the store at another folder (tests use a fresh temporary one) and
// reads it afresh.
void useFolder(const QString& folder);

// Why the store's file is neither read nor written.
enum class Refusal {
    NotRegular,  // a device, a FIFO, a folder, a file of /proc or /sys, or a link to one
    TooLarge,    // larger than any settings file (over 64 MiB)
};

// The store's file is not a settings file: it is neither read nor written,
// and the program runs on defaults and what it sets in memory.
bool refused();

// The store's file did not answer within the limit when it was read (a
// share that stopped answering): the values read are the defaults, not
// what the user chose.
bool unanswered();

// Called once, with the store's file and the reason, when the store first
// refuses it.
void setRefusalNotice(std::function<void(const QString& path, Refusal why)> notice);

// Why a write of the store's file failed. Its changes stay in memory and go
// with the next write.
enum class WriteFailure {
    FolderNotWritable,  // no right to write there, or a read-only file system
    DiskFull,           // no room on the disk, over the quota or the file-size limit
    Other,
};

// Called on the window's thread, with the store's file and the cause, the
// first time in a session that a write fails for that cause.
void setWriteFailureNotice(std::function<void(const QString& path, WriteFailure why)> notice);

// Test hook: the next write of the store's file fails as a write the system
// refused with `error` fails (0: off).
void injectWriteFailure(int error);

// Writes the changes not yet on disk (with those of a write that failed) and
// returns once they are there or the write failed. Another process that
// holds the settings folder's lock is waited for a short while only: then
// the changes are written without the lock.
void flush();

// Calls `notice` after each change the store takes, with its section and
// key (both empty when the store was pointed at another folder), for as
// long as `owner` lives.
void addChangeNotice(QObject* owner, std::function<void(const QString& section, const QString& key)> notice);

}  // namespace platform::settings

using platform::settings::GetSetting;
using platform::settings::SaveSetting;
