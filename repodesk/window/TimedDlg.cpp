#include "repodesk/window/TimedDlg.h"

#include "common/widgets/captions.h"
#include "ui_TimedDlg.h"

#include <QStyle>

namespace repodesk {

TTimedDialog::TTimedDialog(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), ui(new Ui::TTimedDialog)
{
    ui->setupUi(this);
    common::setFormFont(this, QStringLiteral("Tahoma"), 11);
    setFixedSize(494, 173);
    ui->BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    // A precise timer: the coarse kind may fire up to 5 % early.
    Timer1.setTimerType(Qt::PreciseTimer);
    Timer1.setInterval(3000);
    connect(&Timer1, &QTimer::timeout, this, &TTimedDialog::Timer1Timer);
}

TTimedDialog::~TTimedDialog()
{
    delete ui;
}

void TTimedDialog::ShowTimed(const QString& caption, const QString& text)
{
    setWindowTitle(caption);
    ui->Memo1->setPlainText(text);
    if (QWidget* over = parentWidget()) {
        QRect frame = geometry();
        frame.moveCenter(over->geometry().center());
        move(frame.topLeft());
    }
    Timer1.start();
    exec();
    // Stopped after every showing, so an early close leaves no tick to cut the next one short.
    Timer1.stop();
}

void TTimedDialog::Timer1Timer()
{
    reject();
}

} // namespace repodesk
