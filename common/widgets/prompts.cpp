#include "common/widgets/prompts.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace common {

void QtPrompts::message(QWidget* parent, const QString& text)
{
    QMessageBox::information(parent, QCoreApplication::applicationName(), text);
}

void QtPrompts::error(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, QCoreApplication::applicationName(), text);
}

} // namespace common
