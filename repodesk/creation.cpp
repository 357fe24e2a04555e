// Creating a repository on the current account.
#include "common/captions.h"
#include "repodesk/Unit1.h"
#include "repodesk/answer_text.h"
#include "repodesk/json_bounds.h"
#include "repodesk/kinds.h"
#include "repodesk/prompts.h"
#include "repodesk/request_bodies.h"
#include "repodesk/request_text.h"
#include "repodesk/transport_failure.h"
#include "ui_Unit1.h"

#include <QClipboard>
#include <QGuiApplication>
#include <nlohmann/json.hpp>
#include <optional>

namespace repodesk {

namespace {

const QString kJson = QStringLiteral("application/json");

// The result may be something other than an object, so callers test it with is_object or read it
// through textMember. body has to outlive the parse, because the string_view only points into it.
nlohmann::json parsed(const QByteArray& answer)
{
    const QByteArray body = validUtf8(answer);
    return parseAnswer(std::string_view(body.constData(), body.size()));
}

// Gives no value for a non-object, a missing member or one of another type. An answer with
// "html_url": null therefore counts as having no address, where get<std::string> would throw.
std::optional<QString> textMember(const nlohmann::json& object, const char* name)
{
    if (!object.is_object())
        return std::nullopt;
    const auto member = object.find(name);
    if (member == object.end() || !member->is_string())
        return std::nullopt;
    return QString::fromStdString(member->get<std::string>());
}

// A created repository whose answer lacks the address member still exists on the
// service; the user is told which member was missing and the clipboard is kept.
QString missingMemberLine(const QString& member)
{
    return QStringLiteral("the answer has no \"%1\"").arg(member);
}

// Replaces what the user had copied, so it is called only once an address has been found.
void putOnClipboard(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

// Walks links.clone[0].href of a bitbucket repository, logging each step to memo;
// a null text when a step is missing.
QString bitbucketCloneAddress(const nlohmann::json& repository, QPlainTextEdit* memo)
{
    const auto links = repository.find("links");
    if (links == repository.end() || !links->is_object()) {
        memo->appendPlainText(missingMemberLine(QStringLiteral("links")));
        return {};
    }
    memo->appendPlainText(QStringLiteral("links"));
    const auto clone = links->find("clone");
    if (clone == links->end() || !clone->is_array()) {
        memo->appendPlainText(missingMemberLine(QStringLiteral("clone")));
        return {};
    }
    memo->appendPlainText(QStringLiteral("clone"));
    memo->appendPlainText(QStringLiteral("array size is ") + QString::number(clone->size()));
    // Calling front() on an empty array is undefined, so the size is tested first. For {"links":
    // {"clone": [{"href": "A"}]}} the memo receives "links", "clone", "array size is 1" and then
    // the address.
    const auto href = clone->empty() ? std::nullopt : textMember(clone->front(), "href");
    if (!href) {
        memo->appendPlainText(missingMemberLine(QStringLiteral("clone[0].href")));
        return {};
    }
    memo->appendPlainText(shownLine(*href));
    // Returned as received; the caller applies shownLine before it is displayed or copied.
    return *href;
}

} // namespace

// Picks the service from the current account's label and sends one creation request to it. The
// create methods fill in the labels and the clipboard themselves and return whether the creation
// counts as done; the closing message depends on that result alone.
void TForm1::CreateClick()
{
    ui->Memo1->clear();
    common::setCaption(ui->Label1, QString::number(currentAccount_));
    // value() gives an empty text for an index outside the list, so a bad currentAccount_ does not
    // crash here.
    const QString kind = kindWord(accounts_.labels.value(currentAccount_), kRequestOrder);
    // Must be ruled out before the chain below, whose last branch sends every kind not named there
    // to bitbucket.
    if (kind == QLatin1String("unknown")) {
        common::setCaption(ui->Label2, QStringLiteral("unknown kind"));
        return;
    }
    common::setCaption(ui->Label2, kind);

    const QString url = accounts_.urls.value(currentAccount_);
    bool created = false;
    if (kind == QLatin1String("gitlab"))
        created = createGitlabRepo(url);
    else if (kind == QLatin1String("gitea"))
        created = createGiteaRepo(url);
    else if (kind == QLatin1String("github"))
        created = createGithubRepo(url, accounts_.pats.value(currentAccount_));
    else
        created = createBitbucketRepo(url);

    // The gitlab and bitbucket methods have by then shown a message of their own for a transport
    // failure, so this one comes second; for the other two the details are in Memo1.
    if (!created) {
        prompts_.message(this, QStringLiteral("repository creation failed"));
        return;
    }
    prompts_.showTimed(QStringLiteral("Status"), QStringLiteral("Repository Created"));
}

// Serves both the Create button and a migration, so the address and token come from the caller
// instead of the current account. A migration supplies only the description: the name and the
// private flag are still read from LabeledEdit1 and CheckBox1, which must be set before the call.
bool TForm1::createGithubRepo(const QString& base, const QString& token, GithubCreation* migration)
{
    HttpClient& http = idHttp1_;
    // The gitea and gitlab methods use the same client with their own token headers. Without
    // clearing, a token added for one service would also be sent to the next.
    http.clearCustomHeaders();
    http.addCustomHeader(QStringLiteral("Authorization: bearer ") + token);
    ui->Memo1->appendPlainText(base);

    const QString description = migration ? migration->description : ui->LabeledEdit2->text();
    const QString body = creationBody(ui->CheckBox1->isChecked(), description, ui->LabeledEdit1->text());
    common::setCaption(ui->Label1, shownLine(body));
    http.addCustomHeader(QStringLiteral("accept: application/json"));
    http.setContentType(kJson);

    // After a transport failure there is no answer: its status reads 0.
    HttpResponse answer;
    QString cutOff;
    try {
        answer = http.post(base + QStringLiteral("/user/repos"), body.toUtf8());
    } catch (const HttpTransportError& failure) {
        cutOff = transportFailureLine(failure);
        ui->Memo1->appendPlainText(cutOff);
    }
    common::setCaption(ui->Label5, QString::number(answer.status));

    // Only 201 counts as created. A transport failure leaves the status at 0 and takes this path
    // too.
    if (answer.status != 201) {
        common::setCaption(ui->Label3, QStringLiteral("1"));
        // cutOff is filled only when no answer came, so it decides between the transport failure
        // and the service's refusal.
        if (migration)
            migration->failure = cutOff.isEmpty() ? refusalOf(answer) : cutOff;
        return false;
    }
    common::setCaption(ui->Label3, QString::number(answer.status));
    ui->Memo1->appendPlainText(shownText(answerText(answer.body)));
    const nlohmann::json repository = parsed(answer.body);
    // The address of the web page is for the user, while the migration gets "clone_url" below. The
    // repository exists after a 201, so a missing address is logged and the method still returns
    // true.
    if (const auto address = textMember(repository, "html_url")) {
        common::setCaption(ui->Label1, shownLine(*address));
        // Read back from the label, so the clipboard holds the text the user sees.
        putOnClipboard(ui->Label1->text());
    } else {
        ui->Memo1->appendPlainText(missingMemberLine(QStringLiteral("html_url")));
    }
    if (migration)
        migration->cloneAddress = textMember(repository, "clone_url").value_or(QString());
    common::setCaption(ui->Label3, QStringLiteral("repository created"));
    return true;
}

// Works on the current account. Success is a 201 even when the answer lacks "clone_url".
bool TForm1::createGiteaRepo(const QString& base)
{
    const QString body = creationBody(ui->CheckBox1->isChecked(), ui->LabeledEdit2->text(), ui->LabeledEdit1->text());
    HttpClient& http = idHttp1_;
    http.clearCustomHeaders();
    // The token goes in a header, never in the address, where server logs and proxies keep it.
    http.addCustomHeader(QStringLiteral("Authorization: token ") + accounts_.pats.value(currentAccount_));
    http.setContentType(kJson);
    http.setAccept(QStringLiteral("application/vnd.hmrc.1.0+json"));

    HttpResponse answer;
    try {
        answer = http.post(base + QStringLiteral("/user/repos"), body.toUtf8());
    } catch (const HttpTransportError& failure) {
        ui->Memo1->appendPlainText(transportFailureLine(failure));
        return false;
    }
    // A refusal leaves Label3 and Label5 as they were; the status is shown only after success.
    if (answer.status != 201)
        return false;

    common::setCaption(ui->Label5, QString::number(answer.status));
    common::setCaption(ui->Label3, QString::number(answer.status));
    ui->Memo1->appendPlainText(shownText(answerText(answer.body)));
    if (const auto address = textMember(parsed(answer.body), "clone_url")) {
        common::setCaption(ui->Label1, shownLine(*address));
        putOnClipboard(ui->Label1->text());
    } else {
        ui->Memo1->appendPlainText(missingMemberLine(QStringLiteral("clone_url")));
    }
    common::setCaption(ui->Label3, QStringLiteral("repository created"));
    return true;
}

// Sends the token in gitlab's own PRIVATE-TOKEN header. Unlike the github and gitea methods it
// reports a transport failure in a message box and puts the new address in Label2.
bool TForm1::createGitlabRepo(const QString& base)
{
    const QString body = creationBody(ui->CheckBox1->isChecked(), ui->LabeledEdit2->text(), ui->LabeledEdit1->text());
    HttpClient& http = idHttp1_;
    http.clearCustomHeaders();
    http.addCustomHeader(QStringLiteral("PRIVATE-TOKEN: ") + accounts_.pats.value(currentAccount_));
    http.setAccept(kJson);
    http.setContentType(kJson);

    const QString address = base + QStringLiteral("/projects");
    ui->Memo1->appendPlainText(address);
    HttpResponse answer;
    try {
        answer = http.post(address, body.toUtf8());
    } catch (const HttpTransportError& failure) {
        prompts_.message(this, transportFailureClass(failure));
        return false;
    }
    // Set before the test, so the code of a refusal stays visible.
    common::setCaption(ui->Label3, QString::number(answer.status));
    if (answer.status != 201)
        return false;

    ui->Memo1->appendPlainText(shownText(answerText(answer.body)));
    const nlohmann::json project = parsed(answer.body);
    if (!project.is_object()) {
        ui->Memo1->appendPlainText(QStringLiteral("Failed"));
        return false;
    }
    // This address is the new repository's and hides the request address of the same name inside
    // the if and its else.
    if (const auto address = textMember(project, "http_url_to_repo")) {
        common::setCaption(ui->Label2, shownLine(*address));
        putOnClipboard(ui->Label2->text());
    } else {
        ui->Memo1->appendPlainText(missingMemberLine(QStringLiteral("http_url_to_repo")));
    }
    common::setCaption(ui->Label3, QStringLiteral("repository created"));
    return true;
}

// The account's id supplies two parts: the workspace goes into the address, the user into the
// login with the account's token as password. The repository name travels in the address alone,
// since the body gets just the private flag and the description. "My Repo" is lowered to "my repo"
// and encoded as "my%20repo".
bool TForm1::createBitbucketRepo(const QString& base)
{
    const BitbucketId owner = splitBitbucketId(accounts_.ids.value(currentAccount_));
    // The name is the last segment of the address: encoded, so it cannot change the path.
    const QString address = base + QLatin1Char('/') + owner.workspace + QLatin1Char('/') +
                            percentEncodedSegment(ui->LabeledEdit1->text().toLower());
    const QString body = bitbucketCreationBody(ui->CheckBox1->isChecked(), ui->LabeledEdit2->text());
    common::setCaption(ui->Label2, shownLine(body));

    // The second client is used here, with a user name and password in place of a token header.
    HttpClient& http = idHttp2_;
    http.setUsername(owner.user);
    http.setPassword(accounts_.pats.value(currentAccount_));
    http.setAccept(kJson);
    http.setContentType(kJson);

    ui->Memo1->appendPlainText(address);
    HttpResponse answer;
    try {
        answer = http.post(address, body.toUtf8());
    } catch (const HttpTransportError& failure) {
        prompts_.message(this, transportFailureClass(failure));
        return false;
    }
    // This service's success status is 200, where the other three methods expect 201.
    if (answer.status != 200)
        return false;

    common::setCaption(ui->Label3, QString::number(answer.status));
    const nlohmann::json repository = parsed(answer.body);
    if (!repository.is_object()) {
        ui->Memo1->appendPlainText(QStringLiteral("Failed"));
        return false;
    }
    const QString href = bitbucketCloneAddress(repository, ui->Memo1);
    // A null text means a step of the walk was missing. The label and clipboard then keep their
    // contents, and the creation still counts as done.
    if (!href.isNull()) {
        common::setCaption(ui->Label1, shownLine(href));
        putOnClipboard(ui->Label1->text());
    }
    common::setCaption(ui->Label3, QStringLiteral("repository created"));
    return true;
}

} // namespace repodesk
