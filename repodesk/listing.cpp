// Listing the repositories of the current account.
#include "common/captions.h"
#include "repodesk/Unit1.h"
#include "repodesk/answer_text.h"
#include "repodesk/kinds.h"
#include "repodesk/listing_pages.h"
#include "repodesk/repo_table.h"
#include "repodesk/request_text.h"
#include "ui_Unit1.h"

#include <QSet>

namespace repodesk {

namespace {

// One asterisk per character: the field shows how long the secret is, not what it holds.
QString asterisks(const QString& secret)
{
    return QString(secret.size(), QLatin1Char('*'));
}

// Far beyond any real account: 2,000 pages are 60,000 repositories at github's 30 a page.
constexpr int kPageCeiling = 2000;
// Two wordings: "at" names a page that was itself refused, "after" names the last page joined
// before the paging stopped.
const QString kCutAt = QStringLiteral("listing cut at page %1: ");
const QString kCutAfter = QStringLiteral("listing cut after page %1: ");

// Gitea pages are addressed by number, so page 3 is url + "/user/repos?page=3&limit=50".
QString giteaPage(const QString& url, int page)
{
    return url + QStringLiteral("/user/repos?page=") + QString::number(page) + QStringLiteral("&limit=50");
}

}  // namespace

// The id and pat fields are filled only once the listing returns. A transport failure raised by a
// page request passes through here and leaves both fields as they were.
void TForm1::ListClick()
{
    const int account = currentAccount_;
    if (account < 0 || account >= accounts_.size())
        return;
    listRepositories(accounts_.labels[account], accounts_.urls[account], accounts_.pats[account]);
    ui->id->setText(accounts_.ids[account]);
    ui->pat->setText(asterisks(accounts_.pats[account]));
}

// Fetches and joins all pages first, then rebuilds the memo and the table from the joined value. A
// transport failure while paging therefore leaves the old rows and listedAccount_ in place, but
// listingText_ is already empty by then.
void TForm1::listRepositories(const QString& label, const QString& url, const QString& pat)
{
    // The label's word chooses the address, the credentials and the client. An unknown one returns
    // before any request, with the memo and the table untouched.
    const QString kind = kindWord(label, kRequestOrder);
    if (kind == QLatin1String("unknown")) {
        common::setCaption(ui->Label2, QStringLiteral("unknown kind"));
        common::setCaption(ui->Label1, QString());
        return;
    }
    const QString id = accounts_.ids.value(currentAccount_);
    const bool bitbucket = kind == QLatin1String("bitbucket");
    const bool gitea = kind == QLatin1String("gitea");
    HttpClient& client = bitbucket ? idHttp2_ : idHttp1_;

    QString address;
    QString authorisation;
    if (kind == QLatin1String("gitlab")) {
        address = url + QStringLiteral("/users/") + id + QStringLiteral("/projects?per_page=100&page=1");
        authorisation = QStringLiteral("PRIVATE-TOKEN: ") + pat;
        ui->Migrate->setEnabled(true);
    } else if (gitea) {
        address = url + QStringLiteral("/user/repos");
        authorisation = QStringLiteral("Authorization: token ") + pat;
    } else if (kind == QLatin1String("github")) {
        address = url + QStringLiteral("/user/repos");
        authorisation = QStringLiteral("Authorization: bearer ") + pat;
        ui->Migrate->setEnabled(true);
    } else {
        // Bitbucket takes its credentials as user and password on idHttp2_, not as a header line,
        // so authorisation stays empty in this branch.
        const BitbucketId account = splitBitbucketId(id);
        address = url + QStringLiteral("/") + account.workspace + QStringLiteral("/?pagelen=100");
        idHttp2_.setUsername(account.user);
        idHttp2_.setPassword(pat);
        ui->Migrate->setEnabled(false);
    }
    common::setCaption(ui->Label2, kind);
    common::setCaption(ui->Label5, kind);
    common::setCaption(ui->Label1, address);
    if (!bitbucket) {
        // The client keeps custom headers between calls. Without the clearing, the token line of
        // the account listed before would be sent along with the new one.
        idHttp1_.clearCustomHeaders();
        idHttp1_.addCustomHeader(authorisation);
    }

    // The previous answer goes before the pages arrive, so a large one is not held twice.
    listingText_ = JsonText();

    // Every page up to the last; the services cut a listing into pages. A hostile or
    // broken server must not keep the window busy for ever: the paging also ends where
    // it would loop, and at a ceiling. cut says why the paging ended early.
    ListingPages pages;
    QSet<QString> fetched;
    QString cut;
    // For gitea the first request already carries page and limit; address stays the plain form,
    // used for the caption and for the origin comparison below.
    QString pageAddress = gitea ? giteaPage(url, 1) : address;
    for (int page = 1; !pageAddress.isEmpty(); ++page) {
        fetched.insert(pageAddress);
        const HttpResponse answer = client.get(pageAddress);
        // The body is joined before the status is looked at, so a first answer that is a redirect
        // or an error still becomes the text from which recognizeKind works.
        const bool added = pages.add(answer.body);
        if (answer.status >= 300 && answer.status < 400) {
            cut = kCutAt.arg(page) + QStringLiteral("redirected to another address, not followed");
            break;
        }
        // A refused first page leaves cut empty, as an account without repositories ends here too.
        // From page 2 on the paging was led here by a next link, so the memo gets a reason.
        if (!added) {
            if (page > 1)
                cut = kCutAt.arg(page) + (pages.onlyRepeats() ? QStringLiteral("it repeats repositories already listed")
                                                              : QStringLiteral("its answer holds no repositories"));
            break;
        }
        const QByteArray link = answer.header("Link");
        QString next;
        // For gitea the Link header only tells that another page exists; its address is built from
        // the page number. After page 1 that gives page=2 with the same limit of 50.
        if (gitea)
            next = link.contains("rel=\"next\"") ? giteaPage(url, page + 1) : QString();
        else
            next = bitbucket ? pages.bitbucketNext() : nextLink(link, pageAddress);
        if (next.isEmpty())
            break;
        // The next request would carry this account's token or password, so an address of another
        // origin ends the paging. The ceiling is tested after the join: page 2000 is still part of
        // the listing, and only page 2001 is left out.
        if (!sameOrigin(next, address))
            cut = kCutAfter.arg(page) + QStringLiteral("the next page is on another address");
        else if (fetched.contains(next))
            cut = kCutAfter.arg(page) + QStringLiteral("the next page is one already fetched");
        else if (page == kPageCeiling)
            cut = kCutAfter.arg(page) + QStringLiteral("the service announces still more pages");
        // A set cut empties the address, which ends the loop through its condition.
        pageAddress = cut.isEmpty() ? next : QString();
    }
    // The value is discarded when the first page did not parse. An empty JsonText then makes every
    // Find fail, so the table ends up without rows.
    nlohmann::json joined = pages.take();
    listingText_ = joined.is_discarded() ? JsonText() : JsonText(std::move(joined));
    // The kind is taken from the answer, not from the label, and must be set before the first
    // readRepository call, which picks its field names by it.
    responseKind_ = recognizeKind(listingText_);

    DisplayBatch::Scope display(displayBatch_, ui->Memo1);
    displayBatch_.replaceAll(QString());
    idHttp1_.disconnect();
    RepoTable(ui->ListView1).clear();
    listedAccount_ = currentAccount_;
    int i = 0;
    // Ends at the first element that returns false. That is normally the one past the end, but an
    // element lacking a required field also stops the listing, and its partly filled row stays.
    while (readRepository(i))
        ++i;
    // Added after the rows because isBitbucketRepoEmpty replaces the memo's text while they are
    // being read.
    if (!cut.isEmpty()) {
        displayBatch_.startParagraph();
        displayBatch_.addLine(cut);
    }
}

// Shows element i as memo lines and one table row, numbered from 1. The row is added as soon as
// the name is found and then filled step by step; false tells the caller to stop.
bool TForm1::readRepository(int i)
{
    DisplayBatch::Scope display(displayBatch_, ui->Memo1);
    RepoTable table(ui->ListView1);
    const HostKind kind = responseKind_;
    const QString prefix = elementPrefix(kind, i);
    // Each find moves listingText_ to another field, and asText, asBool and asInt read the one
    // found last. A value must be read before the next find.
    auto find = [&](Role role) { return listingText_.Find(prefix + fieldName(kind, role)); };
    auto trueOrFalse = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };

    if (!find(Role::name))
        return false;
    const QString name = listingText_.asText();
    displayBatch_.startParagraph();
    displayBatch_.addLine(QString());
    displayBatch_.addLine(QString::number(i + 1) + QString(40, QLatin1Char('-')));
    displayBatch_.addLine(QStringLiteral("name: ") + shownLine(name));
    QTreeWidgetItem* row = table.addRow(QString::number(i + 1), name);

    // For bitbucket, emptiness costs one more request for each repository. A transport failure
    // there leaves this method and ends the whole listing with the rows added so far.
    if (kind == HostKind::bitbucket) {
        table.setEmptyMark(row, isBitbucketRepoEmpty(name));
    } else if (find(Role::empty)) {
        bool empty = false;
        // The field's name decides how it is read: a flag if it contains "empty", otherwise a
        // size. Size 0 puts "0" in the caption and "empty: true" in the memo; size 12 gives "12"
        // and "empty: false".
        if (fieldName(kind, Role::empty).contains(QLatin1String("empty"))) {
            empty = listingText_.asBool();
            displayBatch_.setCaption(ui->Label5, trueOrFalse(empty));
        } else {
            const qint32 size = listingText_.asInt();
            empty = size == 0;
            displayBatch_.setCaption(ui->Label5, QString::number(size));
        }
        displayBatch_.addLine(QStringLiteral("empty: ") + trueOrFalse(empty));
        table.setEmptyMark(row, empty);
    }

    if (!find(Role::clone_url))
        return false;
    displayBatch_.addLine(QStringLiteral("clone_url: ") + shownLine(listingText_.asText()));
    table.setCloneUrl(row, listingText_.asText());

    if (!find(Role::description))
        return false;
    displayBatch_.addLine(QStringLiteral("description: ") + shownLine(listingText_.asText()));
    table.setDescription(row, listingText_.asText());

    if (kind != HostKind::bitbucket && find(Role::path)) {
        displayBatch_.addLine(QStringLiteral("path: ") + shownLine(listingText_.asText()));
        table.setPath(row, listingText_.asText());
    }
    if (kind != HostKind::bitbucket && find(Role::id)) {
        const QString id = QString::number(listingText_.asInt());
        displayBatch_.addLine(QStringLiteral("id: ") + id);
        table.setId(row, id);
    }

    if (!find(Role::date))
        return false;
    displayBatch_.addLine(QStringLiteral("date: ") + shownLine(listingText_.asText()));

    if (!find(Role::isPrivate))
        return false;
    // The other kinds show the field's own text, since asBool would turn any word except "true"
    // into false.
    const bool readsBoolean = kind == HostKind::gitea || kind == HostKind::bitbucket;
    displayBatch_.addLine(QStringLiteral("private: ") +
                          (readsBoolean ? trueOrFalse(listingText_.asBool()) : shownLine(listingText_.asText())));

    if (!find(Role::clone_url))
        return false;
    displayBatch_.addLine(QStringLiteral("clone_url: ") + shownLine(listingText_.asText()));
    // Reached only for a fully read repository, so the caption counts those completed so far.
    displayBatch_.setCaption(ui->Label3, QString::number(i + 1));
    return true;
}

// Judges by the length of the commits answer: a 200 with {"values": []}, 14 bytes, counts as
// empty, while a 404 of the same length does not. It also overwrites the memo and the Label2
// caption.
bool TForm1::isBitbucketRepoEmpty(const QString& name)
{
    DisplayBatch::Scope display(displayBatch_, ui->Memo1);
    const BitbucketId account = splitBitbucketId(accounts_.ids.value(currentAccount_));
    displayBatch_.setCaption(ui->Label2, QStringLiteral("bitbucket"));
    // Set on each call because the client keeps the last user and password, and because the
    // answer's kind, not the label's, leads here.
    idHttp2_.setUsername(account.user);
    idHttp2_.setPassword(accounts_.pats.value(currentAccount_));
    // The name comes from the service's answer: encoded, it stays one path segment.
    const QString address = accounts_.urls.value(currentAccount_) + QStringLiteral("/") + account.workspace +
                            QStringLiteral("/") + percentEncodedSegment(name) +
                            QStringLiteral("/commits");
    const HttpResponse answer = idHttp2_.get(address);
    displayBatch_.replaceAll(shownText(answerText(answer.body)));
    // Only the service's list of commits can tell; a short error answer says nothing about them.
    const bool answered = answer.status >= 200 && answer.status < 300;
    return answered && answer.body.size() < 30;
}

}  // namespace repodesk
