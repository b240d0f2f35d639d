#include "commands/HelpText.h"

#include <QStringList>

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QChar Cr(13);

// Label and keys of each row, with what stands between them: tabs for most,
// blanks before the tabs in some, blanks alone for "Kodieren".
struct KeyRow {
    const char16_t* label;
    const char16_t* gap;
    const char16_t* keys;
};

constexpr KeyRow KeyRows[] = {
    {u"Beenden:", u"\t\t\t", u"ALT+B oder ALT+F4"},
    {u"Datei öffnen:", u"\t\t", u"ALT+O"},
    {u"Drucken:", u"\t\t\t", u"ALT+P"},
    {u"Hilfe:", u"  \t\t\t", u"ALT+H oder F1"},
    {u"Info:", u"  \t\t\t", u"ALT+I"},
    {u"Kodieren", u"                                             ", u"ALT+K"},
    {u"Minimieren:", u"\t\t", u"ALT+M"},
    {u"Neue Datei:", u"\t\t", u"ALT+N"},
    {u"Optionen:", u"\t\t\t", u"ALT+E"},
    {u"Schliessen:", u"\t\t", u"ALT+C"},
    {u"Speichern unter:", u"\t\t", u"ALT+A"},
    {u"Speichern:", u"\t\t\t", u"ALT+S"},
    {u"Sternzeit einfügen:", u"\t\t", u"F6"},
    {u"Suchen:", u" \t\t\t", u"ALT+F"},
    {u"System Info:", u"\t\t", u"ALT+Y"},
    {u"Uhrzeit einfügen:", u"\t\t", u"F5"},
    {u"Weitersuchen:", u"\t\t", u"F3"},
    {u"OK-Schaltfläche:", u"\t\t", u"ALT+K oder ENTER (manchmal)"},
    {u"Abbrechen-Schaltfläche:", u"\t", u"ALT+A oder ESC"},
};

QString versionText(const ProgramVersion& v) { return QStringLiteral("%1.%2").arg(v.major).arg(v.minor); }

QString keyList() {
    QStringList rows;
    for (const KeyRow& row : KeyRows)
        rows << QStringLiteral("    ") + QString::fromUtf16(row.label) + QString::fromUtf16(row.gap)
                    + QString::fromUtf16(row.keys);
    return rows.join(CrLf);
}

// A heading stands apart from the paragraph before it by a further empty line.
QString heading(const QString& text) { return CrLf + QStringLiteral("  ") + text; }

}  // namespace

QString HelpText(const ProgramVersion& version) {
    const QStringList paragraphs = {
        QStringLiteral("TOLVENDI für Windows -  Version ") + versionText(version),

        QStringLiteral("TOLVENDI ist ein einfacher Texteditor für Windows, mit dem Sie Dateien von theoretisch "
                       "unbegrenzter Größe öffnen, erstellen und drucken können. Außerdem kann TOLVENDI Dateien "
                       "mit einem Passwort verschlüsseln."),

        QStringLiteral("Tipp: Ein Klick auf die Worte \"TOLVENDI HILFE\" am linken Rand zeigt Informationen über "
                       "das Betriebssystem, den Speicher usw. an. Dasselbe erreichen Sie auch über die "
                       "Kontextmenüs, zum Beispiel mit einem Rechtsklick auf das Symbol im Infobereich der "
                       "Taskleiste."),

        heading(QStringLiteral("ALLGEMEINES:")),

        QStringLiteral("Mit einem Rechtsklick auf das Symbol im Infobereich (oder mit ALT+E) gelangen Sie zu den "
                       "Optionen. Dort können Sie die Fenster- und Schaltflächenanimationen ausschalten, die "
                       "Geschwindigkeit der Animationen ändern, die Farben des Editors einstellen, einen "
                       "minimierten Start wählen und die Soundeffekte ändern. Die Optionen erreichen Sie auch mit "
                       "einem Rechtsklick auf eine beliebige schwarze Fläche des Hauptfensters (nicht auf "
                       "Schaltflächen oder Textfelder) und der Auswahl \"Optionen\"."),

        QStringLiteral("Zum Kontrollkästchen \"In die Taskleiste minimieren\" in den Optionen: Ist es angekreuzt, "
                       "wird TOLVENDI beim Minimieren zu einem Symbol im Infobereich der Taskleiste (dort, wo die "
                       "Uhr steht). Andernfalls wird es wie jedes andere Fenster minimiert."),

        QStringLiteral("Um Funktionen wie \"Datei öffnen\" oder \"Drucken\" eine Sounddatei zuzuordnen, kreuzen "
                       "Sie in den Optionen \"Sound Effekte\" an und klicken auf \"Sounds ändern\". Es erscheint "
                       "ein Fenster, in dem Sie für jedes Ereignis eine Sounddatei festlegen können."),

        QStringLiteral("Den Vollbildmodus schalten Sie mit seinem Kontrollkästchen in den Optionen ein; er gilt "
                       "ab dem nächsten Programmstart."),

        QStringLiteral("TOLVENDI arbeitet wie der Windows-Editor: \"Datei Öffnen\" öffnet Dateien, \"Neue Datei\" "
                       "erstellt eine neue Textdatei, Drucken druckt das Dokument, und die Schaltfläche Suchen "
                       "findet eine Zeichenfolge."),

        QStringLiteral("Die Schaltfläche 'Kodieren' verschlüsselt den aktuellen Inhalt des Editors mit einem "
                       "beliebigen Passwort, und nur das richtige Passwort entschlüsselt ihn wieder. Speichern Sie "
                       "die Datei vor dem Kodieren, und speichern Sie das Ergebnis unter einem neuen Namen, wenn "
                       "Sie die unverschlüsselte Datei behalten möchten.")
            + CrLf + QStringLiteral(" ") + CrLf
            + QStringLiteral("Eine Datei, die in der Befehlszeile hinter dem Programmnamen steht, wird sofort "
                             "geöffnet: \"Tolvendi.exe c:\\note.txt\" öffnet zum Beispiel \"c:\\note.txt\". So "
                             "können Sie Textdateien direkt aus dem Windows-Explorer mit TOLVENDI öffnen statt mit "
                             "dem Windows-Editor."),

        QStringLiteral("Um das Programm zu minimieren, klicken Sie auf die halbovale Grafik neben dem "
                       "Programmtitel TOLVENDI in der linken oberen Ecke."),

        QStringLiteral("Ein Rechtsklick auf die Ordner- und die Dateiliste von \"Datei öffnen\" und \"Speichern\" "
                       "bringt ein Menü, mit dem Sie einen neuen Ordner erstellen oder Dateien nach einem Muster "
                       "suchen können (zum Beispiel findet Read*.* alle Dateien, die mit 'Read' beginnen; die "
                       "Platzhalter * und ? funktionieren). In der Dateiliste zeigt das Menü außerdem die "
                       "Eigenschaften der angeklickten Datei an oder löscht die gewählte Datei."),

        heading(QStringLiteral("TASTENKOMBINATIONEN:")),

        QStringLiteral("Eine Funktion rufen Sie mit ALT und dem unterstrichenen Buchstaben ihrer Schaltfläche auf "
                       "(zum Beispiel ALT+N für \"Neue Datei\"). Manche Schaltflächen zeigen keinen "
                       "unterstrichenen Buchstaben, weil ihre Tastenkombination der Kompatibilität mit anderen "
                       "Textverarbeitungen wegen gewählt wurde und ihr Buchstabe in der Beschriftung nicht "
                       "vorkommt (zum Beispiel ALT+P für \"Drucken\"). Hier die vollständige Liste:"),

        keyList(),

        QStringLiteral("F9 schaltet, solange keine Datei geöffnet ist, durch alle Leerlaufanimationen, sofern in "
                       "den Optionen das Kontrollkästchen \"Animationen, wenn keine Dateien geöffnet sind\" "
                       "angekreuzt ist."),
    };
    return paragraphs.join(CrLf + CrLf);
}

QString HelpInfoCaption(const ProgramVersion& version) {
    return QStringLiteral("Tolvendi für Windows") + Cr + QStringLiteral("Version ") + versionText(version) + Cr
           + QStringLiteral("(%1.%2.0%3)").arg(version.major).arg(version.minor).arg(version.revision);
}
