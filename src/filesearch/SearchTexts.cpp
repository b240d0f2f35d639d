#include "filesearch/SearchTexts.h"

namespace filesearch {

QString RunningText(const QString& folder) { return QStringLiteral("Suche läuft...") + QChar(10) + folder; }

QString StoppedText() { return QStringLiteral("Suche abgebrochen."); }

QString CompletedText() {
    return QStringLiteral("Suche abgeschlossen. Klicken Sie doppelt auf einen Dateinamen um ihn zu") + QChar(10)
           + QStringLiteral("öffnen.");
}

QString ListFullText() { return QStringLiteral("Das Listenfeld ist voll. Die Suche wird abgebrochen."); }

QString FoundPath(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QString CountText(int count) { return u' ' + QString::number(count); }

}  // namespace filesearch
