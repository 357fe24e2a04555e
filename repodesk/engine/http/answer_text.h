#pragma once
// Text that comes from the services' answers: decoded whatever the bytes are, made safe
// to show, and the service's own words for a refusal.
#include <QByteArray>
#include <QString>

namespace repodesk {

struct HttpResponse;

// The bytes as valid UTF-8: unchanged when they are, else every sequence that is not
// UTF-8 replaced by U+FFFD. One stray Latin-1 byte then costs one character, not the
// whole answer, wherever the answer is parsed or shown.
QByteArray validUtf8(const QByteArray& bytes);
QString answerText(const QByteArray& bytes);

// A name, address or description as one line of the window: control characters as
// their visible symbols (U+2400 block; line and paragraph separators as U+2424), C1
// controls and the bidirectional embeddings, overrides and isolates as U+FFFD. So a
// name cannot start a line of its own or turn the text around it.
QString shownLine(const QString& text);
// A whole answer for a memo: its own line breaks stay, everything else as shownLine.
QString shownText(const QString& text);

// "<status> <reason>": the status of a refused answer and the service's short reason
// (its "message", gitlab's "error", bitbucket's "error"."message", else the answer's
// first line), one line of at most 200 characters, safe to show.
QString refusalOf(const HttpResponse& answer);

} // namespace repodesk
