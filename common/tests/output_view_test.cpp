#include "common/output_view/output_view.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using common::FinalLineFeed;
using common::ZeroByte;

QStringList shownLines(const common::OutputView& view)
{
    QStringList lines;
    for (int64_t index = 0; index < view.lineCount(); ++index)
        lines << view.lineText(index);
    return lines;
}

// A view the size of gitterm's Memo1, on screen, for the tests that scroll and click.
class OutputViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.resize(561, 279);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.setFocus();
    }
    void useGitRules(const char* codePage = "UTF-8")
    {
        view.setByteRules(common::CodePage(codePage), ZeroByte::EndsText, FinalLineFeed::StartsALine);
    }
    QString copied()
    {
        QApplication::clipboard()->clear();
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        return QApplication::clipboard()->text();
    }
    QPoint pointOf(int row, int column)
    {
        const QFontMetrics metrics(view.font());
        return QPoint(4 + metrics.horizontalAdvance(QString(column, u'x')), row * metrics.lineSpacing() + 2);
    }

    common::OutputView view;
};

struct ShownCase {
    const char* name;
    std::string bytes;
    QStringList shown;
};

class OutputViewShownTest : public ::testing::TestWithParam<ShownCase> {};

// What a terminal shows, whatever pieces the bytes arrive in, and the text as it came.
TEST_P(OutputViewShownTest, ShowsLinesAsATerminalDoes)
{
    const std::string& bytes = GetParam().bytes;
    for (size_t pieceSize : {bytes.size() + 1, size_t{1}, size_t{3}}) {
        common::OutputView view;
        view.setByteRules(common::CodePage("UTF-8"), ZeroByte::Kept, FinalLineFeed::StartsALine);
        for (size_t at = 0; at < bytes.size(); at += pieceSize)
            view.appendBytes(std::string_view(bytes).substr(at, pieceSize));
        EXPECT_EQ(shownLines(view), GetParam().shown) << "in pieces of " << pieceSize;
        EXPECT_EQ(view.text(), QString::fromStdString(bytes));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, OutputViewShownTest,
    ::testing::Values(ShownCase{"ProgressOverwrites", "Counting: 10%\rCounting: 100%\n", {"Counting: 100%", ""}},
                      ShownCase{"ShorterRewriteLeavesTheRest", "abcdef\rXY", {"XYcdef"}},
                      ShownCase{"SeveralRewrites", "1111\r22\r3\r", {"3211"}},
                      ShownCase{"CarriageReturnBeforeLineFeedIsTheLineEnd", "abc\r\ndef\r\n", {"abc", "def", ""}},
                      ShownCase{"CarriageReturnAtTheEndChangesNothing", "abc\r", {"abc"}},
                      ShownCase{"CarriageReturnAlone", "\r", {""}},
                      ShownCase{"RewriteWithWideCharacters",
                                "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\r\xC3\xA9",
                                {QString::fromUtf8("é€€")}},
                      ShownCase{"TabsStay", "a\tb", {"a\tb"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutputViewTest, DecodesWithTheCodePage)
{
    useGitRules("CP1252");
    view.appendBytes("caf\xE9 \x80\n\xC3\xA9");
    EXPECT_EQ(shownLines(view), QStringList({QString::fromUtf8("café €"), QString::fromUtf8("Ã©")}));
    useGitRules("UTF-8");
    view.appendBytes("caf\xE9\n\xC3\xA9");
    EXPECT_EQ(shownLines(view), QStringList({"caf?", QString::fromUtf8("é")}));
}

TEST_F(OutputViewTest, LinesOfTextForLogs)
{
    view.appendLine("first");
    view.appendLine("");
    view.appendLine(QString::fromUtf8("dritte Zeile, ß"));
    EXPECT_EQ(shownLines(view), QStringList({"first", "", QString::fromUtf8("dritte Zeile, ß")}));
    view.setLines({"replaced", "all"});
    EXPECT_EQ(shownLines(view), QStringList({"replaced", "all"}));
    view.setLines({""});
    EXPECT_EQ(shownLines(view), QStringList({""}));
    view.clear();
    EXPECT_EQ(view.lineCount(), 0);
}

TEST_F(OutputViewTest, CopyGivesTheTextAsItCame)
{
    useGitRules();
    view.appendBytes("one\r\nCounting: 1%\rCounting: 100%\ntwo\n");
    EXPECT_EQ(copied(), "") << "nothing selected";
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(copied(), "one\r\nCounting: 1%\rCounting: 100%\ntwo\n");

    // A part of a line comes as it is shown; the line end as it came.
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 2; ++i)
        QTest::keyClick(&view, Qt::Key_Right);
    QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(copied(), "e\r\nCounting: 1%\rCounting: 100%");
    QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(copied(), "e\r\nCounting: 100");
}

TEST_F(OutputViewTest, CopyOfAPartOfAnOverwrittenLineGivesWhatIsShown)
{
    useGitRules();
    view.appendBytes("abcdef\rXY\n");
    QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(copied(), "XYc");
}

TEST_F(OutputViewTest, MouseSelects)
{
    useGitRules();
    view.appendBytes("first line\nsecond line\nthird\n");
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, pointOf(0, 6));
    QTest::mouseMove(view.viewport(), pointOf(1, 6));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, pointOf(1, 6));
    EXPECT_EQ(view.selectedText(), "line\nsecond");
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, pointOf(2, 3));
    EXPECT_EQ(view.selectedText(), "line\nsecond line\nthi");
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, pointOf(1, 9));
    EXPECT_EQ(view.selectedText(), "line");
}

TEST_F(OutputViewTest, FindGoesFromMatchToMatchAndRoundTheEnd)
{
    useGitRules();
    view.appendBytes("alpha\nbeta ALPHA\ngamma\nalpha\n");
    EXPECT_TRUE(view.find("alpha"));
    EXPECT_EQ(view.selectedText(), "alpha");
    EXPECT_TRUE(view.find("alpha"));
    EXPECT_EQ(view.selectedText(), "ALPHA") << "case is ignored";
    EXPECT_TRUE(view.find("alpha"));
    EXPECT_TRUE(view.find("alpha"));
    EXPECT_TRUE(view.find("alpha"));
    EXPECT_EQ(view.selectedText(), "ALPHA") << "after the last match, the first again";
    EXPECT_FALSE(view.find("delta"));
    EXPECT_FALSE(view.find(""));

    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "ALPHA") << "the selection is the first needle";
    field->clear();
    QTest::keyClicks(field, "gam");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(view.selectedText(), "gam");
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), &view);
}

TEST_F(OutputViewTest, FollowsTheEndUnlessScrolledUp)
{
    useGitRules();
    QScrollBar* scrollBar = view.verticalScrollBar();
    std::string lines;
    for (int n = 0; n < 1000; ++n)
        lines += "line " + std::to_string(n) + "\n";
    auto appendAndWait = [&](int linesThen) {
        view.appendBytes(lines);
        return QTest::qWaitFor([&] { return scrollBar->maximum() > linesThen - 50; }, 2000);
    };
    ASSERT_TRUE(appendAndWait(1000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return scrollBar->isVisible(); }, 2000));
    EXPECT_EQ(scrollBar->value(), scrollBar->maximum());

    QTest::keyClick(&view, Qt::Key_PageUp);
    QTest::keyClick(&view, Qt::Key_PageUp);
    const int scrolledTo = scrollBar->value();
    EXPECT_LT(scrolledTo, scrollBar->maximum());
    ASSERT_TRUE(appendAndWait(2000));
    EXPECT_EQ(scrollBar->value(), scrolledTo) << "the view stays where the user looks";

    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(appendAndWait(3000));
    EXPECT_EQ(scrollBar->value(), scrollBar->maximum()) << "at the end again, it follows";
    EXPECT_EQ(view.lineCount(), 3001);

    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(scrollBar->value(), 0);
}

TEST_F(OutputViewTest, LongLinesCanBeScrolledTo)
{
    useGitRules();
    view.appendBytes("short\n" + std::string(5000, 'x') + "END\n");
    QScrollBar* scrollBar = view.horizontalScrollBar();
    EXPECT_TRUE(QTest::qWaitFor([&] { return scrollBar->isVisible(); }, 2000)) << "once the line has been painted";
    const QFontMetrics metrics(view.font());
    EXPECT_GE(scrollBar->maximum(), metrics.horizontalAdvance(QString(5000, u'x')) - view.viewport()->width());
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(scrollBar->value(), scrollBar->maximum()) << "the cursor at the line's end is on screen";
    QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(view.selectedText(), "END");
}

TEST_F(OutputViewTest, PaintsOnlyTextThatIsThere)
{
    useGitRules();
    const QImage empty = view.viewport()->grab().toImage();
    view.appendBytes("painted\n");
    const QImage painted = view.viewport()->grab().toImage();
    EXPECT_NE(painted, empty);
    view.clear();
    EXPECT_EQ(view.viewport()->grab().toImage(), empty);
}

} // namespace
