#pragma once

#include "platform/window/Form.h"
#include "platform/window/PictureButton.h"
#include "platform/settings/SettingsStore.h"
#include "platform/window/Twips.h"
#include "shell/MainScreen.h"
#include "services/Pictures.h"
#include "support/ScreenStates.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QTest>

#include <map>
#include <string>
#include <utility>
#include <vector>

// The main window shown at a normal size on the closed screen, every picture
// button on image 1 as start-up leaves it, animations off, sounds on.
class ButtonsFixture : public ScreenTest {
protected:
    ButtonsFixture() : s(loadedNormal()) {
        resetDocument(s, scratch());
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("Sounds"), QStringLiteral("1"));
        s.show();
        platform::twips::Move(&s, 1500, 1200, 9645, 6840);
        QCoreApplication::processEvents();
        s.ResetButtonPictures();
        sounds.clear();
    }
    ~ButtonsFixture() override {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    static MainScreen& loadedNormal() {
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("FullScreen"), QStringLiteral("0"));
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("MinStart"), QStringLiteral("0"));
        return platform::loaded<MainScreen>();
    }

    struct Known {
        platform::PictureButton* button;
        const platform::ImageList* list;
        const char* name;
    };
    // The sixteen picture buttons, their lists and names.
    std::vector<Known> buttons() const {
        namespace p = shell::pictures;
        return {{s.LabelNew, &p::ImageNew(), "LabelNew"},          {s.LabelOpen, &p::ImageOpen(), "LabelOpen"},
                {s.LabelSave, &p::ImageSave(), "LabelSave"},       {s.LabelClose, &p::ImageClose(), "LabelClose"},
                {s.LabelPrint, &p::ImagePrint(), "LabelPrint"},    {s.Label3, &p::ImageHelp(), "Label3"},
                {s.LabelEnde, &p::ImageEnd(), "LabelEnde"},        {s.InfoClose, &p::ImageOK(), "InfoClose"},
                {s.Command1, &p::ImageOK(), "Command1"},           {s.Command2, &p::ImageCancel(), "Command2"},
                {s.Command3, &p::ImageOK(), "Command3"},           {s.Command4, &p::ImageCancel(), "Command4"},
                {s.LabelSearch, &p::ImageSearch(), "LabelSearch"}, {s.LabelSaveNow, &p::ImageSaveNow(), "LabelSaveNow"},
                {s.LabelEncode, &p::ImageEncode(), "LabelEncode"}, {s.Image1, &p::ImageMini(), "Image1"}};
    }
    // The image the button shows (0: none of its list).
    int look(const platform::PictureButton* b) const {
        for (const Known& k : buttons())
            if (k.button == b)
                for (int i = 1; i <= 3; ++i)
                    if (b->shows(*k.list, i))
                        return i;
        return 0;
    }
    void setLook(platform::PictureButton* b, int i) {
        for (const Known& k : buttons())
            if (k.button == b)
                b->setPicture(k.list->ListImages(i));
    }
    // The buttons that do not show image 1, by name.
    std::map<std::string, int> lit() const {
        std::map<std::string, int> out;
        for (const Known& k : buttons())
            if (look(k.button) != 1)
                out[k.name] = look(k.button);
        return out;
    }
    std::string name(const QWidget* w) const {
        for (const Known& k : buttons())
            if (k.button == w)
                return k.name;
        return w->objectName().toStdString();
    }

    // The pointer moves onto the control, as the desktop reports it; a move
    // to the spot it already rests on first steps aside.
    void moveOver(QWidget* w, QPoint at = {}) {
        if (at.isNull())
            at = QPoint(w->width() / 2, w->height() / 2);
        const QPoint global = w->mapToGlobal(at);
        if (QCursor::pos() == global)
            QTest::mouseMove(w, at + QPoint(1, 0));
        QTest::mouseMove(w, at);
    }

    MainScreen& s;
};
