#pragma once
// repodesk's modal windows replaced by a recorder: the key and file answers are set
// by the test, messages, errors and timed dialogs are recorded.
#include "common/testing/recording_prompts.h"
#include "repodesk/window/prompts.h"

#include <QStringList>

namespace repodesk::testing {

class RecordingPrompts : public Prompts {
public:
    void message(QWidget* parent, const QString& text) override { plain.message(parent, text); }
    void error(QWidget* parent, const QString& text) override { plain.error(parent, text); }
    QString askKey(QWidget*) override
    {
        ++keyPrompts;
        return key;
    }
    QString chooseFile(QWidget*, const QString& folder) override
    {
        ++fileChoices;
        chooserFolder = folder;
        return chosenFile;
    }
    void showTimed(const QString& caption, const QString& text) override { timed << caption + "|" + text; }

    common::testing::RecordingPrompts plain; // messages and errors
    QString key;                             // what the key prompt answers
    QString chosenFile;                      // what the file dialog answers; empty = cancel
    int keyPrompts = 0;
    int fileChoices = 0;
    QString chooserFolder; // where the last file dialog opened
    QStringList timed;     // "caption|text" per showing
};

} // namespace repodesk::testing
