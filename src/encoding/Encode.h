#pragma once

#include "encoding/EncodedDocument.h"
#include "services/DialogChrome.h"
#include "platform/window/Form.h"
#include "platform/window/PictureButton.h"
#include "platform/editor/RichEdit.h"
#include "platform/files/TextFile.h"

#include <QByteArray>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <memory>

namespace encoding {
class ResultBuilder;
class PassWorker;
}


// The encoding dialog: the user types a password (twice to encode) and OK
// encodes the whole editor text, or decodes an encoded one; Cancel stops a
// run and gives the editor back its text. Modal; a themed dialog
// (DialogChrome). The mode follows the editor text when the dialog loads.
class Encode : public platform::Form {
    Q_OBJECT

public:
    Encode();

    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* Text1;
    QLabel* Label3;
    QLineEdit* TextCodeRetype;
    QLabel* LabelStatus;
    QGroupBox* Frame1;
    QRadioButton* OptEncode;
    QRadioButton* OptDecode;
    platform::PictureButton* PicBut;
    platform::PictureButton* LabelOK;
    platform::PictureButton* LabelCancel;
    platform::PictureButton* Image1;
    platform::PictureButton* Image2;
    platform::PictureButton* Image3;

    DialogChrome* Chrome;

    // -1 from the moment a run has emptied the editor until its pass has
    // ended well (and after a failed pass, until the dialog closes); else 0.
    short EncodeBusy = 0;
    // -1 while a pass may go on; 0 once Cancel or the closing stopped it.
    // Only a new run sets it again, so a stop holds through every stage.
    short CipherRunning = 0;

    void LabelOK_Click();
    void LabelCancel_Click();
    void Form_KeyDown(int& KeyCode, int& Shift);
    void OptEncode_Click();
    void OptDecode_Click();

    // Shows the dialog modally with the focus in the password box; returns
    // when it has been closed.
    void ShowModal();

protected:
    void Form_Load() override;
    void Form_Unload(int& cancel) override;
    void resetToDesign() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void wireChrome();
    void placeButtons();
    void optionRule();
    void encodingRun();
    void decodingRun();
    // Parks the editor's text, which leaves it empty, and locks the dialog.
    void beginRun();
    // Lets the events through; false once the run was stopped.
    bool goOn(int run) const;
    // Runs a pass on workers while its result is built out of sight, letting
    // the events through meanwhile; each worker first counts its share's
    // blocks with `sizes`, so that the result's room is taken once and each
    // block written straight to its place there. Once the pass has ended
    // well, the editor takes the result.
    encoding::PassResult passOnWorker(
        const std::function<encoding::PassResult(encoding::Share, const encoding::BlockSized&, const encoding::GoOn&)>&
            sizes,
        const std::function<encoding::PassResult(encoding::Share, const encoding::Place&, const encoding::NumberedSink&)>&
            pass,
        int run);
    // Enables the boxes again; the password box too unless `keepPasswordOff`.
    void endRun(bool keepPasswordOff);
    // Runs a pass; false when it failed (the failure has been reported) or
    // was stopped, so that the run ends there.
    bool runPass(const std::function<void()>& pass, int run);
    // While a run holds the editor: gives it back its text from before the run.
    void restoreEditor();
    void failRun(const QString& description);
    void closing();

    // The editor's text and save format from before the run; cleared when
    // the dialog closes.
    std::shared_ptr<platform::RichEdit::ParkedText> SpareCopy;
    platform::textfile::Format spareFormat_;
    // Counts the runs: a pass that finds another run begun meanwhile (its
    // dialog closed and opened again) ends without a write.
    int runNumber_ = 0;
    // The worker of the pass under way, stopped before the text goes back.
    encoding::PassWorker* activePass_ = nullptr;
    // The decoding run under way decodes this session's own encoding result.
    bool decodingOwnResult_ = false;
    bool closing_ = false;
};
