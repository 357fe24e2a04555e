// listing-requests BASE: the gitea benchmark account's listing requests alone, from a
// process of its own, as repodesk-cli makes them: the baseline of repodesk-cli's figure,
// with the same process start and the same client.
#include "bench/listing/requests_alone.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2)
        return 2;
    repodesk::HttpClient client(QStringLiteral("IdHTTP1"), false);
    return bench::requestsAlone(client, QString::fromLocal8Bit(argv[1]), false).count > 0 ? 0 : 1;
}
