// The main window as a desktop window: it starts at the form's size, grows and shrinks
// with the table and memos taking the room, and its selectors show what they will use.
#include "common/widgets/screen_fit.h"
#include "repodesk/window/Unit1.h"
#include "repodesk/window/testing/recording_prompts.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace repodesk {
namespace {

const QString kLongLabel = QStringLiteral("gitea-self-hosted-at-the-office-for-the-whole-team-and-guests");

// A window over a plain credentials file of accounts with the given labels.
struct Desk {
    explicit Desk(const QStringList& labels)
    {
        QStringList lines;
        for (const QString& label : labels)
            lines << "free" << label << "https://host.example/api"
                  << "owner"
                  << "token";
        QFile file(dir.filePath("noenc-urls-pats.txt"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((lines.join("\n") + "\n").toUtf8());
        file.close();
        form = std::make_unique<TForm1>(QStringList{}, dir.path(), prompts);
    }

    template <class T> T* control(const char* name) const
    {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Lays the window out at a size, as showing it would.
    void layOutAt(const QSize& size)
    {
        form->resize(size);
        form->show();
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    testing::RecordingPrompts prompts;
    std::unique_ptr<TForm1> form;
};

const char* const kControls[] = {"ComboBox1",    "List",      "Delete",    "Create",    "CheckBox1", "Migrate",
                                 "ComboBox2",    "id",        "pat",       "cprefix",   "Prefix",    "LabeledEdit1",
                                 "LabeledEdit2", "clone_url", "SelectAll", "ListView1", "Memo1",     "Memo2"};

// 1280 x 800 pixels at a scale factor of 1.5, as the window sees the screen.
const QRect kSmallScreen(0, 0, 853, 533);

TEST(MainWindow, StartsAtTheFormsSizeAndShrinksToASmallScreen)
{
    Desk desk({"github-main", kLongLabel});
    EXPECT_EQ(desk.form->size(), QSize(1062, 532));
    const QSize minimum = desk.form->minimumSizeHint();
    EXPECT_EQ(common::sizeWithin(desk.form->size(), minimum, kSmallScreen),
              kSmallScreen.size() - common::kWindowFrameAllowance);
}

struct SizeCase {
    const char* name;
    QSize size; // empty: the window's minimum
};

class MainWindowAt : public ::testing::TestWithParam<SizeCase> {};

// At every size every control is whole, inside the window and clear of the others, and
// no caption, however long, widens the window.
TEST_P(MainWindowAt, ControlsStayWholeAndApart)
{
    Desk desk({"github-main", kLongLabel});
    desk.control<QLabel>("Label1")->setText(QString(300, QLatin1Char('x')));
    desk.control<QLabel>("Label5")->setText(QString(300, QLatin1Char('y')));
    const QSize size = GetParam().size.isEmpty() ? desk.form->minimumSizeHint() : GetParam().size;
    desk.layOutAt(size);
    ASSERT_EQ(desk.form->size(), size);

    std::vector<std::pair<const char*, QRect>> placed;
    for (const char* name : kControls) {
        const QWidget* control = desk.control<QWidget>(name);
        const QRect area = control->geometry();
        EXPECT_TRUE(desk.form->rect().contains(area)) << name;
        // As narrow as the control's own minimum at most: its text still fits.
        const int least = control->minimumWidth() > 0
                              ? control->minimumWidth()
                              : control->minimumSizeHint().boundedTo(control->maximumSize()).width();
        EXPECT_GE(area.width(), least) << name;
        for (const auto& [other, otherArea] : placed)
            EXPECT_FALSE(area.intersects(otherArea)) << name << " overlaps " << other;
        placed.emplace_back(name, area);
    }
    EXPECT_TRUE(common::sizeWithin(desk.form->minimumSizeHint(), {}, kSmallScreen) == desk.form->minimumSizeHint())
        << "the minimum does not fit a 1280 x 800 screen at a scale factor of 1.5";
}

INSTANTIATE_TEST_SUITE_P(Sizes, MainWindowAt,
                         ::testing::Values(SizeCase{"minimum", {}}, SizeCase{"formSize", {1062, 532}},
                                           SizeCase{"smallScreen", kSmallScreen.size() - common::kWindowFrameAllowance},
                                           SizeCase{"large", {1900, 1000}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MainWindow, ExtraRoomGoesToTheTableAndBothMemos)
{
    Desk desk({"github-main"});
    desk.layOutAt({1062, 532});
    auto geometries = [&] {
        std::map<std::string, QRect> areas;
        for (const char* name : kControls)
            areas[name] = desk.control<QWidget>(name)->geometry();
        return areas;
    };
    const auto before = geometries();
    desk.layOutAt({1462, 832});
    const auto after = geometries();

    for (const char* grows : {"ListView1", "Memo1", "Memo2"}) {
        EXPECT_GT(after.at(grows).width(), before.at(grows).width()) << grows;
        EXPECT_GT(after.at(grows).height(), before.at(grows).height()) << grows;
    }
    for (const char* name : kControls) {
        const std::string control(name);
        if (control != "ListView1" && control != "Memo1" && control != "Memo2") {
            EXPECT_EQ(after.at(name).size(), before.at(name).size()) << name;
        }
    }
    // The table keeps the larger share, the memos keep the form's proportions.
    EXPECT_GT(after.at("ListView1").width(), 2 * after.at("Memo1").width());
    EXPECT_GT(after.at("Memo1").height(), after.at("Memo2").height());
}

TEST(MainWindow, SelectorListsShowWholeLabels)
{
    Desk desk({"github-main", kLongLabel});
    for (const char* name : {"ComboBox1", "ComboBox2"}) {
        QComboBox* box = desk.control<QComboBox>(name);
        box->showPopup();
        QAbstractItemView* list = box->view();
        const int longest = list->fontMetrics().horizontalAdvance(kLongLabel);
        const int row = box->findText(kLongLabel);
        ASSERT_GE(row, 0) << name;
        EXPECT_GT(box->width(), 0);
        EXPECT_LT(box->width(), longest) << name << ": the selector itself keeps its place on the form";
        EXPECT_GE(list->viewport()->width(), longest) << name;
        EXPECT_GE(list->visualRect(list->model()->index(row, 0)).width(), longest) << name;
        box->hidePopup();
    }
}

TEST(MainWindow, TargetSelectorShowsTheTargetMigrateUses)
{
    Desk desk({"gitlab-main", "github-mirror", "gitea-home"});
    QComboBox* targets = desk.control<QComboBox>("ComboBox2");
    EXPECT_EQ(desk.form->currentTarget(), 0);
    EXPECT_EQ(targets->currentIndex(), 0);
    EXPECT_EQ(targets->currentText(), desk.form->targets().labels[desk.form->currentTarget()]);
    // Showing the first target chooses nothing: the button stays as the start-up left it.
    EXPECT_TRUE(desk.control<QPushButton>("Migrate")->isEnabled());

    // A label wider than the box shows its beginning.
    Desk longLabels({kLongLabel + "-github", kLongLabel});
    EXPECT_EQ(longLabels.control<QComboBox>("ComboBox1")->lineEdit()->cursorPosition(), 0);
    EXPECT_EQ(longLabels.control<QComboBox>("ComboBox2")->lineEdit()->cursorPosition(), 0);
    EXPECT_EQ(longLabels.control<QLineEdit>("LabeledEdit2")->cursorPosition(), 0);

    Desk withoutTargets({"gitlab-main", "bitbucket-work"});
    EXPECT_EQ(withoutTargets.control<QComboBox>("ComboBox2")->currentText(), "");
}

} // namespace
} // namespace repodesk
