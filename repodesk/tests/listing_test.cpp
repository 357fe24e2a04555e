// The repository table and the listing: order, marks, check boxes, clicks, pages.
#include "repodesk/Unit1.h"
#include "repodesk/listing_pages.h"
#include "repodesk/repo_table.h"
#include "repodesk/tests/recording_prompts.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace repodesk
{
namespace
{

// A window over a credentials file of the given 5-line records.
class Window
{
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
    QTreeWidget* table() const { return control<QTreeWidget>("ListView1"); }
    RepoTable repoTable() const { return RepoTable(table()); }

    QStringList column(int column) const
    {
        QStringList texts;
        for (int i = 0; i < table()->topLevelItemCount(); ++i)
            texts << table()->topLevelItem(i)->text(column);
        return texts;
    }

    QTemporaryDir dir;
    testing::RecordingPrompts prompts;
    std::unique_ptr<TForm1> form;
};

struct NameOrder {
    const char* test;
    QString first;
    QString second;
    int sign;
};

class NameOrderTest : public ::testing::TestWithParam<NameOrder>
{
};

TEST_P(NameOrderTest, ComparesAtoZWithoutCaseAndTheRestByCodeValue)
{
    const NameOrder& order = GetParam();
    const int result = ListView1Compare(order.first, order.second);
    EXPECT_EQ((result > 0) - (result < 0), order.sign);
}

INSTANTIATE_TEST_SUITE_P(Names, NameOrderTest,
                         ::testing::Values(NameOrder{"SameLettersOtherCase", "Alpha", "aLPHA", 0},
                                           NameOrder{"LetterBeforeLetter", "alpha", "Beta", -1},
                                           NameOrder{"PrefixFirst", "alpha", "alpha2", -1},
                                           // a-z count as A-Z, so "_" (between Z and a) sorts after every letter.
                                           NameOrder{"UnderscoreAfterLetters", "a_b", "aZb", 1},
                                           NameOrder{"DigitBeforeLetter", "9", "a", -1},
                                           NameOrder{"AccentedLettersKeepTheirCase", u"\u00e9"_qs, u"\u00c9"_qs, 1},
                                           NameOrder{"Equal", "x-1", "x-1", 0}),
                         [](const ::testing::TestParamInfo<NameOrder>& info) { return std::string(info.param.test); });

struct TableTest : ::testing::Test {
    Window window;
    RepoTable table = window.repoTable();

    QTreeWidgetItem* add(int position, const QString& name, std::optional<bool> empty)
    {
        QTreeWidgetItem* row = table.addRow(QString::number(position), name);
        table.setCloneUrl(row, "https://host/" + name + ".git");
        if (empty)
            table.setEmptyMark(row, *empty);
        return row;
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

TEST_F(TableTest, EmptyRepositoryHasASilverNameCellAndEverythingElseIsWhite)
{
    add(1, "empty-one", true);
    add(2, "full", false);
    add(3, "unknown", std::nullopt);
    const QColor silver(192, 192, 192);
    const QColor white(255, 255, 255);
    for (int i = 0; i < 3; ++i) {
        const QTreeWidgetItem* row = window.table()->topLevelItem(i);
        for (int column = 0; column < 4; ++column) {
            const bool silverCell = row->text(1) == "empty-one" && column == 1;
            EXPECT_EQ(row->background(column).color(), silverCell ? silver : white) << i << "," << column;
        }
    }
}

TEST_F(TableTest, RecordsCarryPathIdAndMarkAndCheckedOnesComeInTableOrder)
{
    QTreeWidgetItem* beta = add(1, "beta", false);
    table.setDescription(beta, "b desc");
    table.setPath(beta, "beta-path");
    table.setId(beta, "42");
    add(2, "alpha", true);
    add(3, "gamma", std::nullopt);
    window.table()->topLevelItem(2)->setCheckState(0, Qt::Checked);
    window.table()->topLevelItem(1)->setCheckState(0, Qt::Checked);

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
    QTreeWidget* view = window.table();
    const QRect cell = view->visualItemRect(view->topLevelItem(1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(box->text(), "https://host/second.git");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://host/second.git");
}

struct LinkCase {
    const char* test;
    QByteArray header;
    QString next;
};

class NextLinkTest : public ::testing::TestWithParam<LinkCase>
{
};

TEST_P(NextLinkTest, FindsTheNextEntry)
{
    EXPECT_EQ(nextLink(GetParam().header, "https://h:8443/api/user/repos?page=1"), GetParam().next);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, NextLinkTest,
    ::testing::Values(
        LinkCase{"NextThenLast",
                 R"(<https://h:8443/api/user/repos?page=2>; rel="next", <https://h:8443/x?page=9>; rel="last")",
                 "https://h:8443/api/user/repos?page=2"},
        LinkCase{"LastThenNext", R"(<https://h:8443/a?page=9>; rel="last", <https://h:8443/a?page=3>; rel="next")",
                 "https://h:8443/a?page=3"},
        LinkCase{"UnquotedAmongSeveral", "</a?page=2>; rel=\"prev next\"", "https://h:8443/a?page=2"},
        LinkCase{"RelativeAddress", "</api/user/repos?page=2>; rel=next", "https://h:8443/api/user/repos?page=2"},
        LinkCase{"OnlyPrevious", R"(<https://h:8443/a?page=1>; rel="prev")", ""},
        LinkCase{"NextPageIsNotNext", R"(<https://h:8443/a?page=1>; rel="nextpage")", ""}, LinkCase{"Absent", "", ""}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.test); });

TEST(SameOrigin, NeedsSchemeHostAndPort)
{
    EXPECT_TRUE(sameOrigin("https://h/a?page=2", "https://H:443/b"));
    EXPECT_FALSE(sameOrigin("https://other/a", "https://h/a"));
    EXPECT_FALSE(sameOrigin("http://h/a", "https://h/a"));
    EXPECT_FALSE(sameOrigin("https://h:8443/a", "https://h/a"));
}

TEST(ListingPages, ArraysJoinIntoOneArray)
{
    ListingPages pages;
    EXPECT_TRUE(pages.add(R"([{"name":"a]["}])"));
    EXPECT_TRUE(pages.add(R"([{"name":"b"},{"name":"c"}])"));
    EXPECT_FALSE(pages.add("[]"));
    EXPECT_EQ(pages.joined().dump(), R"([{"name":"a]["},{"name":"b"},{"name":"c"}])");
}

TEST(ListingPages, BitbucketValuesJoinIntoTheFirstPageObject)
{
    ListingPages pages;
    EXPECT_TRUE(pages.add(R"({"values":[{"scm":"git"}],"next":"https://h/ws/?page=2"})"));
    EXPECT_EQ(pages.bitbucketNext(), "https://h/ws/?page=2");
    EXPECT_TRUE(pages.add(R"({"values":[{"scm":"hg"}]})"));
    EXPECT_EQ(pages.bitbucketNext(), "");
    EXPECT_EQ(pages.joined()["values"].size(), 2u);
    EXPECT_EQ(pages.joined()["values"][1]["scm"], "hg");
}

TEST(ListingPages, AnErrorPageEndsThePagingAndAFirstErrorPageIsKept)
{
    ListingPages first;
    EXPECT_FALSE(first.add(R"({"message":"Bad credentials"})"));
    EXPECT_EQ(first.joined()["message"], "Bad credentials");

    ListingPages later;
    EXPECT_TRUE(later.add(R"([{"name":"a"}])"));
    EXPECT_FALSE(later.add(R"({"message":"rate limited"})"));
    EXPECT_FALSE(later.add("not json"));
    EXPECT_EQ(later.joined().dump(), R"([{"name":"a"}])");

    ListingPages garbage;
    EXPECT_FALSE(garbage.add("<html>"));
    EXPECT_TRUE(garbage.joined().is_discarded());
}

} // namespace
} // namespace repodesk
