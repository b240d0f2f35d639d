#include "platform/system/Failure.h"

namespace platform {

QString errorDescription(int number) {
    switch (number) {
    case error::InvalidCall: return QStringLiteral("Ungültiger Prozeduraufruf oder ungültiges Argument");
    case error::Overflow: return QStringLiteral("Überlauf");
    case error::TypeMismatch: return QStringLiteral("Typen unverträglich");
    case error::OutOfMemory: return QStringLiteral("Nicht genügend Speicher");
    case error::FileNotFound: return QStringLiteral("Datei nicht gefunden");
    case error::DeviceIo: return QStringLiteral("Fehler beim Zugriff auf das Gerät");
    case error::DiskFull: return QStringLiteral("Datenträger voll");
    case error::PermissionDenied: return QStringLiteral("Zugriff verweigert");
    case error::PathNotFound: return QStringLiteral("Pfad nicht gefunden");
    case error::InvalidPropertyValue: return QStringLiteral("Unzulässiger Eigenschaftswert");
    case error::CannotMaximised:
        return QStringLiteral("Ein minimiertes oder maximiertes Fenster kann nicht verschoben oder in der Größe geändert werden");
    default: return QStringLiteral("Anwendungs- oder objektdefinierter Fehler");
    }
}

void raise(int number) { throw Failure(number, errorDescription(number)); }

void raise(int number, const QString& description) { throw Failure(number, description); }

}  // namespace platform
