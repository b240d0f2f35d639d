#pragma once

#include "shell/MainScreen.h"

#include <QByteArray>
#include <QString>

// The document's own fields: its snapshot, its paths and the open path's
// marks. Counts never wrap: they stop at their largest value. The fields the
// layout, the load handler's other steps or the editor watch read
// (DocumentFromFile, DocumentIsNew, the panels' marks, InfoFileName and
// InfoFileDate) stay in the window.
struct MainScreen::DocumentState {
    short CreatedByNew = 0;
    QString CaptionBeforeOpen;
    // The snapshot the document is compared with: the editor's bytes as last
    // loaded, saved, emptied or created. The change counter answers at once
    // while nothing was edited; otherwise the bytes are compared.
    QByteArray UnmodifiedText;
    // The editor's change counter at that snapshot.
    quint64 unmodifiedCounter = 0;
    short CommandLineLoad = 0;
    QString SaveAsPath;
    short OpenFailed = 0;
    short NewCount = 0;
    QString KeptFileInfo;
    int LoadCount = 0;
    QString CurrentFilePath;
    // Open requests since start-up; 1 and 2 mark the command-line open.
    inline static int OpenCount = 0;
    // The command line the program was started with; LoadCommand keeps it.
    QString CommandLine;
};
