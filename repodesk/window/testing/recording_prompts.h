#pragma once
// repodesk's modal windows replaced by a recorder: the key, file and stop answers are set
// by the test, messages, errors, timed dialogs and opened documents are recorded.
#include "common/testing/recording_prompts.h"
#include "repodesk/window/prompts.h"

#include <QStringList>

namespace repodesk::testing {

class RecordingPrompts : public Prompts {
public:
    void message(QWidget* parent, const QString& text) override { plain.message(parent, text); }
    void error(QWidget* parent, const QString& text) override { plain.error(parent, text); }
    void explain(QWidget* parent, const QString& text, const QString& informative) override
    {
        plain.message(parent, text);
        informativeTexts << informative;
    }
    bool askToStop(QWidget* parent, const QString& text, const QString& question) override
    {
        plain.message(parent, text);
        stopQuestions << question;
        return stop;
    }
    QString askKey(QWidget*) override
    {
        ++keyPrompts;
        return key;
    }
    QString chooseFile(QWidget*, const QString& caption, const QString& folder) override
    {
        ++fileChoices;
        chooserCaption = caption;
        chooserFolder = folder;
        return chosenFile;
    }
    void showTimed(const QString& caption, const QString& text) override { timed << caption + "|" + text; }
    bool openDocument(const QString& path) override
    {
        opened << path;
        return true;
    }

    common::testing::RecordingPrompts plain; // messages (the text of every box) and errors
    QStringList informativeTexts;            // of the boxes that explain, in order
    QStringList stopQuestions;               // of the boxes that offer to stop, in order
    bool stop = false;                       // what those boxes answer: true = stop
    QString key;                             // what the key prompt answers
    QString chosenFile;                      // what the file dialog answers; empty = cancel
    int keyPrompts = 0;
    int fileChoices = 0;
    QString chooserCaption; // the last file dialog's title
    QString chooserFolder;  // where the last file dialog opened
    QStringList timed;      // "caption|text" per showing
    QStringList opened;     // documents opened
};

} // namespace repodesk::testing
