#include "repodesk/window/Unit2.h"

#include "common/widgets/captions.h"
#include "ui_Unit2.h"

#include <QLineEdit>

namespace repodesk {

TForm2::TForm2(QWidget* parent) : QDialog(parent), ui(new Ui::TForm2)
{
    ui->setupUi(this);
    common::setFormFont(this, QStringLiteral("Tahoma"), 19);
    setFixedSize(281, 107);

    // The label sits left of the entry, 20 pixels away, centred on its height.
    constexpr int spacing = 20;
    QLabel* label = ui->LabeledEdit1Label;
    label->adjustSize();
    const QRect entry = ui->LabeledEdit1->geometry();
    label->move(entry.left() - spacing - label->width(), entry.top() + (entry.height() - label->height()) / 2);
    label->setBuddy(ui->LabeledEdit1);

    connect(ui->LabeledEdit1, &QLineEdit::returnPressed, this, &QDialog::accept);
}

TForm2::~TForm2()
{
    delete ui;
}

QString TForm2::key() const
{
    return ui->LabeledEdit1->text();
}

} // namespace repodesk
