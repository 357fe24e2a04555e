#pragma once
// The key prompt. LabeledEdit1 takes the key (shown as asterisks); the window has no
// buttons: closing it, or pressing Enter in the entry, ends the prompt.
#include <QDialog>

namespace repodesk {

namespace Ui {
class TForm2;
}

class TForm2 : public QDialog {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    // The entry's text: the key.
    QString key() const;

private:
    Ui::TForm2* ui;
};

} // namespace repodesk
