#include "services/Funktionen.h"

#include "platform/text/TextCase.h"

const std::array<SoundEvent, SoundEventCount>& SoundEventTable() {
    static const std::array<SoundEvent, SoundEventCount> table{{
        {u"ABBRECHEN", u"CancelButton"},
        {u"BEENDEN", u"ProgEnd"},
        {u"DATEI ÖFFNEN", u"FileOpen"},
        {u"DATEI SCHLIESSEN", u"FileClose"},
        {u"DATEI SPEICHERN", u"FileSave"},
        {u"DRUCKEN", u"Print"},
        {u"HILFE", u"Help"},
        {u"MINIMIEREN", u"Minimize"},
        {u"NEUE DATEI", u"FileNew"},
        {u"OK", u"OkButton"},
        {u"WIEDERHERSTELLEN", u"Restore"},
        {u"INFO", u"Info"},
        {u"OPTIONEN", u"Optionen"},
        {u"SUCHEN", u"Search"},
        {u"DATEI SUCHEN", u"SearchFile"},
        {u"DATEISUCHE STARTEN", u"SearchFileSButton"},
        {u"SYSTEM INFO", u"SysInfo"},
        {u"SYSINFO DETAILS", u"SysInfoDetails"},
        {u"DATEISUCHE FERTIG", u"SearchFileComplete"},
        {u"BUTTON OFFLINE", u"DisabledButton"},
        {u"EDITORFELD 1", u"EditorEnter"},
        {u"EDITORFELD 2", u"EditorEnter1"},
        {u"SUCHEN FEHLER", u"SearchNotFound"},
        {u"KODIEREN", u"EEncode"},
        {u"EDITORFELD ENTER", u"EditEnter"},
    }};
    return table;
}

QString SoundKeyForWord(const QString& word) {
    const QString upper = platform::upperCase(word);
    for (const SoundEvent& row : SoundEventTable())
        if (upper == QStringView(row.comparedWord))
            return QString::fromUtf16(row.key);
    return {};
}
