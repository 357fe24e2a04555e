#pragma once
// The push tool's window. Everything happens while it is built: git lists the local branches,
// the last line of the listing names the branch, and git pushes it to origin with -u.
// Label2: the branch text pushed; Label1: the push's exit code; Memo1: the listing followed by
// the push's output.
#include <QStringList>
#include <QWidget>
#include <memory>

class QLabel;
class QPlainTextEdit;

namespace pushbranch
{

namespace Ui
{
class TForm1;
}

class TForm1 : public QWidget
{
    Q_OBJECT
  public:
    // arguments: the command line after the program name; the first names a path whose
    // directory part becomes the working directory. Throws gitrun::PathError when it is rejected.
    explicit TForm1(const QStringList& arguments, QWidget* parent = nullptr);
    ~TForm1() override;

    QLabel* Label2;
    QLabel* Label1;
    QPlainTextEdit* Memo1;

  private:
    std::unique_ptr<Ui::TForm1> ui;
};

// The lines of an output, split at each line feed: a final line feed adds no empty line after it,
// an empty output gives none. Each line is decoded with the ANSI code page up to its first zero byte.
QStringList outputLines(const std::string& output);

// The branch text taken from the listing's last line: all but its first character, so the
// current branch's line "* main" gives " main". No line, or an empty one, gives an empty text.
QString branchText(const QStringList& listing);

} // namespace pushbranch
