#pragma once
// The git command window. Edit1: the arguments for git (Enter runs them); Label2: the exit
// code of the last run; Label1: the working directory; Memo1: the output of the last run.
#include <QStringList>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace gitterm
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

    // One run of git with the text of Edit1.
    void DoItClick();

    QLineEdit* Edit1;
    QLabel* Label2;
    QLabel* Label1;
    QPlainTextEdit* Memo1;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormShow();
    // Returns true when the key was Enter and has been used up by a run.
    bool Edit1KeyPress(int key);

    std::unique_ptr<Ui::TForm1> ui;
};

} // namespace gitterm
