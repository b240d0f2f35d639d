#include "shell/MainScreen.h"

#include "encoding/Encode.h"
#include "encoding/EncodedTag.h"
#include "encoding/Scrambler.h"
#include "services/Funktionen.h"

void MainScreen::connectEncoding() {
    connect(LabelEncode, &platform::PictureButton::Click, this, &MainScreen::LabelEncode_Click);
}

void MainScreen::LabelEncode_Click() {
    if (Text2->isEmpty()) {
        PlayEventSound(QStringLiteral("Button offline"));
        return;
    }
    PlayEventSound(QStringLiteral("Kodieren"));
    platform::instanceOf<Encode>().ShowModal();
}

void MainScreen::DecodeLoadedDocument() {
    // Touching the option loads the dialog first; its load finds the tag too.
    platform::loaded<Encode>().OptDecode->setChecked(true);
    LabelEncode_Click();
}

void MainScreen::giveEditorsTheTag() {
    for (platform::RichEdit* editor : {Text2, Text3})
        editor->setFileOptions({encoding::encodedTagBytes()});
}

bool MainScreen::editorStartsWithTag() const { return HasEncodedTag(Text2->prefix(encoding::EncodedTagLength)); }
