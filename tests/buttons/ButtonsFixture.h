#pragma once

#include "document/DocumentFixture.h"
#include "platform/Form.h"
#include "platform/PictureButton.h"
#include "platform/SettingsStore.h"
#include "platform/Twips.h"
#include "shell/MainScreen.h"
#include "shell/Pictures.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QTest>

#include <map>
#include <string>
#include <utility>
#include <vector>

// The main window shown at a normal size on the closed screen, every picture
// button on image 1 as start-up leaves it, animations off, sounds on.
class ButtonsFixture : public TolvendiTest {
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

    // The image each of the sixteen buttons shows (0: none of its list).
    const std::vector<std::pair<platform::PictureButton*, const platform::ImageList*>>& buttons() const {
        namespace p = shell::pictures;
        static const std::vector<std::pair<platform::PictureButton*, const platform::ImageList*>> all = {
            {s.LabelNew, &p::ImageNew()},       {s.LabelOpen, &p::ImageOpen()},     {s.LabelSave, &p::ImageSave()},
            {s.LabelClose, &p::ImageClose()},   {s.LabelPrint, &p::ImagePrint()},   {s.Label3, &p::ImageHelp()},
            {s.LabelEnde, &p::ImageEnd()},      {s.InfoClose, &p::ImageOK()},       {s.Command1, &p::ImageOK()},
            {s.Command2, &p::ImageCancel()},    {s.Command3, &p::ImageOK()},        {s.Command4, &p::ImageCancel()},
            {s.LabelSearch, &p::ImageSearch()}, {s.LabelSaveNow, &p::ImageSaveNow()}, {s.LabelEncode, &p::ImageEncode()},
            {s.Image1, &p::ImageMini()}};
        return all;
    }
    int look(const platform::PictureButton* b) const {
        for (const auto& [button, list] : buttons())
            if (button == b)
                for (int k = 1; k <= 3; ++k)
                    if (b->shows(*list, k))
                        return k;
        return 0;
    }
    void setLook(platform::PictureButton* b, int k) {
        for (const auto& [button, list] : buttons())
            if (button == b)
                b->setPicture(list->ListImages(k));
    }
    // The buttons that do not show image 1, by name.
    std::map<std::string, int> lit() const {
        std::map<std::string, int> out;
        for (const auto& [button, list] : buttons())
            if (look(button) != 1)
                out[name(button)] = look(button);
        return out;
    }
    std::string name(const QWidget* w) const {
        const std::pair<const QWidget*, const char*> names[] = {
            {s.LabelNew, "LabelNew"},     {s.LabelOpen, "LabelOpen"},     {s.LabelSave, "LabelSave"},
            {s.LabelClose, "LabelClose"}, {s.LabelPrint, "LabelPrint"},   {s.Label3, "Label3"},
            {s.LabelEnde, "LabelEnde"},   {s.InfoClose, "InfoClose"},     {s.Command1, "Command1"},
            {s.Command2, "Command2"},     {s.Command3, "Command3"},       {s.Command4, "Command4"},
            {s.LabelSearch, "LabelSearch"}, {s.LabelSaveNow, "LabelSaveNow"}, {s.LabelEncode, "LabelEncode"},
            {s.Image1, "Image1"}};
        for (const auto& [w2, n] : names)
            if (w2 == w)
                return n;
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

    // A wave file for an event word; returns what the recorder lists.
    QString sound(const QString& word) {
        const QString path = scratchFile(SoundKeyForWord(word) + QStringLiteral(".wav"));
        writeFile(path, "RIFF");
        SaveSetting(QStringLiteral("Sounds"), SoundKeyForWord(word), path);
        return QStringLiteral("async:") + path;
    }

    MainScreen& s;
};
