#include "pushbranch/Unit1.h"

#include "ui_Unit1.h"

#include "common/core/codepage.h"
#include "common/output_view/output_view.h"
#include "common/widgets/captions.h"
#include "gitrun/git_missing.h"
#include "gitrun/working_directory.h"

#include <QKeyEvent>
#include <algorithm>

namespace pushbranch {
namespace {

// Memo1 keeps its designed left, top and right margin and reaches down to the window's
// bottom; StopButton keeps its place to the right of it.
constexpr int memoRightMargin = 408 - (16 + 321);
constexpr int memoBottomMargin = 8;

const QString* checkedOutLine(const QStringList& listing)
{
    const auto marked =
        std::find_if(listing.begin(), listing.end(), [](const QString& line) { return line.startsWith(u'*'); });
    return marked == listing.end() ? nullptr : &*marked;
}

} // namespace

QStringList outputLines(const std::string& output)
{
    QStringList lines;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        const std::string_view line(output.data() + start, end - start);
        lines << common::CodePage::ansi().toUnicode(line.substr(0, line.find('\0')));
        start = end + 1;
    }
    return lines;
}

QString branchText(const QStringList& listing)
{
    if (const QString* checkedOut = checkedOutLine(listing))
        return checkedOut->mid(1);
    return listing.isEmpty() ? QString() : listing.last().mid(1);
}

bool isDetachedHead(const QStringList& listing)
{
    const QString* checkedOut = checkedOutLine(listing);
    return checkedOut && checkedOut->mid(2).contains(u' ');
}

TForm1::TForm1(const QStringList& arguments, QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TForm1>())
{
    ui->setupUi(this);
    Label2 = ui->Label2;
    Label1 = ui->Label1;
    Memo1 = ui->Memo1;
    StopButton = ui->StopButton;
    common::setFormFont(this, QStringLiteral("Tahoma"), 11);
    // Each output's lines are decoded with the ANSI code page up to their first zero byte; a
    // final line feed adds no empty line.
    Memo1->setByteRules(common::CodePage::ansi(), common::ZeroByte::EndsLine, common::FinalLineFeed::EndsLastLine);
    common::setCaption(Label2, QString()); // no branch until git has listed them

    const gitrun::WorkingDirectory directory = gitrun::enterWorkingDirectory(arguments);
    common::setCaption(Label1, directory.shown);
    connect(StopButton, &QPushButton::clicked, this, &TForm1::StopClick);
    connect(&run_, &gitrun::ConsoleRun::outputArrived, this, &TForm1::showArrivedOutput);
    connect(&run_, &gitrun::ConsoleRun::finished, this, &TForm1::runEnded);
    if (!directory.failure.isEmpty()) {
        Memo1->appendLine(directory.failure);
        QMetaObject::invokeMethod(this, &TForm1::jobFinished, Qt::QueuedConnection);
        return;
    }
    startRun(Step::Listing, "branch");
}

TForm1::~TForm1() = default;

void TForm1::startRun(Step step, const std::string& arguments)
{
    step_ = step;
    if (!run_.start("git", arguments)) {
        // Deferred, so the job ends as if the run had ended, after construction too.
        QMetaObject::invokeMethod(this, &TForm1::startFailed, Qt::QueuedConnection);
        return;
    }
    StopButton->setEnabled(true);
}

void TForm1::StopClick()
{
    stopped_ = run_.isRunning();
    run_.stop();
}

void TForm1::showArrivedOutput()
{
    const std::string_view arrived = run_.takeOutput();
    if (step_ == Step::Listing)
        listing_ += arrived;
    Memo1->appendBytes(arrived);
}

// Nothing ran and nothing more can: Memo1 says why and how to get git; the exit code stays.
void TForm1::startFailed()
{
    for (const QString& line : gitrun::gitCannotStartLines(run_.startFailure()))
        Memo1->appendLine(line);
    common::setCaption(Label1, QString::number(exitCode_));
    emit jobFinished();
}

void TForm1::runEnded(bool ended, int exitCode)
{
    StopButton->setEnabled(false);
    if (ended) {
        exitCode_ = exitCode;
    } else {
        // A runner that failed gives an empty output: what it showed goes again.
        if (step_ == Step::Listing)
            listing_.clear();
        Memo1->clear();
        Memo1->appendBytes(listing_);
    }
    common::setCaption(Label1, QString::number(exitCode_));
    if (step_ == Step::Listing)
        listingEnded();
    else
        emit jobFinished();
}

void TForm1::listingEnded()
{
    Memo1->endLine(); // the push's output starts on a line of its own
    const QStringList listing = outputLines(listing_);
    if (stopped_) {
        emit jobFinished();
        return;
    }
    if (isDetachedHead(listing)) {
        Memo1->appendLine(QStringLiteral("HEAD is detached, on no branch: nothing is pushed."));
        emit jobFinished();
        return;
    }
    // The current branch's line gives a blank before the name, so the command line holds two
    // blanks before it; git reads words, not blanks.
    const QString branch = branchText(listing);
    common::setCaption(Label2, branch);
    startRun(Step::Push, common::CodePage::ansi().fromUnicode(QStringLiteral("push -u origin ") + branch));
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QPoint topLeft = Memo1->pos();
    Memo1->resize(std::max(0, width() - memoRightMargin - topLeft.x()),
                  std::max(0, height() - memoBottomMargin - topLeft.y()));
    StopButton->move(Memo1->x() + Memo1->width() + 9, StopButton->y());
}

void TForm1::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        StopClick();
    else
        QWidget::keyPressEvent(event);
}

} // namespace pushbranch
