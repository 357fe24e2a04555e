#include "repodesk_cli/listing_output.h"

#include "repodesk/engine/http/answer_text.h"
#include "repodesk/engine/listing/table_order.h"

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

// The day gitlab marked it for deletion; null when it is not marked, or did not say when.
std::optional<QString> markedOnOf(const ListedRepository& repository)
{
    return repository.markedOn && !repository.markedOn->isEmpty() ? repository.markedOn : std::nullopt;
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
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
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
    appendMember(out, ",\n    \"owner\": ", repository.owner);
    appendMember(out, ",\n    \"full_name\": ", repository.fullName);
    appendMember(out, ",\n    \"marked_for_deletion_on\": ", markedOnOf(repository));
    out += "\n  }";
}

QStringList cellsOf(const ListedRepository& repository)
{
    return {shownLine(repository.name),
            yesNo(privateOf(repository)),
            yesNo(emptyOf(repository)),
            shownLine(repository.cloneUrl.value_or(QString())),
            shownLine(repository.description.value_or(QString())),
            shownLine(repository.owner.value_or(QString()))};
}

// The owner comes last, so that scripts cutting the first columns see what they saw before.
const QStringList kHeader{QStringLiteral("name"),      QStringLiteral("private"),     QStringLiteral("empty"),
                          QStringLiteral("clone_url"), QStringLiteral("description"), QStringLiteral("owner")};

// Writes what is gathered in pieces of about 64 KiB.
class PieceWriter {
public:
    explicit PieceWriter(std::FILE* out) : out_(out) { piece_.reserve(kPiece + 4096); }
    ~PieceWriter() { flush(); }
    PieceWriter(const PieceWriter&) = delete;
    PieceWriter& operator=(const PieceWriter&) = delete;

    void add(QByteArrayView bytes)
    {
        piece_ += bytes;
        if (piece_.size() >= kPiece)
            flush();
    }

private:
    static constexpr qsizetype kPiece = 64 * 1024;

    void flush()
    {
        std::fwrite(piece_.constData(), 1, std::size_t(piece_.size()), out_);
        piece_.resize(0);
    }

    std::FILE* out_;
    QByteArray piece_;
};

void printTable(std::FILE* out, const std::vector<QStringList>& rows)
{
    std::vector<qsizetype> widths(kHeader.size(), 0);
    for (const QStringList& row : rows)
        for (qsizetype c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    PieceWriter writer(out);
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? row[c].leftJustified(widths[c] + 2) : row[c];
        writer.add((line.trimmed() + QLatin1Char('\n')).toUtf8());
    }
}

// The items of the pages in the table's order; lastMarked counts in the order they arrived.
template <class Item, class NameOf>
std::vector<const Item*> tableOrdered(const std::vector<std::vector<Item>>& pages, int lastMarked, NameOf nameOf)
{
    std::vector<const Item*> arrived;
    std::vector<QStringView> names;
    for (const std::vector<Item>& page : pages)
        for (const Item& item : page) {
            arrived.push_back(&item);
            names.push_back(nameOf(item));
        }
    std::vector<const Item*> ordered;
    ordered.reserve(arrived.size());
    for (const int index : tableOrder(names, lastMarked))
        ordered.push_back(arrived[std::size_t(index)]);
    return ordered;
}

} // namespace

std::vector<const ListedRepository*> inTableOrder(const std::vector<std::vector<ListedRepository>>& pages)
{
    int lastMarked = -1;
    int index = 0;
    for (const std::vector<ListedRepository>& page : pages)
        for (const ListedRepository& repository : page) {
            if (emptyOf(repository))
                lastMarked = index;
            ++index;
        }
    return tableOrdered(pages, lastMarked,
                        [](const ListedRepository& repository) { return QStringView(repository.name); });
}

void PrintedListing::add(const std::vector<ListedRepository>& page)
{
    std::vector<Row>& rows = pages_.emplace_back();
    rows.reserve(page.size());
    QByteArray scratch;
    for (const ListedRepository& repository : page) {
        if (emptyOf(repository))
            lastMarked_ = count_;
        ++count_;
        scratch.resize(0);
        if (format_ == Format::json)
            appendJson(scratch, repository);
        else
            scratch = cellsOf(repository).join(QLatin1Char('\t')).toUtf8();
        // A text of its own size: the scratch's spare room is not kept.
        rows.push_back({repository.name, QByteArray(scratch.constData(), scratch.size())});
    }
}

void PrintedListing::print(std::FILE* out) const
{
    const std::vector<const Row*> order =
        tableOrdered(pages_, lastMarked_, [](const Row& row) { return QStringView(row.name); });

    if (format_ == Format::table) {
        std::vector<QStringList> rows{kHeader};
        for (const Row* row : order)
            rows.push_back(QString::fromUtf8(row->text).split(QLatin1Char('\t')));
        printTable(out, rows);
        return;
    }
    PieceWriter writer(out);
    if (format_ == Format::tsv) {
        writer.add((kHeader.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
        for (const Row* row : order) {
            writer.add(row->text);
            writer.add("\n");
        }
        return;
    }
    if (order.empty()) {
        writer.add("[]\n");
        return;
    }
    writer.add("[\n");
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0)
            writer.add(",\n");
        writer.add(order[i]->text);
    }
    writer.add("\n]\n");
}

} // namespace repodesk::cli
