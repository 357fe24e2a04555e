#pragma once
// Prompts that record what a window would have shown instead of opening a modal box.
#include "common/widgets/prompts.h"

#include <QStringList>

namespace common::testing {

class RecordingPrompts : public Prompts {
public:
    void message(QWidget* parent, const QString& text) override;
    void error(QWidget* parent, const QString& text) override;

    QStringList messages;
    QStringList errors;
};

// The prompts of the test application's frame: exceptions that escape an event
// handler during a test land in errors here.
RecordingPrompts& frameErrors();

} // namespace common::testing
