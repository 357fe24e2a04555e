#include "repodesk/window/Unit1.h"

#include "common/widgets/app_frame.h"
#include "common/widgets/captions.h"
#include "repodesk/engine/http/traffic_log.h"
#include "repodesk/window/prompts.h"
#include "repodesk/window/repo_table_model.h"
#include "ui_Unit1.h"

#include <QShortcut>

namespace repodesk {

TForm1::TForm1(const QStringList& arguments, const CredentialsFolders& folders, Prompts& prompts, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TForm1>()), prompts_(prompts), run_(std::make_unique<OperationRun>())
{
    ui->setupUi(this);
    table_ = new RepoTableModel(ui->ListView1, this);
    listingFeed_ =
        new ListingFeed(common::guarded([this](const ListingPagesShown& pages) { showListingRows(pages); }), this);
    common::setFormFont(this, QStringLiteral("Tahoma"), 11);
    // The form's size is where the window starts; the layouts let it grow and shrink.
    resize(1062, 532);
    ui->ListView1->setModel(table_);
    ui->ListView1->setColumnWidth(0, 60);
    ui->ListView1->setColumnWidth(1, 200);
    ui->ListView1->setColumnWidth(2, 250);
    ui->ListView1->setColumnWidth(3, 150);
    // Labels show addresses and texts from the services' answers: never as markup.
    for (QLabel* label : {ui->Label1, ui->Label2, ui->Label3, ui->Label4, ui->Label5})
        label->setTextFormat(Qt::PlainText);

    // A pick from the list, or typed text that may name an item exactly.
    auto indexOfText = [](QComboBox* box, const QString& text) {
        return box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    };
    // Handlers are guarded: an exception must not travel through Qt's frames.
    using common::guarded;
    connect(ui->ComboBox1, &QComboBox::activated, this, guarded(this, &TForm1::ComboBox1Change));
    connect(ui->ComboBox1, &QComboBox::editTextChanged, this,
            guarded([this, indexOfText](const QString& text) { ComboBox1Change(indexOfText(ui->ComboBox1, text)); }));
    connect(ui->ComboBox2, &QComboBox::activated, this, guarded(this, &TForm1::ComboBox2Change));
    connect(ui->ComboBox2, &QComboBox::editTextChanged, this,
            guarded([this, indexOfText](const QString& text) { ComboBox2Change(indexOfText(ui->ComboBox2, text)); }));
    connect(ui->List, &QPushButton::clicked, this, guarded(this, &TForm1::ListClick));
    connect(ui->Create, &QPushButton::clicked, this, guarded(this, &TForm1::CreateClick));
    connect(ui->Delete, &QPushButton::clicked, this, guarded(this, &TForm1::DeleteClick));
    connect(ui->Migrate, &QPushButton::clicked, this, guarded(this, &TForm1::MigrateClick));
    connect(ui->SelectAll, &QCheckBox::clicked, this, guarded(this, &TForm1::SelectAllClick));
    connect(ui->ListView1, &QTreeView::clicked, this, guarded(this, &TForm1::ListView1Click));
    connect(ui->Cancel, &QPushButton::clicked, this, guarded(this, &TForm1::CancelClick));
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            guarded(this, &TForm1::CancelClick));
    connect(run_.get(), &OperationRun::progressed, this, guarded(this, &TForm1::showProgress));
    connect(run_.get(), &OperationRun::finished, this, guarded(this, &TForm1::runEnded));

    // A text wider than its box shows its beginning, where labels and descriptions differ.
    for (QComboBox* box : {ui->ComboBox1, ui->ComboBox2})
        connect(box, &QComboBox::currentIndexChanged, box, [box] { box->lineEdit()->setCursorPosition(0); });

    ui->Memo1->clear();
    ui->Memo2->appendLine(QStringLiteral("Memo2"));
    startUp(arguments, folders);
    // A program without standard error (Windows) would never say it.
    if (const QString problem = trafficLogFileProblem(); !problem.isEmpty())
        ui->Memo1->appendLine(problem);
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->setCursorPosition(0);
}

TForm1::~TForm1()
{
    run_.reset(); // its work uses the clients and hands results to this window
}

void TForm1::startRun(std::function<void(RunContext&)> work)
{
    for (QPushButton* button : {ui->List, ui->Delete, ui->Create, ui->Migrate})
        button->setEnabled(false);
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
    ui->Migrate->setEnabled(migrateEnabled_);
    for (QWidget* part : std::initializer_list<QWidget*>{ui->RunProgress, ui->RunStatus, ui->Cancel})
        part->hide();
    unsetCursor();
    emit runFinished();
}

void TForm1::showProgress(int done, int total, const QString& text)
{
    if (total >= 0) {
        ui->RunProgress->setRange(0, total);
        ui->RunProgress->setValue(done);
    }
    ui->RunStatus->setText(text);
}

void TForm1::CancelClick()
{
    if (!run_->isRunning())
        return;
    run_->stop();
    ui->Cancel->setEnabled(false);
    ui->RunStatus->setText(QStringLiteral("cancelling after the request in flight"));
}

void TForm1::setMigrateEnabled(bool enabled)
{
    migrateEnabled_ = enabled;
    ui->Migrate->setEnabled(enabled && !run_->isRunning());
}

} // namespace repodesk
