/*
 * Sets up the main window and carries its operations through run_, one at a time. The constructor
 * connects the controls and then calls startUp. startRun locks the operation buttons, shows the
 * progress row and hands the work over; showProgress updates that row, and runEnded hides it,
 * unlocks the buttons and emits runFinished. migrateEnabled_ remembers the state Migrate returns
 * to after a run.
 */
#include "repodesk/Unit1.h"

#include "common/captions.h"
#include "repodesk/prompts.h"
#include "ui_Unit1.h"

#include <QShortcut>

namespace repodesk {

TForm1::TForm1(const QStringList& arguments, const QString& programDir, Prompts& prompts, QWidget* parent)
    : QWidget(parent), ui(new Ui::TForm1), prompts_(prompts), run_(std::make_unique<OperationRun>())
{
    ui->setupUi(this);
    common::setFormFont(this, QStringLiteral("Tahoma"), 11);
    setFixedSize(1062, 532);
    // Set before the signals are connected, so this text does not reach ComboBox2Change.
    ui->ComboBox2->setEditText(QStringLiteral("ComboBox2"));
    ui->ListView1->setColumnWidth(0, 60);
    ui->ListView1->setColumnWidth(1, 200);
    ui->ListView1->setColumnWidth(2, 250);
    ui->ListView1->setColumnWidth(3, 150);
    // Labels show addresses and texts from the services' answers: never as markup.
    for (QLabel* label : {ui->Label1, ui->Label2, ui->Label3, ui->Label4, ui->Label5})
        label->setTextFormat(Qt::PlainText);

    // A pick from the list, or typed text that may name an item exactly.
    auto indexOfText = [](QComboBox* box, const QString& text) {
        // Gives -1 when no item matches, so the change handlers receive -1 while a name is only
        // partly typed.
        return box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    };
    connect(ui->ComboBox1, &QComboBox::activated, this, &TForm1::ComboBox1Change);
    // Picking another item can change the edit text too, so one pick may call the handler twice;
    // it has to bear that.
    connect(ui->ComboBox1, &QComboBox::editTextChanged, this,
            [this, indexOfText](const QString& text) { ComboBox1Change(indexOfText(ui->ComboBox1, text)); });
    connect(ui->ComboBox2, &QComboBox::activated, this, &TForm1::ComboBox2Change);
    connect(ui->ComboBox2, &QComboBox::editTextChanged, this,
            [this, indexOfText](const QString& text) { ComboBox2Change(indexOfText(ui->ComboBox2, text)); });
    connect(ui->List, &QPushButton::clicked, this, &TForm1::ListClick);
    connect(ui->Create, &QPushButton::clicked, this, &TForm1::CreateClick);
    connect(ui->Delete, &QPushButton::clicked, this, &TForm1::DeleteClick);
    connect(ui->Migrate, &QPushButton::clicked, this, &TForm1::MigrateClick);
    connect(ui->SelectAll, &QCheckBox::clicked, this, &TForm1::SelectAllClick);
    connect(ui->ListView1, &QTreeWidget::itemClicked, this, &TForm1::ListView1Click);
    connect(ui->Cancel, &QPushButton::clicked, this, &TForm1::CancelClick);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &TForm1::CancelClick);
    connect(run_.get(), &OperationRun::progressed, this, &TForm1::showProgress);
    connect(run_.get(), &OperationRun::finished, this, &TForm1::runEnded);

    ui->Memo1->clear();
    ui->Memo2->appendLine(QStringLiteral("Memo2"));
    // Comes last, when the controls and connections it may use are in place.
    startUp(arguments, programDir);
}

TForm1::~TForm1()
{
    run_.reset(); // its work uses the clients and hands results to this window
    delete ui;
}

void TForm1::startRun(std::function<void(RunContext&)> work)
{
    for (QPushButton* button : {ui->List, ui->Delete, ui->Create, ui->Migrate})
        button->setEnabled(false);
    // A range of 0 to 0 makes the bar a busy indicator until showProgress brings a total.
    ui->RunProgress->setRange(0, 0);
    ui->RunStatus->clear();
    ui->Cancel->setEnabled(true);
    for (QWidget* part : std::initializer_list<QWidget*>{ui->RunProgress, ui->RunStatus, ui->Cancel})
        part->show();
    setCursor(Qt::BusyCursor);
    run_->start(std::move(work));
}

void TForm1::runEnded()
{
    for (QPushButton* button : {ui->List, ui->Delete, ui->Create})
        button->setEnabled(true);
    // Migrate is not simply enabled: a change made through setMigrateEnabled during the run takes
    // effect here.
    ui->Migrate->setEnabled(migrateEnabled_);
    for (QWidget* part : std::initializer_list<QWidget*>{ui->RunProgress, ui->RunStatus, ui->Cancel})
        part->hide();
    unsetCursor();
    emit runFinished();
}

void TForm1::showProgress(int done, int total, const QString& text)
{
    // A negative total leaves the bar alone and changes only the text; 3 of 10 gives the range 0
    // to 10 at value 3.
    if (total >= 0) {
        ui->RunProgress->setRange(0, total);
        ui->RunProgress->setValue(done);
    }
    ui->RunStatus->setText(text);
}

void TForm1::CancelClick()
{
    // Escape arrives here even when nothing runs.
    if (!run_->isRunning())
        return;
    run_->stop();
    // stop() is only a request; the row stays visible until runEnded.
    ui->Cancel->setEnabled(false);
    ui->RunStatus->setText(QStringLiteral("cancelling after the request in flight"));
}

void TForm1::setMigrateEnabled(bool enabled)
{
    migrateEnabled_ = enabled;
    ui->Migrate->setEnabled(enabled && !run_->isRunning());
}

} // namespace repodesk
