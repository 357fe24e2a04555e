#pragma once
// A read-only view of a program's output or of a log, for outputs of any size: monospaced,
// with scroll bars, keeping the text as the bytes that arrived plus an index of line starts
// (OutputText). Only the lines on screen are decoded and painted.
//
// Two ways in, one widget: bytes as a program writes them (appendBytes, decoded with the
// code page given in setByteRules), or lines of text for logs (appendLine, setLines).
// A carriage return that no line feed follows sends the line back to its start, as on a
// terminal, so progress lines overwrite each other; copying gives the text as it came.
// Appending follows the end while the last line is on screen; scrolled up, the view stays.
//
// Keys: Ctrl+C copies the selection, Ctrl+A selects everything, Ctrl+F opens the find field
// (Enter or F3 finds the next match, Escape closes it), Ctrl+Home and Ctrl+End go to the
// start and the end; arrows, Page Up/Down, Home and End move, with Shift they select.
// Escape is left to the window (the git tools stop git with it).
#include "common/core/codepage.h"
#include "common/output_view/output_text.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QTimer>
#include <compare>
#include <vector>

class QLineEdit;
class QPainter;

namespace common {

// A place in the text: a line and a column (UTF-16 unit) of that line as shown.
struct TextPosition {
    int64_t line = 0;
    qsizetype column = 0;
    auto operator<=>(const TextPosition&) const = default;
};

class OutputView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit OutputView(QWidget* parent = nullptr);
    ~OutputView() override;

    // How bytes become lines: the code page, what a zero byte does and what a line feed at
    // the very end does. The default is UTF-8, zero bytes kept, a final line feed ending the
    // last line (the rules for logs). Empties the view.
    void setByteRules(const CodePage& codePage, ZeroByte zeroByte, FinalLineFeed finalLineFeed);

    // Output as it arrives, in pieces of any size.
    void appendBytes(std::string_view bytes);
    // The next bytes start a line of their own.
    void endLine();
    // Text lines, for logs: each one becomes a line of its own, kept in the code page.
    void appendLine(const QString& line);
    // Lines each ended by a line feed, in one text: the same as appending each line, and
    // converted in one go (a listing's thousands of lines).
    void appendLines(const QString& lines);
    void setLines(const QStringList& lines);
    void clear();

    int64_t lineCount() const;
    // A line as it is shown.
    QString lineText(int64_t index) const;
    // Everything, as it came: the lines joined by line feeds.
    QString text() const;

    // Whole lines in the selection come as they came (carriage returns included), parts of a
    // line as they are shown.
    QString selectedText() const;
    void selectAll();
    void copy() const;
    // Selects the next match of needle, ignoring case, after the cursor; past the end the
    // search goes on from the start. Returns false when there is none.
    bool find(const QString& needle);
    void showFindField();

    void scrollToStart();
    void scrollToEnd();
    // Appended output scrolls into view: true until the user scrolls up from the last line,
    // and again once they scroll back to it. Appended text shows (scroll bars, the end
    // followed, the lines on screen) within 15 ms, not once per piece.
    bool followsEnd() const { return followsEnd_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr int textMargin = 4;
    static constexpr int tabColumns = 8;
    enum class Motion {
        CharLeft,
        CharRight,
        LineUp,
        LineDown,
        PageUp,
        PageDown,
        LineStart,
        LineEnd,
        TextStart,
        TextEnd
    };

    QString wholeShownLine(int64_t index) const;
    QString lineAsItCame(int64_t index) const;
    void textAppended();
    void showAppended();

    void updateMetrics();
    void updateScrollBars();
    int visibleRows() const;
    qsizetype columnLimit(qreal right) const;
    qreal advance(QChar c) const;
    std::vector<qreal> charPositions(const QString& text) const;
    void paintLine(QPainter& painter, int64_t index, int top);
    TextPosition positionAt(const QPoint& point) const;
    void ensureVisible(const TextPosition& position);
    void moveCursor(Motion motion, bool select);
    void findNext();
    void placeFindField();

    OutputText text_;
    CodePage codePage_;
    std::unique_ptr<TextDecoder> decoder_;
    TextPosition anchor_; // where the selection began
    TextPosition cursor_; // where it ends, and where the keys move from
    qreal widest_ = 0;    // the widest line painted so far, for the horizontal scroll bar
    int lineHeight_ = 1;
    int ascent_ = 0;
    qreal charWidth_ = 1;
    mutable QHash<char16_t, qreal> advances_;
    QTimer showAppendedSoon_;
    bool followsEnd_ = true;
    QLineEdit* findField_;
};

} // namespace common
