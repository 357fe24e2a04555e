#include "pushbranch/Unit1.h"

#include "ui_Unit1.h"

#include "common/captions.h"
#include "common/codepage.h"
#include "gitrun/run_console_command.h"
#include "gitrun/working_directory.h"

#include <cstring>

namespace pushbranch
{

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
    return listing.isEmpty() ? QString() : listing.last().mid(1);
}

TForm1::TForm1(const QStringList& arguments, QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TForm1>())
{
    ui->setupUi(this);
    Label2 = ui->Label2;
    Label1 = ui->Label1;
    Memo1 = ui->Memo1;
    common::setFormFont(this, QStringLiteral("Tahoma"), 11);

    common::setCaption(Label1, gitrun::enterWorkingDirectory(arguments).shown);

    const std::string git = "git";
    // -1 stays when the runner fails before git has ended.
    int32_t exitCode = -1;
    const QStringList listing = outputLines(gitrun::RunConsoleCommand(git, "branch", exitCode));
    common::setCaption(Label1, QString::number(exitCode));

    // The current branch's line gives a blank before the name, so the command line holds two
    // blanks before it; git reads words, not blanks.
    const QString branch = branchText(listing);
    common::setCaption(Label2, branch);
    const std::string pushArguments = common::CodePage::ansi().fromUnicode(QStringLiteral("push -u origin ") + branch);
    const QStringList pushOutput = outputLines(gitrun::RunConsoleCommand(git, pushArguments, exitCode));
    common::setCaption(Label1, QString::number(exitCode));

    // The window shows only after both runs, so the memo is filled once, listing then push output.
    Memo1->setPlainText((listing + pushOutput).join(u'\n'));
}

TForm1::~TForm1() = default;

} // namespace pushbranch
