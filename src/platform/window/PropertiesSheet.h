#pragma once

#include <QString>

class QDBusConnection;
class QDialog;
class QWidget;

namespace platform {

// What showProperties did. Callers ignore it, as they ignored the handle
// Windows returned.
inline constexpr int PropertiesNotShown = 0;
inline constexpr int PropertiesAskedDesktop = 1;
inline constexpr int PropertiesOwnWindow = 2;

// Shows the properties of a file or folder: the desktop file manager's sheet,
// asked over the session bus without waiting for it; where no file manager
// takes the request, a small window of our own, owned by `owner`. An empty
// path or one that names nothing shows nothing and reports nothing.
int showProperties(const QString& path, QWidget* owner);

namespace properties {

// The file manager's name for a path: a percent-encoded file URI.
QString itemUri(const QString& path);

// Our own modeless properties window ("Name:", "Ort:", "Größe:",
// "Geändert am:", "Berechtigungen:", "OK"), deleted when it closes.
QDialog* showOwnWindow(const QString& path, QWidget* owner);

// Tests: ask this bus instead of the session bus (a disconnected one forces
// our own window); useSessionBus returns to the session bus.
void useBus(const QDBusConnection& bus);
void useSessionBus();

}  // namespace properties

}  // namespace platform
