// The traffic log's masking (maskCredentials): it keeps the length and changes bytes only into
// asterisks, and a secret never survives where requests carry one: a header line of the
// credentials (however the other lines read), an access_token parameter, the password of the
// gitea migration and github import bodies (whatever the other values are). The first byte
// chooses the header's name; the rest holds the secret and the other values, separated by
// bytes 0x01.
#include "repodesk/engine/http/traffic_log.h"
#include "repodesk/engine/services/request_bodies.h"

#include <QList>
#include <QUrl>
#include <cstdint>
#include <cstdlib>

namespace {

// The masked text has the length of the text, and every byte it changed is an asterisk.
QByteArray masked(const QByteArray& text)
{
    const QByteArray result = repodesk::maskCredentials(text);
    if (result.size() != text.size())
        std::abort();
    for (qsizetype i = 0; i < text.size(); ++i)
        if (result[i] != text[i] && result[i] != '*')
            std::abort();
    return result;
}

// The secret's place in the text is all asterisks once masked.
void hidden(const QByteArray& text, qsizetype at, qsizetype secretSize)
{
    const QByteArray result = masked(text);
    if (at < 0 || at + secretSize > text.size())
        std::abort();
    for (qsizetype i = at; i < at + secretSize; ++i)
        if (result[i] != '*')
            std::abort();
}

// Where the value after a member's name starts in a body: the body's own member comes first,
// since every quote inside an escaped value has a backslash before it.
qsizetype valueOf(const QByteArray& body, const QByteArray& member)
{
    const qsizetype at = body.indexOf(member);
    return at < 0 ? -1 : at + member.size();
}

QByteArray oneLine(QByteArray text)
{
    return text.replace('\r', "").replace('\n', "");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    masked(input);
    QList<QByteArray> fields = input.split('\x01');
    while (fields.size() < 5)
        fields << QByteArray();
    // A header's value has no blanks around it (they belong to the line, not to the value).
    const QByteArray secret = oneLine(fields[0]).trimmed();
    if (secret.isEmpty())
        return 0;

    // A header block as curl sends it: the request line, the other lines (a custom line loses its
    // line breaks), the credentials line among them.
    const char* const names[] = {"Authorization: token ", "PRIVATE-TOKEN: ",  "Proxy-Authorization: Basic ",
                                 "authorization:bearer ", "private-token:\t", "AUTHORIZATION : "};
    QByteArray block = "PUT /api/v4/projects HTTP/1.1\r\n" + oneLine(fields[1]) + "\r\n" + names[data[0] % 6];
    const qsizetype secretAt = block.size();
    block += secret + "\r\n" + oneLine(fields[2]) + "\r\n\r\n";
    hidden(block, secretAt, secret.size());

    // A token in the address.
    const QByteArray request = "GET /api/v1/user/repos?page=1&access_token=";
    const QByteArray encoded = QUrl::toPercentEncoding(QString::fromUtf8(secret));
    hidden(request + encoded + " HTTP/1.1\r\n", request.size(), encoded.size());

    // The bodies that carry the source's password.
    const QString password = QString::fromUtf8(fields[0]);
    const repodesk::SourceCredentials source{QString::fromUtf8(fields[1]), password};
    const qsizetype escaped = repodesk::giteaMigrationBody({{}, password}, {}, {}, {}, {}).toUtf8().size() -
                              repodesk::giteaMigrationBody({}, {}, {}, {}, {}).toUtf8().size();
    const QByteArray migration =
        repodesk::giteaMigrationBody(source, QString::fromUtf8(fields[2]), QString::fromUtf8(fields[3]),
                                     QString::fromUtf8(fields[4]), QString::fromUtf8(fields[1]))
            .toUtf8();
    hidden(migration, valueOf(migration, "\"auth_password\": \""), escaped);
    const QByteArray import = repodesk::githubImportBody(source, QString::fromUtf8(fields[2])).toUtf8();
    hidden(import, valueOf(import, "\"vcs_password\": \""), escaped);
    return 0;
}
