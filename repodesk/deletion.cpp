// Deleting the checked repositories of the current account.
#include "common/captions.h"
#include "repodesk/Unit1.h"
#include "repodesk/answer_text.h"
#include "repodesk/key_chord.h"
#include "repodesk/kinds.h"
#include "repodesk/prompts.h"
#include "repodesk/request_text.h"
#include "repodesk/transport_failure.h"
#include "ui_Unit1.h"

#include <deque>

namespace repodesk {

void TForm1::DeleteClick()
{
    // There is no confirmation dialog: holding Ctrl and the left Alt key is the confirmation.
    const bool held = deleteChordHeld_ ? deleteChordHeld_() : deleteChordHeld();
    if (!held)
        return;

    if (!rowsBelongToCurrentAccount())
        return;

    struct Queued {
        QString name;
        QString path;
    };
    std::deque<Queued> queue;
    for (const RepoRecord& row : checkedRecords()) {
        queue.push_back({row.name, row.path});
        ui->Memo2->appendPlainText(QStringLiteral("path : ") + shownLine(row.name) + QStringLiteral("pushed"));
    }
    const int queued = static_cast<int>(queue.size());
    int deleted = 0;
    while (!queue.empty()) {
        const Queued next = queue.front();
        QString refusal;
        if (deleteRepository(next.name, next.path, &refusal))
            ++deleted;
        else if (!refusal.isEmpty())
            ui->Memo2->appendPlainText(QStringLiteral("delete refused for ") + shownLine(next.name) +
                                       QStringLiteral(": ") + refusal);
        ui->Memo2->appendPlainText(QStringLiteral("delete cycle finished for ") + shownLine(next.name));
        queue.pop_front();
    }
    // The listing that follows replaces Memo1, where a refusal's answer stood.
    ui->Memo2->appendPlainText(QStringLiteral("deleted %1 of %2").arg(deleted).arg(queued));
    ListClick();
}

bool TForm1::deleteRepository(const QString& name, const QString& path, QString* refusal)
{
    const QString label = accounts_.labels.value(currentAccount_);
    const QString url = accounts_.urls.value(currentAccount_);
    const QString id = accounts_.ids.value(currentAccount_);
    const QString pat = accounts_.pats.value(currentAccount_);
    const QString kind = kindWord(label, kRequestOrder);
    if (kind == QLatin1String("unknown")) {
        common::setCaption(ui->Label2, QStringLiteral("unknown kind"));
        return false;
    }

    // Names are one path segment each: a "/" or "?" in a name cannot reach another address.
    QString address;
    QString authorization;
    if (kind == QLatin1String("gitlab")) {
        // gitlab finds a project by its path, which may differ from its display name.
        const QString project = path.isEmpty() ? name : path;
        address = url + QStringLiteral("/projects/") + id + QStringLiteral("%2f") + percentEncodedSegment(project);
        authorization = QStringLiteral("PRIVATE-TOKEN: ") + pat;
    } else if (kind == QLatin1String("gitea")) {
        address = url + QStringLiteral("/repos/") + id + QLatin1Char('/') + percentEncodedSegment(name);
        authorization = QStringLiteral("Authorization: token ") + pat;
    } else if (kind == QLatin1String("github")) {
        address = url + QStringLiteral("/repos/") + id + QLatin1Char('/') + percentEncodedSegment(name);
        authorization = QStringLiteral("Authorization: bearer ") + pat;
        idHttp1_.setUserAgent(id);
    } else {
        address =
            url + QLatin1Char('/') + splitBitbucketId(id).workspace + QLatin1Char('/') + percentEncodedSegment(name);
    }
    common::setCaption(ui->Label2, address);

    idHttp1_.clearCustomHeaders();
    idHttp1_.addCustomHeader(QStringLiteral("Content-Type: application/json"));
    HttpClient* client = &idHttp1_;
    if (kind == QLatin1String("bitbucket")) {
        client = &idHttp2_;
        client->setBasicAuthentication(true);
        client->setUsername(splitBitbucketId(id).user);
        client->setPassword(pat);
    } else {
        idHttp1_.addCustomHeader(authorization);
    }

    HttpResponse answer;
    try {
        answer = client->del(address);
    } catch (const HttpTransportError& failure) {
        prompts_.message(this, transportFailureClass(failure));
        return false;
    }
    ui->Memo1->setPlainText(shownText(answerText(answer.body)));
    const bool deleted = answer.status >= 200 && answer.status < 300;
    if (!deleted && refusal)
        *refusal = refusalOf(answer);
    return deleted;
}

} // namespace repodesk
