#include "gitterm/Unit1.h"

#include "ui_Unit1.h"

#include "common/core/codepage.h"
#include "common/output_view/output_view.h"
#include "common/widgets/captions.h"
#include "gitrun/git_missing.h"
#include "gitrun/working_directory.h"

#include <QKeyEvent>

namespace gitterm {
namespace {

// Memo1 keeps its designed left, top and right margin and reaches down to the window's
// bottom, whatever size the window is given.
constexpr int memoRightMargin = 661 - (16 + 561);
constexpr int memoBottomMargin = 8;

} // namespace

TForm1::TForm1(const QStringList& arguments, QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TForm1>())
{
    ui->setupUi(this);
    Edit1 = ui->Edit1;
    Label2 = ui->Label2;
    Label1 = ui->Label1;
    Memo1 = ui->Memo1;
    StopButton = ui->StopButton;
    common::setFormFont(this, QStringLiteral("Tahoma"), 11);
    Label2->adjustSize(); // sized to its caption in whatever font is installed

    const gitrun::WorkingDirectory directory = gitrun::enterWorkingDirectory(arguments);
    common::setCaption(Label1, directory.shown);
    // git's output as the text form of the runner gives it: decoded with the ANSI code page,
    // ending at the first zero byte, one line per segment between line feeds.
    Memo1->setByteRules(common::CodePage::ansi(), common::ZeroByte::EndsText, common::FinalLineFeed::StartsALine);
    directoryEntered_ = directory.failure.isEmpty();
    if (!directoryEntered_)
        Memo1->appendBytes(common::CodePage::ansi().fromUnicode(directory.failure));

    Edit1->installEventFilter(this);
    connect(StopButton, &QPushButton::clicked, this, &TForm1::StopClick);
    connect(&run_, &gitrun::ConsoleRun::outputArrived, this, &TForm1::showArrivedOutput);
    connect(&run_, &gitrun::ConsoleRun::finished, this, &TForm1::runEnded);
}

TForm1::~TForm1() = default;

void TForm1::DoItClick()
{
    if (run_.isRunning() || !directoryEntered_)
        return;
    const QString arguments = Edit1->text();
    history_.add(arguments);
    Memo1->clear();
    common::setCaption(Label2, QString()); // no exit code until git has ended
    const common::CodePage& codePage = common::CodePage::ansi();
    if (!run_.start(codePage.fromUnicode(QStringLiteral("git")), codePage.fromUnicode(arguments))) {
        startFailed();
        return;
    }
    StopButton->setEnabled(true);
}

void TForm1::StopClick()
{
    run_.stop();
}

void TForm1::showArrivedOutput()
{
    Memo1->appendBytes(run_.takeOutput());
}

// Nothing ran: Memo1 says why and how to get git, and -1 shows as the exit code.
void TForm1::startFailed()
{
    Memo1->appendBytes(
        common::CodePage::ansi().fromUnicode(gitrun::gitCannotStartLines(run_.startFailure()).join(u'\n')));
    common::setCaption(Label2, QStringLiteral("-1"));
    emit runFinished();
}

void TForm1::runEnded(bool ended, int exitCode)
{
    // A runner that failed gives an empty output, and -1 stays as the exit code.
    if (!ended) {
        Memo1->clear();
        exitCode = -1;
    }
    common::setCaption(Label2, QString::number(exitCode));
    StopButton->setEnabled(false);
    emit runFinished();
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

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QPoint topLeft = Memo1->pos();
    Memo1->resize(std::max(0, width() - memoRightMargin - topLeft.x()),
                  std::max(0, height() - memoBottomMargin - topLeft.y()));
}

// Escape from any control of the window that does not use it itself.
void TForm1::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        StopClick();
    else
        QWidget::keyPressEvent(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit1 && event->type() == QEvent::KeyPress)
        return Edit1KeyPress(static_cast<QKeyEvent*>(event)->key());
    return QWidget::eventFilter(watched, event);
}

bool TForm1::Edit1KeyPress(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        DoItClick();
        return true; // Enter never reaches the edit, also while git runs
    case Qt::Key_Up:
        Edit1->setText(history_.older(Edit1->text()));
        return true;
    case Qt::Key_Down:
        Edit1->setText(history_.newer(Edit1->text()));
        return true;
    case Qt::Key_Escape:
        StopClick();
        return true;
    default:
        return false;
    }
}

} // namespace gitterm
