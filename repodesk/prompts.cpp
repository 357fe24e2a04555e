// Placeholder until the key prompt and timed dialog land.
#include "repodesk/prompts.h"

namespace repodesk {

void QtPrompts::message(QWidget* parent, const QString& text) { plain_.message(parent, text); }
void QtPrompts::error(QWidget* parent, const QString& text) { plain_.error(parent, text); }
QString QtPrompts::askKey(QWidget*) { return {}; }
QString QtPrompts::chooseFile(QWidget*) { return {}; }
void QtPrompts::showTimed(const QString&, const QString&) {}

}  // namespace repodesk
