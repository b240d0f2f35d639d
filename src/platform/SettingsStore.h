#pragma once

#include <QString>
#include <QStringList>

// The per-user settings store: sections of keys with text values, compared
// without regard to case. Reads come from memory; every write goes to disk at
// once.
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

// Writes any pending state; the store writes through, so this only makes sure.
void flush();

}  // namespace platform::settings

using platform::settings::GetSetting;
using platform::settings::SaveSetting;
