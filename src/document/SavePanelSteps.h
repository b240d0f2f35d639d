#pragma once

#include <vector>

// The save-as panel's steps and the lists its openers and closers run.
namespace document {

// The steps that turn the editor view into the save-as panel. Each opener
// runs its own list of them, in its own order.
enum class SavePanelStep {
    offlineTest,  // the panel already up: "Button offline", and nothing more
    savingSound,
    dropPendingActions,
    markPanelShown,
    keepFileInfo,
    refreshSettingCopies,
    refreshLists,
    filterFileList,
    hideEditorButtons,
    putAwayOpenButton,
    putAwayNewButton,
    hideEditor,
    hideFileInfo,
    removeFrame,
    raiseSaveButton,
    layOut,
    placePanelButtons,
    showFilePanel,
    flyInPanelButtons,
};
// The save-as command's list, the quick save's (no offline test, no
// layout, the editor hidden early, the flags dropped first) and the
// save before a waiting command's (the same, the flags kept).
inline const std::vector<SavePanelStep> SaveAsCommandSteps = {
    SavePanelStep::offlineTest,       SavePanelStep::savingSound,       SavePanelStep::dropPendingActions,
    SavePanelStep::markPanelShown,    SavePanelStep::keepFileInfo,      SavePanelStep::refreshSettingCopies,
    SavePanelStep::refreshLists,      SavePanelStep::filterFileList,    SavePanelStep::hideEditorButtons,
    SavePanelStep::putAwayOpenButton, SavePanelStep::putAwayNewButton,  SavePanelStep::hideEditor,
    SavePanelStep::hideFileInfo,      SavePanelStep::removeFrame,       SavePanelStep::raiseSaveButton,
    SavePanelStep::layOut,            SavePanelStep::placePanelButtons, SavePanelStep::showFilePanel,
    SavePanelStep::flyInPanelButtons};
inline const std::vector<SavePanelStep> QuickSaveSteps = {
    SavePanelStep::dropPendingActions, SavePanelStep::savingSound,       SavePanelStep::keepFileInfo,
    SavePanelStep::refreshLists,       SavePanelStep::filterFileList,    SavePanelStep::hideEditor,
    SavePanelStep::hideEditorButtons,  SavePanelStep::putAwayOpenButton, SavePanelStep::putAwayNewButton,
    SavePanelStep::hideFileInfo,       SavePanelStep::removeFrame,       SavePanelStep::raiseSaveButton,
    SavePanelStep::placePanelButtons,  SavePanelStep::showFilePanel,     SavePanelStep::flyInPanelButtons};
inline const std::vector<SavePanelStep> SaveBeforePendingSteps = {
    SavePanelStep::savingSound,       SavePanelStep::keepFileInfo,      SavePanelStep::refreshLists,
    SavePanelStep::filterFileList,    SavePanelStep::hideEditor,        SavePanelStep::hideEditorButtons,
    SavePanelStep::putAwayOpenButton, SavePanelStep::putAwayNewButton,  SavePanelStep::hideFileInfo,
    SavePanelStep::removeFrame,       SavePanelStep::raiseSaveButton,   SavePanelStep::placePanelButtons,
    SavePanelStep::showFilePanel,     SavePanelStep::flyInPanelButtons};

// The steps that turn the save-as panel back into the editor view.
// The "WhenAway" forms move a control only when it stands away from both
// of its end coordinates, or place it at once without animation.
enum class ClosePanelStep {
    flyOutPanelButtons,
    hideFilePanel,
    hideFilePanelAndHelp,
    homeSaveButton,
    homeSaveButtonWhenAway,
    raiseOpenButton,
    raiseOpenButtonWhenAway,
    raiseNewButton,
    raiseNewButtonWhenAway,
    growEditor,
    growEditorWhenAway,
    repaintWindow,
    buildFrame,
    sizeFrameAndFileInfo,
    restoreFileInfo,
    showFileInfo,
    clearPanelShown,
    showEditor,
    coverLockedEditor,
    focusEditor,
    layOut,
    showEditorButtons,
};
// After the panel's OK saved; after a save to the document's own target
// (the panel may not be up: nothing there moves); the panel's Cancel.
inline const std::vector<ClosePanelStep> AfterSaveAsSteps = {
    ClosePanelStep::flyOutPanelButtons, ClosePanelStep::hideFilePanel,     ClosePanelStep::homeSaveButton,
    ClosePanelStep::raiseOpenButton,    ClosePanelStep::raiseNewButton,    ClosePanelStep::buildFrame,
    ClosePanelStep::sizeFrameAndFileInfo, ClosePanelStep::showFileInfo,   ClosePanelStep::growEditor,
    ClosePanelStep::clearPanelShown,    ClosePanelStep::showEditor,        ClosePanelStep::coverLockedEditor,
    ClosePanelStep::focusEditor,        ClosePanelStep::layOut,            ClosePanelStep::showEditorButtons};
inline const std::vector<ClosePanelStep> AfterDirectSaveSteps = {
    ClosePanelStep::hideFilePanel,           ClosePanelStep::growEditorWhenAway,
    ClosePanelStep::homeSaveButtonWhenAway,  ClosePanelStep::raiseOpenButtonWhenAway,
    ClosePanelStep::raiseNewButtonWhenAway,  ClosePanelStep::showEditor,
    ClosePanelStep::coverLockedEditor,       ClosePanelStep::showEditorButtons,
    ClosePanelStep::focusEditor};
inline const std::vector<ClosePanelStep> CancelSavePanelSteps = {
    ClosePanelStep::flyOutPanelButtons, ClosePanelStep::hideFilePanelAndHelp, ClosePanelStep::homeSaveButton,
    ClosePanelStep::raiseOpenButton,    ClosePanelStep::repaintWindow,        ClosePanelStep::growEditor,
    ClosePanelStep::repaintWindow,      ClosePanelStep::raiseNewButton,       ClosePanelStep::buildFrame,
    ClosePanelStep::sizeFrameAndFileInfo, ClosePanelStep::restoreFileInfo,   ClosePanelStep::showFileInfo,
    ClosePanelStep::clearPanelShown,    ClosePanelStep::showEditor,           ClosePanelStep::coverLockedEditor,
    ClosePanelStep::focusEditor,        ClosePanelStep::layOut,               ClosePanelStep::showEditorButtons};

}  // namespace document
