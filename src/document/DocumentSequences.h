#pragma once

#include "shell/MainScreen.h"

#include <QByteArray>

// The main window's state while the document's sequences run.
struct MainScreen::DocumentSequences {
    // Close, new-document and open-cancel sequences under way, and exit
    // commands under way.
    int depth = 0;
    int exitDepth = 0;
    // The snapshot as it was when the open panel came up, so that a cancel
    // gives back whether the stashed text was changed.
    QByteArray unmodifiedBeforeOpen;
    bool changedBeforeOpen = false;
    // A document made by New was in view when the open panel came up.
    bool newDocumentBeforeOpen = false;
    // True while an open command or an OK runs its animations: a second one
    // started from a pause would stash the emptied text over the real one.
    bool openBusy = false;
    // True while the save-as panel's OK/Cancel pair leaves: a second OK or
    // Cancel from a pause would save or cancel a panel that is already going.
    bool savePanelClosing = false;
    // True while the save-as panel is being put up.
    bool savePanelOpening = false;
};
