#pragma once

#include <QString>

#include <QStringList>

#include <deque>

class QWidget;

namespace platform {

// The folder chooser: the folder picked, or the empty text when the user
// cancelled. Only folders of the file system can be picked.
QString ChooseFolder(QWidget* parent, const QString& title);

// While it exists no chooser opens: each takes the next queued answer
// (nothing queued: cancelled) and its title is recorded.
class ScriptedFolderChooser {
public:
    ScriptedFolderChooser();
    ~ScriptedFolderChooser();
    ScriptedFolderChooser(const ScriptedFolderChooser&) = delete;
    ScriptedFolderChooser& operator=(const ScriptedFolderChooser&) = delete;

    void choose(const QString& folder) { answers_.push_back(folder); }
    QString next(const QString& title);
    const QStringList& titles() const { return titles_; }

private:
    std::deque<QString> answers_;
    QStringList titles_;
    ScriptedFolderChooser* previous_ = nullptr;
};

}  // namespace platform
