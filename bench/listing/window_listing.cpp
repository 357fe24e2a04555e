/*
 * Builds the seeded account and times one listing driven by a click in the real window. The probe
 * timer and the window share one thread, so a gap between ticks is time in which the event loop
 * could not run. The signal that ends the run quits a local loop, after which the figures are
 * completed.
 */
#include "bench/listing/window_listing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace bench {

hostsim::SeedAccount account(hostsim::Kind kind, int repositories)
{
    hostsim::SeedAccount account;
    account.kind = kind;
    account.login = "bench";
    account.token = std::string("token-") + hostsim::kindWord(kind);
    for (int i = 0; i < repositories; ++i) {
        hostsim::SeedRepository repository;
        // Multiplying by a prime scatters the names without repeating any, unless the count is a
        // multiple of 7919: with 10,000 repositories, i = 1 gives repo-7919 and i = 2 gives
        // repo-5838.
        repository.name = "repo-" + std::to_string((i * 7919) % repositories);
        repository.description = "Repository number " + std::to_string(i) + " of the benchmark account";
        repository.empty = i % 10 == 0;
        account.repositories.push_back(repository);
    }
    return account;
}

QString baseUrl(const hostsim::Server& server, hostsim::Kind kind)
{
    return QString::fromStdString(server.baseUrl(kind));
}

void showSettled(repodesk::TForm1& form)
{
    form.show();
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

Listing listThroughWindow(repodesk::TForm1& form, QPushButton* list, const QAbstractItemModel* table)
{
    Listing listing;
    QEventLoop loop;
    QObject::connect(&form, &repodesk::TForm1::runFinished, &loop, &QEventLoop::quit);
    // The table holds the previous listing's rows until this one's first page arrives.
    int rowsBefore = table->rowCount();
    // Until this reset, rows in the table may be old ones and must not count as the first row. The
    // local loop as context ends the connection on return, before the captured variable could
    // dangle.
    QObject::connect(table, &QAbstractItemModel::modelReset, &loop, [&] { rowsBefore = 0; });
    QElapsedTimer clock;
    qint64 lastTick = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        listing.longestStall = std::max(listing.longestStall, double(now - lastTick) / 1e9);
        lastTick = now;
        if (listing.firstRow < 0 && table->rowCount() > 0 && rowsBefore == 0)
            listing.firstRow = double(now) / 1e9;
    });
    clock.start();
    probe.start();
    list->click(); // returns at once; the listing runs on its own thread
    // If the run had already ended, its signal would be past and the loop would never quit.
    if (form.isRunning())
        loop.exec();
    listing.seconds = double(clock.nsecsElapsed()) / 1e9;
    // The stall that ends the listing: the last tick to the end.
    listing.longestStall = std::max(listing.longestStall, double(clock.nsecsElapsed() - lastTick) / 1e9);
    // No tick saw a row before the end, so the whole duration stands in.
    if (listing.firstRow < 0)
        listing.firstRow = listing.seconds;
    return listing;
}

} // namespace bench
