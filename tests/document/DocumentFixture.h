#pragma once

#include "platform/FileLists.h"
#include "platform/SettingsStore.h"
#include "shell/Funktionen.h"
#include "shell/MainScreen.h"

// Puts the shared main window back to an empty, unchanged document with no
// waiting command, animations and the idle drawing off, and the file panel's
// folder at `folder`: the starting point of every document-command test.
inline void resetDocument(MainScreen& s, const QString& folder) {
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("GeneralAni"), QStringLiteral("0"));
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("CloseAni"), QStringLiteral("0"));
    s.Timer9->setEnabled(false);
    s.Timer10->setEnabled(false);
    s.Text2->clear();
    s.Text2->setEnabled(true);
    s.Text2->setFileName({});
    s.Text2->setFormat({});
    s.SetUnmodifiedText();
    MainScreen::OpenCount = 0;
    s.LoadCount = 0;
    s.CommandLine.clear();
    s.CommandLineLoad = 0;
    s.OpenFailed = 0;
    s.DocumentFromFile = 0;
    s.DocumentIsNew = 0;
    s.CreatedByNew = 0;
    s.NewCount = 0;
    s.OpenPanelShown = 0;
    s.SavePanelShown = 0;
    s.HiddenInTray = 0;
    s.SaveAsPath.clear();
    s.CurrentFilePath.clear();
    s.PendingExit = s.PendingOpen = s.PendingNew = s.PendingClose = 0;
    s.setWindowTitle(QStringLiteral("Tolvendi"));
    s.Endungen->setEditText(DefaultFileTypeFilter);
    s.Dir1->setPath(folder);
}
