#include "repodesk_cli/listing_output.h"

#include "repodesk/answer_text.h"
#include "repodesk/table_order.h"

#include <algorithm>

namespace repodesk::cli {

namespace {

// true/false where the service's word says so ("true", "private"; "false", "public"), else none.
std::optional<bool> privateOf(const ListedRepository& repository)
{
    const QString word = repository.privateShown.value_or(QString());
    if (word == QLatin1String("true") || word == QLatin1String("private"))
        return true;
    if (word == QLatin1String("false") || word == QLatin1String("public"))
        return false;
    return std::nullopt;
}

std::optional<bool> emptyOf(const ListedRepository& repository)
{
    if (repository.probe)
        return repository.probe->empty;
    return repository.empty;
}

QString yesNo(std::optional<bool> value)
{
    return value ? (*value ? QStringLiteral("yes") : QStringLiteral("no")) : QStringLiteral("?");
}

// A JSON string: UTF-8, with the quote, the backslash and the control characters escaped.
// The bytes between two that need escaping are copied at once.
void appendEscaped(QByteArray& out, const QString& text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    const char* run = utf8.constData();
    const char* const end = run + utf8.size();
    for (const char* at = run; at != end; ++at) {
        const unsigned char c = static_cast<unsigned char>(*at);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(run, at - run);
        run = at + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        }
    }
    out.append(run, end - run);
    out += '"';
}

// Most texts are printable ASCII without a quote or a backslash: those are copied a byte per
// character, the others escaped.
void appendJsonString(QByteArray& out, const QString& text)
{
    const qsizetype start = out.size();
    out.resize(start + text.size() + 2);
    char* at = out.data() + start;
    *at++ = '"';
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit < 0x20 || unit >= 0x80 || unit == u'"' || unit == u'\\') {
            out.resize(start);
            appendEscaped(out, text);
            return;
        }
        *at++ = char(unit);
    }
    *at = '"';
}

// A member after the first: key is its whole start (",\n    \"name\": ").
void appendMember(QByteArray& out, QByteArrayView key, const std::optional<QString>& value)
{
    out += key;
    if (value)
        appendJsonString(out, *value);
    else
        out += "null";
}

void appendMember(QByteArray& out, QByteArrayView key, std::optional<bool> value)
{
    out += key;
    out += value ? (*value ? "true" : "false") : "null";
}

// One object of the array, members in a stable order, laid out as two-space indented JSON.
void appendJson(QByteArray& out, const ListedRepository& repository)
{
    out += "  {\n    \"position\": ";
    out += QByteArray::number(repository.position);
    out += ",\n    \"name\": ";
    appendJsonString(out, repository.name);
    appendMember(out, ",\n    \"clone_url\": ", repository.cloneUrl);
    appendMember(out, ",\n    \"description\": ", repository.description);
    appendMember(out, ",\n    \"private\": ", privateOf(repository));
    appendMember(out, ",\n    \"visibility\": ", repository.privateShown);
    appendMember(out, ",\n    \"empty\": ", emptyOf(repository));
    appendMember(out, ",\n    \"path\": ", repository.path);
    appendMember(out, ",\n    \"id\": ", repository.id);
    out += "\n  }";
}

// Written a piece at a time: a listing of thousands of repositories is never held a second time.
void printJson(std::FILE* out, const std::vector<const ListedRepository*>& repositories)
{
    constexpr qsizetype kPiece = 64 * 1024;
    if (repositories.empty()) {
        std::fputs("[]\n", out);
        return;
    }
    QByteArray piece = "[\n";
    piece.reserve(kPiece + 4096);
    for (std::size_t i = 0; i < repositories.size(); ++i) {
        if (i > 0)
            piece += ",\n";
        appendJson(piece, *repositories[i]);
        if (piece.size() >= kPiece) {
            std::fwrite(piece.constData(), 1, std::size_t(piece.size()), out);
            piece.resize(0);
        }
    }
    piece += "\n]\n";
    std::fwrite(piece.constData(), 1, std::size_t(piece.size()), out);
}

QStringList cellsOf(const ListedRepository& repository)
{
    return {shownLine(repository.name), yesNo(privateOf(repository)), yesNo(emptyOf(repository)),
            shownLine(repository.cloneUrl.value_or(QString())), shownLine(repository.description.value_or(QString()))};
}

const QStringList kHeader{QStringLiteral("name"), QStringLiteral("private"), QStringLiteral("empty"),
                          QStringLiteral("clone_url"), QStringLiteral("description")};

QByteArray table(const std::vector<const ListedRepository*>& repositories)
{
    std::vector<QStringList> rows{kHeader};
    for (const ListedRepository* repository : repositories)
        rows.push_back(cellsOf(*repository));
    std::vector<qsizetype> widths(kHeader.size(), 0);
    for (const QStringList& row : rows)
        for (qsizetype c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    QString text;
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? row[c].leftJustified(widths[c] + 2) : row[c];
        text += line.trimmed() + QLatin1Char('\n');
    }
    return text.toUtf8();
}

QByteArray tabSeparated(const std::vector<const ListedRepository*>& repositories)
{
    QString text = kHeader.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (const ListedRepository* repository : repositories)
        text += cellsOf(*repository).join(QLatin1Char('\t')) + QLatin1Char('\n');
    return text.toUtf8();
}

} // namespace

std::vector<const ListedRepository*> inTableOrder(const std::vector<std::vector<ListedRepository>>& pages)
{
    std::vector<const ListedRepository*> arrived;
    for (const std::vector<ListedRepository>& page : pages)
        for (const ListedRepository& repository : page)
            arrived.push_back(&repository);
    std::vector<QStringView> names;
    names.reserve(arrived.size());
    int lastMarked = -1;
    for (const ListedRepository* repository : arrived) {
        if (emptyOf(*repository))
            lastMarked = int(names.size());
        names.push_back(repository->name);
    }
    std::vector<const ListedRepository*> ordered;
    ordered.reserve(arrived.size());
    for (const int index : tableOrder(names, lastMarked))
        ordered.push_back(arrived[std::size_t(index)]);
    return ordered;
}

void printListing(std::FILE* out, const std::vector<const ListedRepository*>& repositories, Format format)
{
    if (format == Format::json) {
        printJson(out, repositories);
        return;
    }
    const QByteArray text = format == Format::table ? table(repositories) : tabSeparated(repositories);
    std::fwrite(text.constData(), 1, std::size_t(text.size()), out);
}

} // namespace repodesk::cli
