// The view's text, what arrives into it, and its scrolling.
#include "common/output_view/output_view.h"

#include "common/output_view/terminal_line.h"

#include <QEvent>
#include <QFontDatabase>
#include <QLineEdit>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <limits>

namespace common {

OutputView::OutputView(QWidget* parent)
    : QAbstractScrollArea(parent), text_(ZeroByte::Kept, FinalLineFeed::EndsLastLine), codePage_("UTF-8"),
      decoder_(std::make_unique<TextDecoder>(codePage_)), findField_(new QLineEdit(this))
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    findField_->setPlaceholderText(tr("Find"));
    findField_->hide();
    findField_->installEventFilter(this);
    connect(findField_, &QLineEdit::textEdited, this, [this] { findField_->setPalette(palette()); });
    // The range grows under a value that stays: only a move by the user (or to the end) counts.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { followsEnd_ = value >= verticalScrollBar()->maximum(); });
    showAppendedSoon_.setSingleShot(true);
    showAppendedSoon_.setInterval(15);
    connect(&showAppendedSoon_, &QTimer::timeout, this, &OutputView::showAppended);
    updateMetrics();
}

OutputView::~OutputView() = default;

void OutputView::setByteRules(const CodePage& codePage, ZeroByte zeroByte, FinalLineFeed finalLineFeed)
{
    codePage_ = codePage;
    decoder_ = std::make_unique<TextDecoder>(codePage_);
    text_ = OutputText(zeroByte, finalLineFeed);
    clear();
}

void OutputView::appendBytes(std::string_view bytes)
{
    text_.append(bytes);
    textAppended();
}

void OutputView::endLine()
{
    text_.endLine();
}

void OutputView::appendLine(const QString& line)
{
    text_.endLine();
    text_.append(codePage_.fromUnicode(line));
    text_.append("\n");
    textAppended();
}

void OutputView::appendLines(const QString& lines)
{
    if (lines.isEmpty())
        return;
    text_.endLine();
    // A listing's log comes in megabytes: its UTF-8 goes in without a copy on the way.
    if (codePage_.isUtf8()) {
        const QByteArray bytes = lines.toUtf8();
        text_.append(std::string_view(bytes.constData(), size_t(bytes.size())));
    } else {
        text_.append(codePage_.fromUnicode(lines));
    }
    textAppended();
}

void OutputView::setLines(const QStringList& lines)
{
    clear();
    for (const QString& line : lines)
        appendLine(line);
}

void OutputView::clear()
{
    text_.clear();
    showAppendedSoon_.stop();
    anchor_ = cursor_ = {};
    widest_ = 0;
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    followsEnd_ = true;
    viewport()->update();
}

// Output that arrives in many pieces is shown (scroll bars, the end followed, the lines on
// screen) at most as often as a screen can show it, not once per piece.
void OutputView::textAppended()
{
    if (!showAppendedSoon_.isActive())
        showAppendedSoon_.start();
}

void OutputView::showAppended()
{
    updateScrollBars();
    viewport()->update();
}

int64_t OutputView::lineCount() const
{
    return text_.lineCount();
}

QString OutputView::wholeShownLine(int64_t index) const
{
    std::string scratch;
    return terminalLine(text_.line(index, scratch), *decoder_).text;
}

QString OutputView::lineAsItCame(int64_t index) const
{
    std::string scratch;
    return decoder_->decode(text_.line(index, scratch));
}

QString OutputView::lineText(int64_t index) const
{
    return wholeShownLine(index);
}

QString OutputView::text() const
{
    QString all;
    for (int64_t index = 0; index < lineCount(); ++index) {
        if (index > 0)
            all += u'\n';
        all += lineAsItCame(index);
    }
    return all;
}

void OutputView::scrollToStart()
{
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void OutputView::scrollToEnd()
{
    followsEnd_ = true;
    updateScrollBars();
}

void OutputView::updateMetrics()
{
    const QFontMetricsF metrics(font());
    lineHeight_ = std::max(1, static_cast<int>(std::ceil(metrics.lineSpacing())));
    ascent_ = static_cast<int>(std::ceil(metrics.ascent()));
    charWidth_ = std::max<qreal>(1, metrics.horizontalAdvance(u'x'));
    advances_.clear();
    widest_ = 0;
    updateScrollBars();
    viewport()->update();
}

int OutputView::visibleRows() const
{
    return std::max(1, viewport()->height() / lineHeight_);
}

// A view that follows the end keeps following it whatever changed the range.
void OutputView::updateScrollBars()
{
    const int rows = visibleRows();
    const int64_t lastFirstLine = std::max<int64_t>(0, lineCount() - rows);
    const bool followsEnd = followsEnd_;
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, static_cast<int>(std::min<int64_t>(lastFirstLine, std::numeric_limits<int>::max())));
    vertical->setPageStep(rows);
    vertical->setSingleStep(1);
    if (followsEnd)
        vertical->setValue(vertical->maximum());
    const int contentWidth = static_cast<int>(std::ceil(widest_)) + 2 * textMargin;
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(static_cast<int>(std::ceil(charWidth_)));
}

void OutputView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    placeFindField();
}

void OutputView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateMetrics();
}

} // namespace common
