#pragma once

#include "find/Suchen.h"
#include "platform/window/Form.h"
#include "platform/settings/SettingsStore.h"
#include "services/Funktionen.h"
#include "shell/MainScreen.h"
#include "support/TestSupport.h"

#include <QFileInfo>

// The main window's editor with a fresh search state, and the event sounds
// of the find commands recorded by their words.
class FindFixture : public TolvendiTest {
protected:
    FindFixture() : screen(platform::instanceOf<MainScreen>()), editor(*screen.Text2) {
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("Sounds"), QStringLiteral("1"));
        for (const QString& word : {QStringLiteral("Suchen fehler"), QStringLiteral("Suchen"), QStringLiteral("OK"),
                                    QStringLiteral("Abbrechen"), QStringLiteral("Button offline")}) {
            const QString path = scratchFile(word + QStringLiteral(".wav"));
            writeFile(path, "RIFF....WAVE");
            SaveSetting(QStringLiteral("Sounds"), SoundKeyForWord(word), path);
        }
        SearchText.clear();
        ReplaceText.clear();
        MatchCase = 1;
        SearchDirection = 1;
        LastSearchCaret = 0;
        FreshSearch = 0;
        SearchStartPos = 0;
        SearchWrapped = 0;
        FindNextCount = 0;
        editor.clear();
    }

    // The words of the event sounds played, in order.
    QStringList soundWords() const {
        QStringList words;
        for (const QString& entry : sounds.played())
            words << QFileInfo(entry.section(QLatin1Char(':'), 1)).completeBaseName();
        return words;
    }

    void setText(const QString& text, int caret) {
        editor.setText(text);
        editor.setSelStart(caret);
    }

    MainScreen& screen;
    platform::RichEdit& editor;
};
