// Creating a repository on the current account: the window's side.
#include "common/widgets/captions.h"
#include "repodesk/engine/accounts/kinds.h"
#include "repodesk/engine/http/answer_text.h"
#include "repodesk/engine/run/creation_run.h"
#include "repodesk/window/Unit1.h"
#include "repodesk/window/prompts.h"
#include "ui_Unit1.h"

#include <QClipboard>
#include <QGuiApplication>

namespace repodesk {

namespace {

// A created repository whose answer lacks the address member still exists on the
// service; the user is told which member was missing and the clipboard is kept.
QString missingMemberLine(const QString& member)
{
    return QStringLiteral("the answer has no \"%1\"").arg(member);
}

// Puts the address through shownLine before it reaches the label. The clipboard is then filled
// from the label's own text, so what the user pastes is what the window shows.
void showAddress(QLabel* label, const QString& address)
{
    common::setCaption(label, shownLine(address));
    QGuiApplication::clipboard()->setText(label->text());
}

} // namespace

// Runs in three steps: the window's thread reads the account and the input, the run's thread sends
// the request, and toWindow brings the result back to be shown. Widgets belong to the window's
// thread, so the work in between must not touch them directly.
void TForm1::CreateClick()
{
    if (run_->isRunning())
        return;
    ui->Memo1->clear();
    common::setCaption(ui->Label1, QString::number(currentAccount_));
    const Account account = chosenAccount(currentAccount_);
    // Must come before startRun: makeService gives a null pointer for an unknown kind, and the
    // work dereferences its result without a test.
    if (account.kind == HostKind::unknown) {
        common::setCaption(ui->Label2, QStringLiteral("unknown kind"));
        return;
    }
    common::setCaption(ui->Label2, kindName(account.kind));

    // The boxes are read here and captured by value, so edits made while the run goes do not
    // change the request.
    const NewRepository repository{ui->LabeledEdit1->text(), ui->LabeledEdit2->text(), ui->CheckBox1->isChecked()};
    startRun([this, account, repository](RunContext& run) {
        const std::optional<CreationResult> made = createOn(*makeService(account, clients_), run, repository);
        // An empty optional means the run was cancelled before a creation result existed. That
        // gets a log line but no failure message.
        if (!made) {
            run.toWindow([this, name = repository.name] {
                ui->Memo1->appendLine(QStringLiteral("not created, cancelled: ") + shownLine(name));
            });
            return;
        }
        // The result is copied into the closure because made is local to the work.
        run.toWindow([this, account, result = *made] {
            if (!showCreation(account.kind, account.url, result)) {
                prompts_.message(this, QStringLiteral("repository creation failed"));
                return;
            }
            prompts_.showTimed(QStringLiteral("Status"), QStringLiteral("Repository Created"));
        });
    });
}

// A missing address does not make this false: the log names the missing member, and the creation
// still counts as confirmed.
bool TForm1::showCreation(HostKind kind, const QString& base, const CreationResult& result)
{
    common::OutputView* log = ui->Memo1;
    const Outcome& outcome = result.outcome;
    const QString status = QString::number(outcome.status());
    auto showAnswer = [&] { log->appendLine(shownText(answerText(outcome.answer.body))); };
    // Every refusal says the service's status and reason, whatever the kind's labels show.
    auto failed = [&] {
        // Without an answer there is no status or reason to give; the branches write failureLine
        // themselves.
        if (outcome.answered())
            log->appendLine(creationFailure(result));
        return false;
    };
    auto showNewAddress = [&](QLabel* label) {
        // Null, not merely empty, marks an address the answer lacked.
        if (result.newAddress.isNull())
            log->appendLine(missingMemberLine(result.addressMember));
        else
            showAddress(label, result.newAddress);
    };

    switch (kind) {
    case HostKind::github:
        log->appendLine(base);
        common::setCaption(ui->Label1, shownLine(result.body));
        if (!outcome.answered())
            log->appendLine(outcome.failureLine);
        // After a transport failure there is no answer: its status reads 0.
        common::setCaption(ui->Label5, status);
        // A refusal with status 422, for example, leaves 422 in Label5 and 1 in Label3, and
        // creationFailure's line in the log.
        if (!result.created) {
            common::setCaption(ui->Label3, QStringLiteral("1"));
            return failed();
        }
        common::setCaption(ui->Label3, status);
        showAnswer();
        showNewAddress(ui->Label1);
        break;
    case HostKind::gitea:
        if (!outcome.answered())
            log->appendLine(outcome.failureLine);
        if (!result.created)
            return failed();
        common::setCaption(ui->Label5, status);
        common::setCaption(ui->Label3, status);
        showAnswer();
        showNewAddress(ui->Label1);
        break;
    case HostKind::gitlab:
        log->appendLine(result.address);
        if (!outcome.answered()) {
            // The box holds the class name alone; the log keeps what failed.
            log->appendLine(outcome.failureLine);
            prompts_.message(this, outcome.failureClass);
            return false;
        }
        // Set before the status is tested, so a refusal's status shows here too; the bitbucket
        // branch sets it only after its test.
        common::setCaption(ui->Label3, status);
        if (outcome.status() != 201)
            return failed();
        showAnswer();
        // Even with status 201, an answer that is not an object is reported as a failure.
        if (!result.answerIsObject) {
            log->appendLine(QStringLiteral("Failed"));
            return failed();
        }
        showNewAddress(ui->Label2);
        break;
    case HostKind::bitbucket:
        common::setCaption(ui->Label2, shownLine(result.body));
        log->appendLine(result.address);
        if (!outcome.answered()) {
            log->appendLine(outcome.failureLine);
            prompts_.message(this, outcome.failureClass);
            return false;
        }
        if (outcome.status() != 200)
            return failed();
        common::setCaption(ui->Label3, status);
        if (!result.answerIsObject) {
            log->appendLine(QStringLiteral("Failed"));
            return failed();
        }
        // Each step of links.clone[0].href as far as the answer goes.
        if (result.addressMember != QLatin1String("links")) {
            // addressMember names the member that was missing. With two clone links and an
            // address, the log gets "links", "clone", "array size is 2" and the address; a
            // negative cloneLinks ends it after "links".
            log->appendLine(QStringLiteral("links"));
            if (result.cloneLinks >= 0) {
                log->appendLine(QStringLiteral("clone"));
                log->appendLine(QStringLiteral("array size is ") + QString::number(result.cloneLinks));
                if (!result.newAddress.isNull())
                    log->appendLine(shownLine(result.newAddress));
            }
        }
        showNewAddress(ui->Label1);
        break;
    case HostKind::unknown:
        return false;
    }
    // Reached only through a branch's break, and replaces the status that branch put in Label3.
    common::setCaption(ui->Label3, QStringLiteral("repository created"));
    return true;
}

} // namespace repodesk
