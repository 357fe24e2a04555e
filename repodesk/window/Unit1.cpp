#include "repodesk/window/Unit1.h"

#include "common/widgets/app_frame.h"
#include "common/widgets/captions.h"
#include "repodesk/engine/http/traffic_log.h"
#include "repodesk/window/prompts.h"
#include "repodesk/window/repo_table_model.h"
#include "ui_Unit1.h"

#include <QCloseEvent>
#include <QShortcut>
#include <utility>

namespace repodesk {

namespace {

const QString kMigrateTip =
    QStringLiteral("Copies every checked repository to the target chosen in the list beside it (a gitea or github "
                   "account; in the organisation chosen beside that, if any): gitea clones it from the source, github "
                   "imports it or is copied to with git. With "
                   "\"prefix\" checked each copy is named after the source's kind word first.");

} // namespace

TForm1::TForm1(const QStringList& arguments, const CredentialsFolders& folders, Prompts& prompts, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TForm1>()), prompts_(prompts), programFolder_(folders.besideProgram),
      settings_(folders.userConfig), run_(std::make_unique<OperationRun>())
{
    // Before the controls are made, so that each takes the form's font as it is made rather
    // than every one changing it afterwards.
    common::setFormFont(this, QStringLiteral("Tahoma"), 11);
    ui->setupUi(this);
    setUpOwnerSelectors();
    table_ = new RepoTableModel(ui->ListView1, this);
    listingFeed_ = new ListingFeed(
        common::guarded([this](const ListingPagesShown& pages) { showListingRows(pages); }),
        [this](const PageShown& page) { return rowsInSight(page); }, this);
    // The form's size is where the window starts; the layouts let it grow and shrink.
    resize(1062, 532);
    setUpTable();
    setUpFilter();
    // The form's proportions: 681 : 318 across, 241 : 185 down.
    ui->ContentSplitter->setStretchFactor(0, 681);
    ui->ContentSplitter->setStretchFactor(1, 318);
    ui->ContentSplitter->setSizes({681, 318});
    ui->MemoSplitter->setStretchFactor(0, 241);
    ui->MemoSplitter->setStretchFactor(1, 185);
    ui->MemoSplitter->setSizes({241, 185});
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
    // The user's own choice of a target fills the "on target" column.
    connect(ui->ComboBox2, &QComboBox::activated, this, guarded([this] { targetChosen(); }));
    connect(ui->ComboBox2, &QComboBox::editTextChanged, this,
            guarded([this, indexOfText](const QString& text) { ComboBox2Change(indexOfText(ui->ComboBox2, text)); }));
    connect(ui->List, &QPushButton::clicked, this, guarded(this, &TForm1::ListClick));
    connect(ui->Create, &QPushButton::clicked, this, guarded(this, &TForm1::CreateClick));
    connect(ui->Delete, &QPushButton::clicked, this, guarded(this, &TForm1::DeleteClick));
    connect(ui->Migrate, &QPushButton::clicked, this, guarded(this, &TForm1::MigrateClick));
    connect(ui->SelectAll, &QCheckBox::clicked, this, guarded(this, &TForm1::SelectAllClick));
    connect(ui->ListView1, &QTableView::clicked, this, guarded(this, &TForm1::ListView1Click));
    connect(ui->Cancel, &QPushButton::clicked, this, guarded(this, &TForm1::CancelClick));
    // Esc clears the filter box it is typed in, and cancels a run otherwise.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, guarded([this] {
                if (!clearFilter())
                    CancelClick();
            }));
    // The delete chord from the keyboard: D with Ctrl and the left Alt key held.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D), this), &QShortcut::activated, ui->Delete,
            &QPushButton::click);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            guarded(this, &TForm1::showHelp));
    connect(ui->CheckSelected, &QAction::triggered, this, guarded([this] { setSelectedChecked(true); }));
    connect(ui->UncheckSelected, &QAction::triggered, this, guarded([this] { setSelectedChecked(false); }));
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
    showMigrateTip();
    settings_.restore(this, ui->ListView1, splitters());
}

TForm1::~TForm1()
{
    run_.reset(); // its work uses the clients and hands results to this window
}

QList<QSplitter*> TForm1::splitters() const
{
    return {ui->ContentSplitter, ui->MemoSplitter};
}

void TForm1::closeEvent(QCloseEvent* event)
{
    settings_.save(this, ui->ListView1, splitters());
    QWidget::closeEvent(event);
}

void TForm1::startRun(std::function<void(RunContext&)> work)
{
    runSaid_.clear();
    for (QPushButton* button : {ui->List, ui->Delete, ui->Create, ui->Migrate})
        button->setEnabled(false);
    ui->RunProgress->setRange(0, 0);
    ui->RunStatus->clear();
    ui->Cancel->setEnabled(true);
    for (QWidget* part : std::initializer_list<QWidget*>{ui->RunProgress, ui->RunStatus, ui->Cancel})
        part->show();
    setCursor(Qt::BusyCursor);
    run_->start(std::move(work));
    showMigrateTip();
}

void TForm1::runEnded()
{
    for (QPushButton* button : {ui->List, ui->Delete, ui->Create})
        button->setEnabled(true);
    ui->Migrate->setEnabled(migrateEnabled_);
    for (QWidget* part : std::initializer_list<QWidget*>{ui->RunProgress, ui->Cancel})
        part->hide();
    // What the run had to say stays in the strip until the next run starts.
    ui->RunStatus->setText(runSaid_);
    ui->RunStatus->setVisible(!runSaid_.isEmpty());
    unsetCursor();
    showMigrateTip();
    emit runFinished();
    // What the target holds, for the rows the run has left (it waited for the run to end).
    if (std::exchange(onTargetDue_, false))
        checkOnTarget();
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

void TForm1::setMigrateEnabled(bool enabled, const QString& whyOff)
{
    migrateEnabled_ = enabled;
    migrateOff_ = enabled ? QString() : whyOff;
    ui->Migrate->setEnabled(enabled && !run_->isRunning());
    showMigrateTip();
}

void TForm1::showMigrateTip()
{
    // Rich text, so a long tip wraps; the reason may name a label, which is escaped.
    QString tip = QStringLiteral("<p>") + kMigrateTip.toHtmlEscaped() + QStringLiteral("</p>");
    if (run_->isRunning())
        tip += QStringLiteral("<p>Waits until the running operation has ended.</p>");
    else if (!migrateEnabled_)
        tip += QStringLiteral("<p>Off: %1. Choosing a gitea target turns it on, and so does listing a github or "
                              "gitlab account.</p>")
                   .arg(migrateOff_.toHtmlEscaped());
    ui->Migrate->setToolTip(tip);
}

} // namespace repodesk
