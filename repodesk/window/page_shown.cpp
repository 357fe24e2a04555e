#include "repodesk/window/page_shown.h"

#include "repodesk/engine/http/answer_text.h"
#include "repodesk/engine/listing/listed_repository.h"

namespace repodesk {

namespace {

QString trueOrFalse(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

RepoRecord showRepository(const ListedRepository& repository, bool ownRepository, const ListingLabels& labels,
                          DisplayBatch& display)
{
    const QString position = QString::number(repository.position);
    display.addLine(QString());
    display.addLine(position + QString(40, QLatin1Char('-')));
    display.addLine(QStringLiteral("name: ") + shownLine(repository.name));
    RepoRecord row;
    row.caption = position;
    row.name = repository.name;
    row.owner = repository.owner.value_or(QString());
    row.slug = repository.slug;
    row.markedOn = repository.markedOn;
    // Only where it is not the account's own: a listing holds others' repositories too.
    if (!ownRepository)
        display.addLine(QStringLiteral("owner: ") + shownLine(row.owner));
    if (repository.markedOn)
        display.addLine(repository.markedOn->isEmpty()
                            ? QStringLiteral("marked for deletion")
                            : QStringLiteral("marked for deletion: ") + shownLine(*repository.markedOn));

    if (repository.probe || repository.probeFailed) {
        display.setCaption(labels.kind, QStringLiteral("bitbucket"));
        if (repository.probeFailed)
            return row;
        // Each commits answer replaces the log, as it always has.
        display.replaceAll(shownText(answerText(repository.probe->answer.body)));
        row.empty = repository.probe->empty;
    } else if (repository.empty) {
        display.setCaption(labels.emptyShown, repository.emptyShown);
        display.addLine(QStringLiteral("empty: ") + trueOrFalse(*repository.empty));
        row.empty = repository.empty;
    }

    if (!repository.cloneUrl)
        return row;
    display.addLine(QStringLiteral("clone_url: ") + shownLine(*repository.cloneUrl));
    row.clone_url = *repository.cloneUrl;
    if (!repository.description)
        return row;
    display.addLine(QStringLiteral("description: ") + shownLine(*repository.description));
    row.description = *repository.description;
    if (repository.path) {
        display.addLine(QStringLiteral("path: ") + shownLine(*repository.path));
        row.path = *repository.path;
    }
    if (repository.id) {
        display.addLine(QStringLiteral("id: ") + *repository.id);
        row.id = *repository.id;
    }
    if (!repository.date)
        return row;
    display.addLine(QStringLiteral("date: ") + shownLine(*repository.date));
    if (!repository.privateShown)
        return row;
    display.addLine(QStringLiteral("private: ") + shownLine(*repository.privateShown));
    if (!repository.complete)
        return row;
    display.addLine(QStringLiteral("clone_url: ") + shownLine(*repository.cloneUrl));
    display.setCaption(labels.position, position);
    return row;
}

} // namespace

PageShown pageShown(const ListingRows& rows, const Account& listed, const ListingLabels& labels)
{
    PageShown page;
    page.first = rows.first;
    page.responseKind = rows.responseKind;
    page.rows.reserve(rows.repositories.size());
    for (const ListedRepository& repository : rows.repositories)
        page.rows.emplace_back(showRepository(repository, ownedByAccount(repository, listed), labels, page.display));
    return page;
}

} // namespace repodesk
