// The filter box above the table: the rows it hides, the count in the status strip, and
// SelectAll and Delete taking the rows shown only.
#include "repodesk/window/testing/operations_fixture.h"

#include "repodesk/window/repo_table_model.h"

#include <QHeaderView>
#include <QTableView>
#include <QTest>

namespace repodesk {
namespace {

using hostsim::Kind;

class Filter : public testing::Operations {
protected:
    QLineEdit* box() const { return control<QLineEdit>("FilterBox"); }
    QStringList shownNames() const
    {
        const auto* view = control<QTableView>("ListView1");
        QStringList names;
        for (int row = 0; row < testing::tableRows(*form); ++row)
            if (!view->isRowHidden(row))
                names << testing::cellText(*form, row, 1);
        return names;
    }
    void list(const QString& label)
    {
        select(label);
        form->ListClick();
        testing::waitForRun(*form);
    }
};

TEST_F(Filter, HidesTheRowsWhoseNameOwnerAndDescriptionLackTheText)
{
    list("gitea-main"); // taken, a, b, c, twin; twin's description is its own
    ASSERT_EQ(tableNames(), (QStringList{"a", "b", "c", "taken", "twin"}));
    EXPECT_TRUE(text("FilterCount").isEmpty());
    const struct {
        const char* typed;
        QStringList shown;
    } rows[] = {
        {"TWIN", {"twin"}},                        // the name, without regard to case
        {"sibling", {"twin"}},                     // the description
        {"tea", {"a", "b", "c", "taken", "twin"}}, // the owner
        {"nothing-like-it", {}},
        {"", {"a", "b", "c", "taken", "twin"}},
    };
    for (const auto& row : rows) {
        box()->setText(row.typed);
        EXPECT_EQ(shownNames(), row.shown) << row.typed;
    }
    box()->setText("tak"); // "taken", and its description "About taken"
    EXPECT_EQ(text("FilterCount"), "1 of 5 rows shown");
}

TEST_F(Filter, SelectAllAndDeleteTakeTheShownRowsOnly)
{
    list("gitea-main");
    testing::tableModel(*form).setChecked(int(tableNames().indexOf("c")), true); // hidden below
    box()->setText("ta"); // "taken" and "About taken"; twin's description is its own
    ASSERT_EQ(shownNames(), QStringList{"taken"});
    form->SelectAllClick();
    std::vector<std::string> checked;
    for (const RepoRecord& record : form->checkedRecords())
        checked.push_back(record.name.toStdString());
    EXPECT_EQ(checked, std::vector<std::string>{"taken"});

    server.clearRequests();
    form->DeleteClick();
    testing::waitForRun(*form);
    std::vector<std::string> deleted;
    for (const hostsim::RecordedRequest& request : sent("DELETE"))
        deleted.push_back(request.target);
    EXPECT_EQ(deleted, std::vector<std::string>{target(Kind::Gitea, "/repos/tea/taken")});
    EXPECT_TRUE(exists(Kind::Gitea, "tea", "c"));
}

TEST_F(Filter, CtrlFMovesToTheBoxAndEscClearsIt)
{
    list("gitea-main");
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(box()->hasFocus());
    QTest::keyClicks(box(), "twin");
    EXPECT_EQ(shownNames(), QStringList{"twin"});
    QTest::keyClick(box(), Qt::Key_Escape);
    EXPECT_TRUE(box()->text().isEmpty());
    EXPECT_EQ(shownNames().size(), 5);
}

TEST_F(Filter, AHeaderClickOrdersByItsColumnAndListGivesTheUsualOrderBack)
{
    list("gitea-main");
    const QStringList usual{"a", "b", "c", "taken", "twin"};
    ASSERT_EQ(tableNames(), usual);
    auto* header = control<QTableView>("ListView1")->horizontalHeader();
    // twin's description, "the same as its sibling", comes after every "About ...".
    emit header->sectionClicked(RepoTableModel::descriptionColumn);
    EXPECT_EQ(tableNames(), usual);
    emit header->sectionClicked(RepoTableModel::descriptionColumn);
    EXPECT_EQ(tableNames(), (QStringList{"twin", "taken", "c", "b", "a"}));
    testing::tableModel(*form).setChecked(0, true);
    EXPECT_EQ(form->checkedRecords().front().name, "twin");
    emit header->sectionClicked(RepoTableModel::nameColumn);
    EXPECT_EQ(tableNames(), usual);
    emit header->sectionClicked(RepoTableModel::nameColumn);
    EXPECT_EQ(tableNames(), (QStringList{"twin", "taken", "c", "b", "a"}));
    form->ListClick();
    testing::waitForRun(*form);
    EXPECT_EQ(tableNames(), usual);
    EXPECT_FALSE(header->isSortIndicatorShown());
}

} // namespace
} // namespace repodesk
