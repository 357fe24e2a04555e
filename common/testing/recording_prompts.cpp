#include "common/testing/recording_prompts.h"

namespace common::testing {

void RecordingPrompts::message(QWidget*, const QString& text)
{
    messages << text;
}

void RecordingPrompts::error(QWidget*, const QString& text)
{
    errors << text;
}

RecordingPrompts& frameErrors()
{
    static RecordingPrompts prompts;
    return prompts;
}

} // namespace common::testing
