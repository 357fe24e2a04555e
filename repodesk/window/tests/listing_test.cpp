// The repository table and the listing: order, marks, check boxes, clicks, pages.
#include "common/output_view/output_view.h"
#include "common/testing/recording_prompts.h"
#include "hostsim/server.h"
#include "repodesk/engine/listing/table_order.h"
#include "repodesk/window/Unit1.h"
#include "repodesk/window/repo_table_model.h"
#include "repodesk/window/testing/recording_prompts.h"
#include "repodesk/window/testing/repo_table_access.h"
#include "repodesk/window/testing/run_wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

namespace repodesk {
namespace {

using hostsim::Kind;

// Every simulator of this test binary writes its throw-away CA into one directory, whose
// file the HTTP clients read (the variable is read once, before the first client).
class CaDirectory : public ::testing::Environment {
public:
    static QString path() { return dir().path(); }

private:
    static QTemporaryDir& dir()
    {
        static QTemporaryDir directory;
        return directory;
    }
    void SetUp() override { setenv("CURL_CA_BUNDLE", qPrintable(path() + "/hostsim-ca.pem"), 1); }
};
::testing::Environment* const caEnvironment = ::testing::AddGlobalTestEnvironment(new CaDirectory);

// A window over a credentials file of the given 5-line records.
class Window {
public:
    explicit Window(const QStringList& credentialLines = {"free", "gitea-main", "http://127.0.0.1:1", "alice", "t0k"})
    {
        QFile file(dir.filePath("noenc-urls-pats.txt"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((credentialLines.join("\n") + "\n").toUtf8());
        file.close();
        form = std::make_unique<TForm1>(QStringList{}, dir.path(), prompts);
    }

    template <class T> T* control(const char* name) const { return form->findChild<T*>(QString::fromLatin1(name)); }
    QTableView* view() const { return testing::tableView(*form); }
    RepoTableModel& table() const { return testing::tableModel(*form); }
    QStringList column(int column) const { return testing::columnTexts(*form, column); }
    // The brush a cell is drawn on; none when the table's base shows.
    QBrush background(int row, int column) const
    {
        return table().index(row, column).data(Qt::BackgroundRole).value<QBrush>();
    }

    QTemporaryDir dir;
    testing::RecordingPrompts prompts;
    std::unique_ptr<TForm1> form;
};

RepoRecord record(int position, const QString& name, std::optional<bool> empty)
{
    return {QString::number(position), name, "https://host/" + name + ".git", {}, {}, {}, empty};
}

struct TableTest : ::testing::Test {
    Window window;
    RepoTableModel& table = window.table();

    void add(int position, const QString& name, std::optional<bool> empty)
    {
        table.addRows({record(position, name, empty)});
    }
};

TEST_F(TableTest, RowsTakeTheirPlaceByNameWhenMarkedAndKeepTheirPosition)
{
    add(1, "beta", false);
    add(2, "Alpha", true);
    add(3, "alpha2", false);
    EXPECT_EQ(window.column(1), (QStringList{"Alpha", "alpha2", "beta"}));
    EXPECT_EQ(window.column(0), (QStringList{"2", "3", "1"}));
    EXPECT_EQ(window.column(2)[0], "https://host/Alpha.git");
}

TEST_F(TableTest, UnmarkedRowStaysAtTheBottomUntilTheNextMark)
{
    add(1, "zeta", false);
    add(2, "beta", std::nullopt);
    EXPECT_EQ(window.column(1), (QStringList{"zeta", "beta"}));
    add(3, "gamma", true);
    add(4, "alpha", std::nullopt);
    EXPECT_EQ(window.column(1), (QStringList{"beta", "gamma", "zeta", "alpha"}));
}

// Where a page's rows would fall tells whether they are in sight: after equal names, among placed rows.
TEST_F(TableTest, PlaceOfANameIsWhereAMarkedRowWouldGo)
{
    add(1, "beta", false);
    add(2, "delta", false);
    add(3, "zeta", std::nullopt); // unplaced: no row goes after it
    for (const auto& [name, place] : {std::pair{"alpha", 0}, {"Beta", 1}, {"charlie", 1}, {"omega", 2}})
        EXPECT_EQ(table.placeOf(name), place) << name;
}

// The rows of a large table are freed after the table shows empty, a slice at a time.
TEST_F(TableTest, ClearingShowsEmptyAtOnceAndTakesTheNextRows)
{
    std::vector<TableRow> many;
    for (int position = 1; position <= 5000; ++position)
        many.push_back(record(position, QStringLiteral("r%1").arg(position), false));
    table.addRows(many);
    table.clear();
    EXPECT_EQ(table.rowCount(), 0);
    add(1, "next", true);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.column(1), QStringList{"next"});
    table.clear();
    EXPECT_EQ(table.rowCount(), 0);
}

// Rows arrive a page at a time; the order must not depend on how they were cut into batches.
TEST_F(TableTest, OneBatchGivesTheOrderOfRowsAddedOneAtATime)
{
    const std::vector<RepoRecord> arriving{record(1, "delta", false),       record(2, "Beta", std::nullopt),
                                           record(3, "beta", true),         record(4, "alpha", std::nullopt),
                                           record(5, "Delta", false),       record(6, "_under", true),
                                           record(7, "zeta", std::nullopt), record(8, "ALPHA", std::nullopt)};
    for (const RepoRecord& one : arriving)
        table.addRows({one});
    const QStringList oneAtATime = window.column(0);

    for (const std::vector<std::size_t>& cuts : {std::vector<std::size_t>{8}, {3, 8}, {1, 5, 8}, {2, 4, 6, 8}}) {
        table.clear();
        std::size_t from = 0;
        for (std::size_t to : cuts) {
            table.addRows({arriving.begin() + from, arriving.begin() + to});
            from = to;
        }
        EXPECT_EQ(window.column(0), oneAtATime) << cuts.size() << " batches";
    }
    EXPECT_EQ(oneAtATime, (QStringList{"4", "2", "3", "1", "5", "6", "7", "8"}));

    // A listing printed outside the window comes in the same order.
    std::vector<QStringView> names;
    int lastMarked = -1;
    for (const RepoRecord& one : arriving) {
        if (one.empty)
            lastMarked = int(names.size());
        names.push_back(one.name);
    }
    QStringList printed;
    for (const int index : tableOrder(names, lastMarked))
        printed << arriving[std::size_t(index)].caption;
    EXPECT_EQ(printed, oneAtATime);
}

// Many rows whose names agree on their first characters, in batches of several sizes: each
// batch finds its places from the previous row's, and names alike past the twelve characters
// the table keeps beside its rows are told apart by the names themselves.
TEST_F(TableTest, ManyRowsAlikeAtTheStartTakeTheOrderOfTheNames)
{
    std::vector<RepoRecord> arriving;
    for (int i = 0; i < 400; ++i) {
        const int n = (i * 7919) % 400;
        const QString name = n % 3 == 0   ? QStringLiteral("repository-shared-%1").arg(n)
                             : n % 3 == 1 ? QStringLiteral("Repository-Shared-%1").arg(n)
                                          : QStringLiteral("repo-%1").arg(n);
        // Every fifth row waits for a later mark.
        arriving.push_back(record(i + 1, name, i % 5 == 4 ? std::nullopt : std::optional<bool>(false)));
    }
    arriving.push_back(record(401, "zz-last", false));
    std::vector<RepoRecord> expected = arriving;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const RepoRecord& a, const RepoRecord& b) { return ListView1Compare(a.name, b.name) < 0; });
    QStringList names;
    for (const RepoRecord& one : expected)
        names << one.name;

    for (const std::size_t batch : {std::size_t(1), std::size_t(7), std::size_t(50), arriving.size()}) {
        table.clear();
        for (std::size_t from = 0; from < arriving.size(); from += batch)
            table.addRows({arriving.begin() + std::ptrdiff_t(from),
                           arriving.begin() + std::ptrdiff_t(std::min(arriving.size(), from + batch))});
        EXPECT_EQ(window.column(1), names) << "batches of " << batch;
        // A name already placed would go right after itself.
        for (const RepoRecord& one : arriving)
            ASSERT_EQ(names.at(table.placeOf(one.name) - 1), one.name) << one.name.toStdString();
    }
}

// The user may tick or select rows while a listing goes on; they follow their rows.
TEST_F(TableTest, TicksAndTheSelectionFollowTheirRowsWhenLaterRowsTakeTheirPlace)
{
    add(1, "mike", false);
    add(2, "zulu", false);
    table.setChecked(1, true);
    window.view()->setCurrentIndex(table.index(1, 1));
    table.addRows({record(3, "alpha", false), record(4, "november", true)});

    EXPECT_EQ(window.column(1), (QStringList{"alpha", "mike", "november", "zulu"}));
    ASSERT_EQ(window.form->checkedRecords().size(), 1u);
    EXPECT_EQ(window.form->checkedRecords()[0].name, "zulu");
    window.form->ListView1Click();
    EXPECT_EQ(window.control<QLineEdit>("clone_url")->text(), "https://host/zulu.git");
}

// Only an empty repository's name cell has a background of its own; every other cell is
// drawn on the palette's base, so a dark theme keeps its colours.
TEST_F(TableTest, EmptyRepositoryHasADistinctNameCellAndEverythingElseThePalettesBase)
{
    add(1, "empty-one", true);
    add(2, "full", false);
    add(3, "unknown", std::nullopt);
    for (int i = 0; i < 3; ++i) {
        for (int column = 0; column < 4; ++column) {
            if (window.column(1)[i] == "empty-one" && column == 1)
                EXPECT_EQ(window.background(i, column).color(), emptyNameBackground(window.view()->palette()));
            else
                EXPECT_EQ(window.background(i, column).style(), Qt::NoBrush) << i << "," << column;
        }
    }
}

double relativeLuminance(const QColor& colour)
{
    auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

// Contrast ratio as the web's accessibility guidelines define it (1 to 21).
double contrast(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette paletteOf(const QColor& base, const QColor& text)
{
    QPalette palette;
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    return palette;
}

struct PaletteCase {
    const char* name;
    QPalette palette;
};

class EmptyNameBackground : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(EmptyNameBackground, StandsOutFromTheBaseAndKeepsTheTextReadable)
{
    const QPalette& palette = GetParam().palette;
    const QColor background = emptyNameBackground(palette);
    EXPECT_GE(contrast(background, palette.color(QPalette::Text)), 4.5) << background.name().toStdString();
    EXPECT_GE(contrast(background, palette.color(QPalette::Base)), 1.4) << background.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Palettes, EmptyNameBackground,
                         ::testing::Values(PaletteCase{"blackOnWhite", paletteOf(Qt::white, Qt::black)},
                                           PaletteCase{"whiteOnDarkGrey", paletteOf(QColor(42, 42, 42), Qt::white)},
                                           PaletteCase{"lightGreyOnBlack", paletteOf(Qt::black, QColor(220, 220, 220))},
                                           PaletteCase{"darkBlueOnCream",
                                                       paletteOf(QColor(255, 250, 230), QColor(20, 20, 90))}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EmptyNameBackgroundOnBlackOnWhite, IsSilver)
{
    EXPECT_EQ(emptyNameBackground(paletteOf(Qt::white, Qt::black)), QColor(192, 192, 192));
}

// What the table draws under a dark palette: ordinary cells on the dark base, an empty
// repository's name on its own mid grey.
TEST_F(TableTest, DrawsItsRowsInTheWindowsDarkPalette)
{
    window.form->setPalette(paletteOf(QColor(30, 30, 30), QColor(230, 230, 230)));
    add(1, "empty-one", true);
    add(2, "full", false);
    window.form->resize(1062, 532);
    window.form->show();
    QCoreApplication::processEvents();

    QTableView* view = window.view();
    const QImage drawn = view->viewport()->grab().toImage();
    auto cellColour = [&](int row, int column) {
        const QRect cell = testing::rowRect(*window.form, row);
        const int x = view->horizontalHeader()->sectionViewportPosition(column) +
                      view->horizontalHeader()->sectionSize(column) - 4;
        return QColor(drawn.pixel(x * drawn.devicePixelRatio(), (cell.top() + 2) * drawn.devicePixelRatio()));
    };
    EXPECT_EQ(cellColour(0, 1), emptyNameBackground(view->palette()));
    EXPECT_EQ(cellColour(0, 2), QColor(30, 30, 30));
    EXPECT_EQ(cellColour(1, 1), QColor(30, 30, 30));
}

TEST_F(TableTest, RecordsCarryPathIdAndMarkAndCheckedOnesComeInTableOrder)
{
    RepoRecord beta = record(1, "beta", false);
    beta.description = "b desc";
    beta.path = "beta-path";
    beta.id = "42";
    table.addRows({beta});
    add(2, "alpha", true);
    add(3, "gamma", std::nullopt);
    // Ticked as the user ticks: a click on the check box.
    table.setData(table.index(2, 0), Qt::Checked, Qt::CheckStateRole);
    table.setData(table.index(1, 0), Qt::Checked, Qt::CheckStateRole);

    const std::vector<RepoRecord> checked = window.form->checkedRecords();
    ASSERT_EQ(checked.size(), 2u);
    EXPECT_EQ(checked[0].name, "beta");
    EXPECT_EQ(checked[0].caption, "1");
    EXPECT_EQ(checked[0].description, "b desc");
    EXPECT_EQ(checked[0].path, "beta-path");
    EXPECT_EQ(checked[0].id, "42");
    EXPECT_EQ(checked[0].empty, false);
    EXPECT_EQ(checked[1].name, "gamma");
    EXPECT_EQ(checked[1].path, "");
    EXPECT_FALSE(checked[1].empty.has_value());
}

TEST_F(TableTest, SelectAllChecksThenClears)
{
    add(1, "a", false);
    add(2, "b", false);
    auto* selectAll = window.control<QCheckBox>("SelectAll");
    QTest::mouseClick(selectAll, Qt::LeftButton);
    EXPECT_EQ(window.form->checkedRecords().size(), 2u);
    QTest::mouseClick(selectAll, Qt::LeftButton);
    EXPECT_TRUE(window.form->checkedRecords().empty());
}

TEST_F(TableTest, ClickingARowCopiesExactlyItsCloneAddress)
{
    add(1, "first", false);
    add(2, "second", false);
    auto* box = window.control<QLineEdit>("clone_url");

    window.form->ListView1Click(); // nothing selected yet
    EXPECT_EQ(box->text(), "clone_url");

    window.form->show();
    const QRect cell = testing::rowRect(*window.form, 1);
    QTest::mouseClick(window.view()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(box->text(), "https://host/second.git");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://host/second.git");
}

// ---- Checking many rows ----

// Rows a to e, shown; the table has the keyboard's focus.
struct CheckingTest : TableTest {
    CheckingTest()
    {
        for (const char* name : {"a", "b", "c", "d", "e"})
            add(int(table.rowCount()) + 1, name, false);
        window.form->show();
        window.view()->setFocus();
    }
    QPoint cell(int row) const { return window.view()->visualRect(table.index(row, 1)).center(); }
    void click(int row, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(window.view()->viewport(), Qt::LeftButton, modifiers, cell(row));
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(window.view(), key, modifiers); }
    std::vector<int> checkedRows() const
    {
        std::vector<int> rows;
        for (int row = 0; row < table.rowCount(); ++row)
            if (table.isChecked(row))
                rows.push_back(row);
        return rows;
    }
};

struct CheckingCase {
    const char* name;
    std::function<void(CheckingTest&)> steps;
    std::vector<int> checked;
};

class Checking : public CheckingTest, public ::testing::WithParamInterface<CheckingCase> {};

TEST_P(Checking, SpaceTurnsTheSelectedRows)
{
    EXPECT_EQ(window.view()->selectionMode(), QAbstractItemView::ExtendedSelection);
    GetParam().steps(*this);
    EXPECT_EQ(checkedRows(), GetParam().checked);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Checking,
    ::testing::Values(CheckingCase{"oneRow",
                                   [](CheckingTest& t) {
                                       t.click(1);
                                       t.key(Qt::Key_Space);
                                   },
                                   {1}},
                      CheckingCase{"oneRowTwice",
                                   [](CheckingTest& t) {
                                       t.click(1);
                                       t.key(Qt::Key_Space);
                                       t.key(Qt::Key_Space);
                                   },
                                   {}},
                      CheckingCase{"shiftClickRange",
                                   [](CheckingTest& t) {
                                       t.click(0);
                                       t.click(2, Qt::ShiftModifier);
                                       t.key(Qt::Key_Space);
                                   },
                                   {0, 1, 2}},
                      CheckingCase{"ctrlClickRows",
                                   [](CheckingTest& t) {
                                       t.click(0);
                                       t.click(3, Qt::ControlModifier);
                                       t.key(Qt::Key_Space);
                                   },
                                   {0, 3}},
                      CheckingCase{"shiftArrowKeys",
                                   [](CheckingTest& t) {
                                       t.click(1);
                                       t.key(Qt::Key_Down, Qt::ShiftModifier);
                                       t.key(Qt::Key_Down, Qt::ShiftModifier);
                                       t.key(Qt::Key_Space);
                                   },
                                   {1, 2, 3}},
                      CheckingCase{"currentRowDecides",
                                   [](CheckingTest& t) {
                                       t.table.setChecked(2, true);
                                       t.table.setChecked(4, true);
                                       t.click(2);
                                       t.click(3, Qt::ShiftModifier);
                                       t.click(2, Qt::ControlModifier); // off and on: current, still selected
                                       t.click(2, Qt::ControlModifier);
                                       t.key(Qt::Key_Space); // row 2 is checked: all selected unchecked
                                   },
                                   {4}},
                      CheckingCase{"selectAllKeys",
                                   [](CheckingTest& t) {
                                       t.click(0);
                                       t.key(Qt::Key_A, Qt::ControlModifier);
                                       t.key(Qt::Key_Space);
                                   },
                                   {0, 1, 2, 3, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

// The table is a list of rows to the keyboard too: a click or an arrow selects a whole row,
// and Tab goes on to the next control instead of to the next cell.
TEST_F(CheckingTest, TheKeysMoveByWholeRowsAndTabLeavesTheTable)
{
    QTableView* view = window.view();
    const auto selectedRows = [view] {
        std::vector<int> rows;
        for (const QModelIndex& index : view->selectionModel()->selectedRows())
            rows.push_back(index.row());
        return rows;
    };
    click(1);
    EXPECT_EQ(selectedRows(), std::vector<int>{1});
    key(Qt::Key_Down);
    EXPECT_EQ(selectedRows(), std::vector<int>{2});
    EXPECT_EQ(view->selectionModel()->selectedIndexes().size(), table.columnCount());
    const QModelIndex current = view->currentIndex();
    key(Qt::Key_Tab);
    EXPECT_EQ(view->currentIndex(), current); // not moved on to the next cell
    EXPECT_EQ(selectedRows(), std::vector<int>{2});
}

TEST_F(CheckingTest, TheContextMenuChecksAndUnchecksTheSelectedRows)
{
    QTableView* table = window.view();
    EXPECT_EQ(table->contextMenuPolicy(), Qt::ActionsContextMenu);
    ASSERT_EQ(table->actions().size(), 2);
    click(1);
    click(3, Qt::ShiftModifier);
    table->actions()[0]->trigger();
    EXPECT_EQ(checkedRows(), (std::vector<int>{1, 2, 3}));
    click(2);
    table->actions()[1]->trigger();
    EXPECT_EQ(checkedRows(), (std::vector<int>{1, 3}));
    EXPECT_EQ(table->actions()[0]->text(), "Check the selected rows");
    EXPECT_EQ(table->actions()[1]->text(), "Uncheck the selected rows");
}

TEST_F(CheckingTest, AClickAmongSeveralSelectedRowsCopiesTheClickedOne)
{
    click(0);
    click(3, Qt::ControlModifier);
    EXPECT_EQ(window.control<QLineEdit>("clone_url")->text(), "https://host/d.git");
}

// A cell whose column is too narrow for its text shows the whole text when pointed at;
// a cell shown whole shows none.
TEST_F(TableTest, ACellCutOffShowsItsWholeTextInATooltip)
{
    // Markup in an answer is shown as it is, never read.
    const QString description = "a description far too long for the <b>column</b> that shows it";
    table.addRows({RepoRecord{"1", "short", "https://host/short.git", description, {}, {}, false}});
    window.form->show();
    QTableView* view = window.view();
    view->setColumnWidth(3, 60);
    auto tipAt = [&](int column) {
        // A tip hides after a moment, not at once.
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
        const QPoint at = view->visualRect(table.index(0, column)).center();
        QHelpEvent event(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const QString tip = tipAt(3);
    EXPECT_TRUE(tip.contains(description.toHtmlEscaped())) << tip.toStdString();
    EXPECT_FALSE(tip.contains("<b>"));
    EXPECT_EQ(tipAt(1), "");
    view->setColumnWidth(3, 600);
    EXPECT_EQ(tipAt(3), "");
}

// The table draws a cell's text itself (the style would lay it out again at every paint): the
// cells must look as the style draws them, cut texts, checked, selected and struck through too.
TEST_F(TableTest, CellsLookAsTheStyleDrawsThem)
{
    RepoRecord marked{"3", "marked-for-deletion", "https://host/marked.git", "a mark", {}, {}, false};
    marked.markedOn = QStringLiteral("2026-12-24");
    table.addRows(
        {RepoRecord{"1", "alpha", "https://host/alpha.git", "a description far too long for its column", {}, {}, true},
         RepoRecord{"2", "beta", "https://host/beta.git", "", {}, {}, false}, marked});
    table.setChecked(1, true);
    window.form->show();
    QTableView* view = window.view();
    view->setColumnWidth(3, 90);
    view->selectionModel()->select(table.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const auto shot = [&] {
        view->viewport()->repaint();
        return view->viewport()->grab().toImage();
    };
    const QImage ours = shot();
    QAbstractItemDelegate* cutTextTips = view->itemDelegate();
    QStyledItemDelegate styles;
    view->setItemDelegate(&styles);
    const QImage style = shot();
    view->setItemDelegate(cutTextTips);
    ASSERT_EQ(ours.size(), style.size());
    int differing = 0;
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x)
            differing += ours.pixel(x, y) != style.pixel(x, y);
    EXPECT_EQ(differing, 0) << "of " << ours.width() * ours.height() << " pixels";
}

// ---- Listing against the simulator ----

const QString kDashes(40, '-');
const std::string kCommits29 = R"({"values": [], "pagelen": 30})";
const std::string kCommits30 = R"({"values": [], "pagelen": 300})";

hostsim::SeedRepository seedRepository(const std::string& name, bool empty, std::optional<std::string> description,
                                       std::optional<std::string> commits = std::nullopt)
{
    hostsim::SeedRepository repository;
    repository.name = name;
    repository.empty = empty;
    repository.description = std::move(description);
    repository.commitsAnswer = std::move(commits);
    return repository;
}

std::vector<hostsim::SeedRepository> numberedRepositories(int count)
{
    std::vector<hostsim::SeedRepository> repositories;
    for (int i = 1; i <= count; ++i)
        repositories.push_back(
            seedRepository("repo-" + std::to_string(1000 + i), false, "number " + std::to_string(i)));
    return repositories;
}

// One account of the credentials file, and what the simulator holds for it.
struct Account {
    QString label;
    Kind kind = Kind::Github;
    std::vector<hostsim::SeedRepository> repositories;
    QString fileToken; // what the credentials file says; empty: the seeded token
};

QString seededToken(const Account& account)
{
    return "token-" + account.label;
}
std::string ownerOf(Kind kind)
{
    return kind == Kind::Bitbucket ? "team" : "octo";
}
QString idOf(Kind kind)
{
    return kind == Kind::Bitbucket ? "team,dev@example.com" : "octo";
}

// A simulator over HTTPS and a window whose credentials file points at it.
class Hosted {
public:
    explicit Hosted(const std::vector<Account>& accounts, const QStringList& moreCredentials = {})
        : server(seedOf(accounts), hostsim::ServerOptions{true, CaDirectory::path().toStdString()})
    {
        server.start();
        QStringList lines;
        for (const Account& account : accounts)
            lines << "free text" << account.label << QString::fromStdString(server.baseUrl(account.kind))
                  << idOf(account.kind) << (account.fileToken.isEmpty() ? seededToken(account) : account.fileToken);
        window = std::make_unique<Window>(lines + moreCredentials);
    }

    // Picks account i in the selector and presses List, as the user does.
    void list(int account = 0)
    {
        window->control<QComboBox>("ComboBox1")->setCurrentIndex(account);
        QTest::mouseClick(window->control<QPushButton>("List"), Qt::LeftButton);
        testing::waitForRun(*window->form);
    }

    QString caption(const char* label) const { return window->control<QLabel>(label)->text(); }
    QStringList memoLines() const { return window->control<common::OutputView>("Memo1")->text().split('\n'); }
    std::vector<std::string> requestTargets() const
    {
        std::vector<std::string> targets;
        for (const hostsim::RecordedRequest& request : server.requests())
            targets.push_back(request.target);
        return targets;
    }
    hostsim::Repository repository(Kind kind, const std::string& name) const
    {
        for (const hostsim::Repository& repository : server.repositories(kind, ownerOf(kind)))
            if (repository.name == name)
                return repository;
        ADD_FAILURE() << "no repository " << name;
        return {};
    }
    QString cloneUrl(Kind kind, const std::string& name) const
    {
        return QString::fromStdString(server.cloneUrl(kind, ownerOf(kind), repository(kind, name).path));
    }

    hostsim::Server server;
    std::unique_ptr<Window> window;

private:
    static hostsim::Seed seedOf(const std::vector<Account>& accounts)
    {
        hostsim::Seed seed;
        for (const Account& account : accounts) {
            hostsim::SeedAccount seeded;
            seeded.kind = account.kind;
            seeded.login = account.kind == Kind::Bitbucket ? "dev" : "octo";
            seeded.token = seededToken(account).toStdString();
            if (account.kind == Kind::Bitbucket) {
                seeded.workspace = "team";
                seeded.email = "dev@example.com";
            }
            seeded.repositories = account.repositories;
            seed.accounts.push_back(seeded);
        }
        return seed;
    }
};

int frameErrorCount()
{
    return int(common::testing::frameErrors().errors.size());
}

struct ListingCase {
    const char* test;
    Kind kind;
    QString label;
    QString addressTail;     // Label1 after the base address
    std::string firstTarget; // the first request as the simulator saw it
    QString authorisation;   // the first request's Authorization (or PRIVATE-TOKEN) header
    QString label5;
    bool migrateEnabled;
    bool hasPath;
    bool hasId;
    std::string memoRepository; // whose lines open the memo
    QStringList memoStart;      // {url} {id} stand for that repository's
    int memoLineCount;
};

class ListingCaseTest : public ::testing::TestWithParam<ListingCase> {};

// Answer order beta, alpha2, Alpha; only Alpha is empty. bitbucket decides emptiness by
// the length of the commits answer: 30 bytes (beta) is not empty, 29 (Alpha) is.
TEST_P(ListingCaseTest, FillsTableMemoAndLabels)
{
    const ListingCase& c = GetParam();
    Hosted hosted({{c.label,
                    c.kind,
                    {seedRepository("beta", false, "first one", kCommits30), seedRepository("alpha2", false, {}),
                     seedRepository("Alpha", true, "the empty one", kCommits29)}}});
    const int errorsBefore = frameErrorCount();
    hosted.list();
    ASSERT_EQ(frameErrorCount(), errorsBefore) << common::testing::frameErrors().errors.join("\n").toStdString();

    Window& window = *hosted.window;
    EXPECT_EQ(window.column(1), (QStringList{"Alpha", "alpha2", "beta"}));
    EXPECT_EQ(window.column(0), (QStringList{"3", "2", "1"}));
    EXPECT_EQ(window.column(3), (QStringList{"the empty one", "", "first one"}));
    const QStringList names{"Alpha", "alpha2", "beta"};
    for (int i = 0; i < 3; ++i) {
        const RepoRecord record = window.table().record(i);
        const hostsim::Repository seeded = hosted.repository(c.kind, names[i].toStdString());
        EXPECT_EQ(record.clone_url, hosted.cloneUrl(c.kind, seeded.name)) << record.name.toStdString();
        EXPECT_EQ(record.path, c.hasPath ? QString::fromStdString(seeded.path) : "") << record.name.toStdString();
        EXPECT_EQ(record.id, c.hasId ? QString::number(seeded.id) : "") << record.name.toStdString();
        EXPECT_EQ(record.empty, i == 0) << record.name.toStdString();
        if (i == 0)
            EXPECT_EQ(window.background(i, 1).color(), QColor(192, 192, 192));
        else
            EXPECT_EQ(window.background(i, 1).style(), Qt::NoBrush);
    }

    const QString base = QString::fromStdString(hosted.server.baseUrl(c.kind));
    EXPECT_EQ(hosted.caption("Label1"), base + c.addressTail);
    EXPECT_EQ(hosted.caption("Label2"), QString(hostsim::kindWord(c.kind)));
    EXPECT_EQ(hosted.caption("Label3"), "3");
    EXPECT_EQ(hosted.caption("Label5"), c.label5);
    EXPECT_EQ(window.control<QPushButton>("Migrate")->isEnabled(), c.migrateEnabled);
    EXPECT_EQ(window.control<QLineEdit>("id")->text(), idOf(c.kind));
    EXPECT_EQ(window.control<QLineEdit>("pat")->text(), QString(("token-" + c.label).size(), '*'));

    const std::vector<hostsim::RecordedRequest> requests = hosted.server.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].target, c.firstTarget);
    const std::string authorisationName = c.kind == Kind::Gitlab ? "PRIVATE-TOKEN" : "Authorization";
    EXPECT_EQ(QString::fromStdString(requests[0].header(authorisationName)), c.authorisation);

    const hostsim::Repository opening = hosted.repository(c.kind, c.memoRepository);
    const QStringList memo = hosted.memoLines();
    EXPECT_EQ(memo.size(), c.memoLineCount);
    for (int i = 0; i < c.memoStart.size() && i < memo.size(); ++i) {
        QString expected = c.memoStart[i];
        expected.replace("{url}", hosted.cloneUrl(c.kind, c.memoRepository))
            .replace("{id}", QString::number(opening.id));
        EXPECT_EQ(memo[i], expected) << "memo line " << i;
    }
}

const QString kBitbucketBasic = "Basic " + QByteArray("dev@example.com:token-bitbucket-main").toBase64();

INSTANTIATE_TEST_SUITE_P(
    Kinds, ListingCaseTest,
    ::testing::Values(
        ListingCase{"Github", Kind::Github, "github-main", "/user/repos?per_page=100",
                    "/github/user/repos?per_page=100", "bearer token-github-main", "0", true, false, true, "beta",
                    QStringList{"", "1" + kDashes, "name: beta", "empty: false", "clone_url: {url}",
                                "description: first one", "id: {id}", "date: 2024-01-15T09:30:00Z", "private: public",
                                "clone_url: {url}", "", "2" + kDashes, "name: alpha2"},
                    30},
        ListingCase{"Gitlab", Kind::Gitlab, "my-gitlab", "/users/octo/projects?per_page=100&page=1",
                    "/gitlab/api/v4/users/octo/projects?per_page=100&page=1", "token-my-gitlab", "true", true, true,
                    true, "beta",
                    QStringList{"", "1" + kDashes, "name: beta", "empty: false", "clone_url: {url}",
                                "description: first one", "path: beta", "id: {id}", "date: 2024-01-15T09:30:00.000Z",
                                "private: public", "clone_url: {url}", ""},
                    33},
        ListingCase{"Gitea", Kind::Gitea, "gitea-home", "/user/repos", "/gitea/api/v1/user/repos?page=1&limit=50",
                    "token token-gitea-home", "true", true, false, true, "beta",
                    QStringList{"", "1" + kDashes, "name: beta", "empty: false", "clone_url: {url}",
                                "description: first one", "id: {id}", "date: 2024-01-15T09:30:00Z", "private: false",
                                "clone_url: {url}", ""},
                    30},
        // Each emptiness check replaces the memo: the last commits answer stays, then
        // the last repository's lines from clone_url on.
        ListingCase{"Bitbucket", Kind::Bitbucket, "bitbucket-main", "/team/?pagelen=100",
                    "/bitbucket/2.0/repositories/team/?pagelen=100", kBitbucketBasic, "bitbucket", false, false, false,
                    "Alpha",
                    QStringList{QString::fromStdString(kCommits29), "clone_url: {url}", "description: the empty one",
                                "date: 2024-01-15T09:30:00.000000+00:00", "private: false", "clone_url: {url}"},
                    6}),
    [](const ::testing::TestParamInfo<ListingCase>& info) { return std::string(info.param.test); });

TEST(HostedListing, GiteaAccountOf120RepositoriesTakesThreePagesOf50)
{
    Hosted hosted({{"gitea-big", Kind::Gitea, numberedRepositories(120)}});
    hosted.list();
    EXPECT_EQ(hosted.window->table().rowCount(), 120);
    EXPECT_EQ(hosted.caption("Label3"), "120");
    // Pages 2 and 3 go out at once: the server may take either first.
    std::vector<std::string> targets = hosted.requestTargets();
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets, (std::vector<std::string>{"/gitea/api/v1/user/repos?page=1&limit=50",
                                                 "/gitea/api/v1/user/repos?page=2&limit=50",
                                                 "/gitea/api/v1/user/repos?page=3&limit=50"}));
}

// 100 a page, github's most.
TEST(HostedListing, GithubAccountOf250RepositoriesIsListedWhole)
{
    Hosted hosted({{"github-big", Kind::Github, numberedRepositories(250)}});
    hosted.list();
    EXPECT_EQ(hosted.window->table().rowCount(), 250);
    EXPECT_EQ(hosted.window->column(1).first(), "repo-1001");
    EXPECT_EQ(hosted.window->column(1).last(), "repo-1250");
    EXPECT_EQ(hosted.requestTargets().size(), 3u);
    EXPECT_EQ(hosted.requestTargets().front(), "/github/user/repos?per_page=100");
}

TEST(HostedListing, GiteaDescriptionsHoldingBracketsArriveUnchanged)
{
    std::vector<hostsim::SeedRepository> repositories = numberedRepositories(60);
    repositories[0].description = "first ][ page";
    repositories[55].description = "[\"second\"][page]";
    Hosted hosted({{"gitea-brackets", Kind::Gitea, repositories}});
    hosted.list();
    const QStringList descriptions = hosted.window->column(3);
    ASSERT_EQ(descriptions.size(), 60);
    EXPECT_EQ(descriptions[0], "first ][ page");
    EXPECT_EQ(descriptions[55], "[\"second\"][page]");
    EXPECT_TRUE(hosted.memoLines().contains("description: first ][ page"));
}

TEST(HostedListing, WrongTokenListsNothingWithoutAnErrorBox)
{
    Hosted hosted({{"github-main", Kind::Github, numberedRepositories(3), "not-the-token"}});
    const int errorsBefore = frameErrorCount();
    hosted.list();
    EXPECT_EQ(frameErrorCount(), errorsBefore);
    EXPECT_EQ(hosted.window->table().rowCount(), 0);
    EXPECT_EQ(hosted.window->form->responseKind(), HostKind::unknown);
    EXPECT_EQ(hosted.caption("Label1"),
              QString::fromStdString(hosted.server.baseUrl(Kind::Github)) + "/user/repos?per_page=100");
    EXPECT_EQ(hosted.caption("Label2"), "github");
    EXPECT_EQ(hosted.caption("Label3"), "Label1");
}

// A refused first page: the table is emptied as the listing of an error answer always
// left it, and the log and the status strip say why, in the service's words, until the
// next run starts.
struct RefusedCase {
    const char* test;
    Kind kind;
    QString label;
    int faultStatus; // 0: the service refuses the wrong token itself
    std::string faultBody;
    std::string said;
};

class RefusedListing : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedListing, SaysWhyInTheLogAndTheStatusStripUntilTheNextRun)
{
    const RefusedCase& c = GetParam();
    const int errorsBefore = frameErrorCount(); // counted over the whole test program
    Hosted hosted({{"gitea-home", Kind::Gitea, numberedRepositories(2)},
                   {c.label, c.kind, numberedRepositories(3), c.faultStatus ? "" : "not-the-token"}});
    QLabel* strip = hosted.window->control<QLabel>("RunStatus");
    hosted.list(0);
    ASSERT_EQ(hosted.window->table().rowCount(), 2);
    EXPECT_FALSE(strip->isVisibleTo(hosted.window->form.get()));
    if (c.faultStatus) {
        hostsim::Fault refusal{hostsim::FaultType::Answer, hostsim::kindWord(c.kind), 0, 1};
        refusal.status = c.faultStatus;
        refusal.body = c.faultBody;
        hosted.server.addFault(refusal);
    }

    hosted.list(1);
    EXPECT_EQ(hosted.window->table().rowCount(), 0);
    EXPECT_EQ(hosted.memoLines().join('|').toStdString(), c.said);
    EXPECT_EQ(hosted.caption("Label2"), hostsim::kindWord(c.kind));
    EXPECT_EQ(strip->text().toStdString(), c.said);
    EXPECT_TRUE(strip->isVisibleTo(hosted.window->form.get()));
    EXPECT_EQ(frameErrorCount(), errorsBefore);

    hosted.list(0);
    EXPECT_EQ(hosted.window->table().rowCount(), 2);
    EXPECT_FALSE(strip->isVisibleTo(hosted.window->form.get()));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RefusedListing,
    ::testing::Values(
        RefusedCase{"github_wrong_token", Kind::Github, "github-main", 0, "", "listing refused: 401 Bad credentials"},
        RefusedCase{"gitlab_wrong_token", Kind::Gitlab, "gitlab-main", 0, "", "listing refused: 401 401 Unauthorized"},
        RefusedCase{"gitea_forbidden", Kind::Gitea, "gitea-work", 403,
                    R"({"message":"token does not have at least one of required scope(s): [read:repository]"})",
                    "listing refused: 403 token does not have at least one of required scope(s): "
                    "[read:repository]"},
        RefusedCase{"bitbucket_not_found", Kind::Bitbucket, "bitbucket-main", 404,
                    R"({"type":"error","error":{"message":"No workspace with identifier 'team'."}})",
                    "listing refused: 404 No workspace with identifier 'team'."}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.test); });

TEST(HostedListing, LabelOfNoKindChangesOnlyLabel1AndLabel2)
{
    Hosted hosted({{"gitea-home", Kind::Gitea, numberedRepositories(2)}},
                  {"free text", "nothing", "http://127.0.0.1:1", "someone", "tok"});
    hosted.list(0);
    const QStringList rowsBefore = hosted.window->column(1);
    const QStringList memoBefore = hosted.memoLines();
    hosted.server.clearRequests();

    hosted.list(1);
    EXPECT_EQ(hosted.caption("Label1"), "");
    EXPECT_EQ(hosted.caption("Label2"), "unknown kind");
    EXPECT_EQ(hosted.caption("Label3"), "2");
    EXPECT_EQ(hosted.caption("Label5"), "false");
    EXPECT_EQ(hosted.window->column(1), rowsBefore);
    EXPECT_EQ(hosted.memoLines(), memoBefore);
    EXPECT_TRUE(hosted.server.requests().empty());
}

// The rows arrive page by page: those of the pages before the failure stay, as at a Cancel.
TEST(HostedListing, ConnectionCutOnPage2ShowsTheErrorAndKeepsTheRowsOfPage1)
{
    Hosted hosted({{"gitea-home", Kind::Gitea, numberedRepositories(60)}});
    hosted.list();
    ASSERT_EQ(hosted.window->table().rowCount(), 60);

    hosted.server.addFault({hostsim::FaultType::Cut, "page=2"});
    const int errorsBefore = frameErrorCount();
    hosted.list();
    EXPECT_EQ(frameErrorCount(), errorsBefore + 1);
    EXPECT_EQ(hosted.window->table().rowCount(), 50);
    EXPECT_EQ(hosted.window->column(1).last(), "repo-1050");
}

TEST(HostedListing, ConnectionCutOnPage1ShowsTheErrorAndKeepsTheTable)
{
    Hosted hosted({{"gitea-home", Kind::Gitea, numberedRepositories(60)}});
    hosted.list();
    const QStringList rowsBefore = hosted.window->column(1);

    hosted.server.addFault({hostsim::FaultType::Cut, "page=1"});
    const int errorsBefore = frameErrorCount();
    hosted.list();
    EXPECT_EQ(frameErrorCount(), errorsBefore + 1);
    EXPECT_EQ(hosted.window->column(1), rowsBefore);
}

TEST(HostedListing, ConnectionCutInAnEmptinessCheckKeepsTheRowsAlreadyAdded)
{
    Hosted hosted({{"bitbucket-main", Kind::Bitbucket, numberedRepositories(3)}});
    // The second repository's: the commits requests go a few at once.
    hosted.server.addFault({hostsim::FaultType::Cut, "/repo-1002/commits"});
    const int errorsBefore = frameErrorCount();
    hosted.list();
    EXPECT_EQ(frameErrorCount(), errorsBefore + 1);
    EXPECT_EQ(hosted.window->column(1), (QStringList{"repo-1001", "repo-1002"}));
    EXPECT_EQ(hosted.window->column(2)[0], hosted.cloneUrl(Kind::Bitbucket, "repo-1001"));
    EXPECT_EQ(hosted.window->column(2)[1], "");
}

// The name comes from the service's answer; it must stay one segment of the address.
// bitbucket finds a repository by its slug ("a-b?c" for "a b?c"), which comes from the answer.
TEST(HostedListing, BitbucketEmptinessCheckEncodesTheSlugAsOneSegment)
{
    Hosted hosted({{"bitbucket-main", Kind::Bitbucket, {seedRepository("a b?c", false, "odd name")}}});
    hosted.list();
    const std::vector<std::string> targets = hosted.requestTargets();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[1], "/bitbucket/2.0/repositories/team/a-b%3Fc/commits");
}

TEST(HostedListing, SelectAllToggleSurvivesAListing)
{
    Hosted hosted({{"gitea-home", Kind::Gitea, numberedRepositories(3)}});
    auto* selectAll = hosted.window->control<QCheckBox>("SelectAll");
    hosted.list();
    QTest::mouseClick(selectAll, Qt::LeftButton);
    EXPECT_EQ(hosted.window->form->checkedRecords().size(), 3u);

    hosted.list();
    EXPECT_TRUE(hosted.window->form->checkedRecords().empty());
    QTest::mouseClick(selectAll, Qt::LeftButton); // the toggle was set: this click clears
    EXPECT_TRUE(hosted.window->form->checkedRecords().empty());
    QTest::mouseClick(selectAll, Qt::LeftButton);
    EXPECT_EQ(hosted.window->form->checkedRecords().size(), 3u);
}

TEST(HostedListing, ClickOnAListedRowCopiesItsCloneAddress)
{
    Hosted hosted({{"gitlab-main", Kind::Gitlab, {seedRepository("My Project", false, "spaces in the name")}}});
    hosted.list();
    hosted.window->form->show();
    QTest::mouseClick(hosted.window->view()->viewport(), Qt::LeftButton, {},
                      testing::rowRect(*hosted.window->form, 0).center());
    const QString expected = hosted.cloneUrl(Kind::Gitlab, "My Project");
    EXPECT_EQ(hosted.window->control<QLineEdit>("clone_url")->text(), expected);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
}

} // namespace
} // namespace repodesk
