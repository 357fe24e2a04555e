#include "gitterm/Unit1.h"

#include "ui_Unit1.h"

#include "common/captions.h"
#include "gitrun/run_console_command.h"
#include "gitrun/working_directory.h"

#include <QKeyEvent>

namespace gitterm
{

TForm1::TForm1(const QStringList& arguments, QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TForm1>())
{
    ui->setupUi(this);
    Edit1 = ui->Edit1;
    Label2 = ui->Label2;
    Label1 = ui->Label1;
    Memo1 = ui->Memo1;
    common::setFormFont(this, QStringLiteral("Tahoma"), 11);
    Label2->adjustSize();  // sized to its caption in whatever font is installed

    common::setCaption(Label1, gitrun::enterWorkingDirectory(arguments).shown);
    Memo1->clear();
    Edit1->installEventFilter(this);
}

TForm1::~TForm1() = default;

void TForm1::DoItClick()
{
    // -1 stays when the runner fails before git has ended.
    int32_t exitCode = -1;
    const QString output = gitrun::RunConsoleCommand(QStringLiteral("git"), Edit1->text(), exitCode);
    common::setCaption(Label2, QString::number(exitCode));
    // One memo line per segment between line feeds: joining the segments again with "\n" gives
    // the output itself, and an empty output gives no line. Replacing the whole text in one go
    // drops the previous run's lines and stays fast for hundreds of megabytes.
    Memo1->setPlainText(output);
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TForm1::FormShow()
{
    // Memo1 comes first in the tab order; the user types into Edit1.
    Edit1->setFocus();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit1 && event->type() == QEvent::KeyPress)
        return Edit1KeyPress(static_cast<QKeyEvent*>(event)->key());
    return QWidget::eventFilter(watched, event);
}

bool TForm1::Edit1KeyPress(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    DoItClick();
    return true; // Enter never reaches the edit
}

} // namespace gitterm
