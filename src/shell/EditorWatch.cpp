#include "shell/MainScreen.h"

#include "platform/system/Failure.h"
#include "platform/text/NumberText.h"
#include "platform/system/RandomSource.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"
#include "services/SettingsCatalogue.h"
#include "services/Switches.h"
#include "services/Pictures.h"
#include "shell/EditorWatchState.h"

#include <QString>

#include <algorithm>
#include <climits>
#include <cmath>

namespace twips = platform::twips;
using platform::numbers::settingNumber;

namespace {

// The limit the editor accepts; a stored size outside it is left alone
// rather than retried on every tick.
bool acceptableSize(double points) { return points > 0 && points <= 1638; }

// The editor's size and colour as text, remembered for the value last asked:
// the style watch compares them a thousand times a second and they rarely
// change, so the number is written out only when it differs.
const QString& sizeAsText(double points) {
    static double last = -1;
    static QString text;
    if (points != last) {
        text = platform::numbers::decimalText(points);
        last = points;
    }
    return text;
}

const QString& colourAsText(quint32 colour) {
    static qint64 last = -1;
    static QString text;
    if (colour != last) {
        text = QString::number(colour);
        last = colour;
    }
    return text;
}

}  // namespace

void MainScreen::connectEditorWatch() {
    connect(Timer9, &platform::Timer::Tick, this, &MainScreen::Timer9_Timer);
    connect(Timer10, &platform::Timer::Tick, this, &MainScreen::Timer10_Timer);
    connect(Timer11, &platform::Timer::Tick, this, &MainScreen::Timer11_Timer);
    connect(tmrBlinkEncode, &platform::Timer::Tick, this, &MainScreen::tmrBlinkEncode_Timer);
    editorWatch_ = std::make_shared<EditorWatchState>();
    editorWatch_->lastTickCounter = Text2->changeCounter();
    editorWatch_->lastTickTextEmpty = Text2->isEmpty();
}

// The encode button's blink.

void MainScreen::tmrBlinkEncode_Timer() {
    const platform::ImageList& list = shell::pictures::ImageEncode();
    // The hover picture pauses the blink.
    if (LabelEncode->shows(list, 2))
        return;
    if (LabelEncode->shows(list, 1)) {
        LabelEncode->setPicture(list.ListImages(3));
        tmrBlinkEncode->setInterval(500);
    } else if (LabelEncode->shows(list, 3)) {
        LabelEncode->setPicture(list.ListImages(1));
        tmrBlinkEncode->setInterval(1000);
    }
}

void MainScreen::ResetEncodeButton() {
    // The interval stays: a blink stopped on picture 3 resumes with 500 ms.
    tmrBlinkEncode->setEnabled(false);
    LabelEncode->setPicture(shell::pictures::ImageEncode().ListImages(1));
}

// The encoded-text lock and the file-info text.

void MainScreen::layOutLockCover() {
    twips::setHeight(picHideEditorBox, twips::Height(Text2));
    twips::setWidth(picHideEditorBox, twips::Width(Text2));
    twips::setTop(picHideEditorBox, twips::Top(Text2));
    twips::setLeft(picHideEditorBox, twips::Left(Text2));
    twips::setLeft(picLock, twips::Width(picHideEditorBox) / 2 - twips::Width(picLock) / 2);
    twips::setTop(picLock, twips::Height(picHideEditorBox) / 2 - twips::Height(picLock) / 2);
}

void MainScreen::CoverLockedEditor() {
    if (Text2->isEnabled() || !picHideEditorBox->isHidden())
        return;
    layOutLockCover();
    picHideEditorBox->show();
    tmrBlinkEncode->setEnabled(true);
}

// Once the watch has seen the text as it is, it sleeps until the next change.
void MainScreen::sleepTextWatchWhenSeen() {
    if (Text2->changeCounter() == editorWatch_->lastTickCounter)
        Timer9->setAsleep(true);
}

void MainScreen::Timer9_Timer() {
    // The change counter stands in for a copy of the whole text; a text that
    // was emptied and is empty again counts as unchanged, as equal texts do.
    EditorWatchState& watch = *editorWatch_;
    if (Text2->changeCounter() == watch.lastTickCounter) {
        sleepTextWatchWhenSeen();
        return;
    }
    if (watch.lastTickTextEmpty && Text2->isEmpty()) {
        watch.lastTickCounter = Text2->changeCounter();
        sleepTextWatchWhenSeen();
        return;
    }

    if (editorStartsWithTag()) {
        Text2->setEnabled(false);
        layOutLockCover();
        if (!Text2->isHidden()) {
            picHideEditorBox->show();
            tmrBlinkEncode->setEnabled(true);
        }
    } else {
        Text2->setEnabled(true);
        picHideEditorBox->hide();
        ResetEncodeButton();
    }

    // No document, no file information: an empty editor view names nothing.
    if (!InfoFileName.isEmpty())
        FInfo->setText(FileInfoText(InfoFileName, FormatSizeText(Text2->Length()), InfoFileDate));
    PlayTypingSound();

    watch.lastTickCounter = Text2->changeCounter();
    watch.lastTickTextEmpty = Text2->isEmpty();
    watch.LastKeyAscii = 0;
    sleepTextWatchWhenSeen();
}

// Typing sounds and the style watch.

void MainScreen::PlayTypingSound() {
    if (!switches::soundsOn())
        return;

    if (editorWatch_->LastKeyAscii == 13 && !settings::read(settings::sound::EditEnter).isEmpty()) {
        PlayEventSound(QStringLiteral("Editorfeld Enter"));
        return;
    }
    if (settings::read(settings::sound::EditorEnter).isEmpty()) {
        PlayEventSound(QStringLiteral("Editorfeld 2"));
        return;
    }
    if (!settings::read(settings::sound::EditorEnter1).isEmpty()) {
        platform::random::seedFromClock();
        const short TypingSoundPick = static_cast<short>(std::floor(platform::random::next() * 3) + 1);
        PlayEventSound(TypingSoundPick == 2 ? QStringLiteral("Editorfeld 2") : QStringLiteral("Editorfeld 1"));
        return;
    }
    PlayEventSound(QStringLiteral("Editorfeld 1"));
}

void MainScreen::selectWholeText() {
    Text2->setSelStart(0);
    const int length = static_cast<int>(std::min<qint64>(Text2->Length(), INT_MAX));
    if (Text2->SelLength() != length)
        Text2->setSelLength(length);
}

void MainScreen::restoreCaret(int position) {
    if (Text2->SelLength() != 0)
        Text2->setSelLength(0);
    Text2->setSelStart(position);
}

void MainScreen::Timer11_Timer() {
    // The caret costs a position search; it is read only when something has
    // to be put right, which changes nothing before that point.
    int caret = -1;
    const auto correct = [&](auto&& change) {
        platform::runStep([&] {
            if (caret < 0)
                caret = Text2->SelStart();
            selectWholeText();
            change();
            restoreCaret(caret);
        });
    };

    if (settings::read(settings::EditorFont) != Text2->SelFontName())
        correct([&] { Text2->setSelFontName(settings::read(settings::EditorFont)); });

    // A stored number written another way ("16776960.0", "10.5") equals the
    // editor's value without equalling its text; correcting it would take the
    // user's selection away on every tick, so only a different number counts.
    if (settings::read(settings::ForeColor) != colourAsText(Text2->SelColor())) {
        const quint32 colour = settings::colour(settings::ForeColor);
        if (colour != Text2->SelColor())
            correct([&] { Text2->setSelColor(colour); });
    }

    if (settings::read(settings::EditorFontSize) != sizeAsText(Text2->SelFontSize())) {
        const double size = settings::fontSize();
        if (acceptableSize(size) && size != Text2->SelFontSize())
            correct([&] { Text2->setSelFontSize(size); });
    }

    if (Text2->SelBold())
        correct([&] { Text2->setSelBold(false); });
    if (Text2->SelItalic())
        correct([&] { Text2->setSelItalic(false); });
    if (Text2->SelStrikeThru())
        correct([&] { Text2->setSelStrikeThru(false); });
    if (Text2->SelUnderline())
        correct([&] { Text2->setSelUnderline(false); });
}

void MainScreen::Timer10_Timer() {
    if (!Text2->isHidden())
        Timer9->setEnabled(true);
    else if (!picHideEditorBox->isHidden())
        return;
    else
        Timer9->setEnabled(false);
}
