#pragma once

#include <QString>

#include <set>
#include <utility>

// The window-free parts of the file search: the texts it shows and the
// record of the folders a walk has entered.
namespace filesearch {

// "Suche läuft...", a line feed and the folder.
QString RunningText(const QString& folder);
QString StoppedText();
QString CompletedText();
QString ListFullText();

// The found list's entry for a name in a folder: a folder ending in "/" (the
// root) is followed directly by the name.
QString FoundPath(const QString& folder, const QString& name);

// The count label's text for a count after the first hit: a blank, then the
// number.
QString CountText(int count);

// The folders a walk has entered, by their identity on the file system, so
// that a folder reached twice (a bind mount of a folder above) is walked once.
class VisitedFolders {
public:
    // False when the folder was entered before.
    bool enter(quint64 device, quint64 inode) { return seen_.insert({device, inode}).second; }
    void clear() { seen_.clear(); }

private:
    std::set<std::pair<quint64, quint64>> seen_;
};

}  // namespace filesearch
