// The main window as a desktop window: it starts at the form's size, grows and shrinks
// with the table and memos taking the room, and its selectors show what they will use.
#include "common/widgets/screen_fit.h"
#include "repodesk/window/Unit1.h"
#include "repodesk/window/testing/recording_prompts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace repodesk {
namespace {

const QString kLongLabel = QStringLiteral("gitea-self-hosted-at-the-office-for-the-whole-team-and-guests");

// A window over a plain credentials file of accounts with the given labels; with a
// configuration folder, the window keeps its settings there.
struct Desk {
    explicit Desk(const QStringList& labels, const QString& config = QString())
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
        form = std::make_unique<TForm1>(QStringList{}, CredentialsFolders(dir.path(), config), prompts);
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

const char* const kControls[] = {"ComboBox1", "OwnerBox",  "List",      "Delete",         "Create",
                                 "CheckBox1", "Migrate",   "ComboBox2", "TargetOwnerBox", "id",
                                 "pat",       "cprefix",   "Prefix",    "LabeledEdit1",   "LabeledEdit2",
                                 "clone_url", "SelectAll", "ListView1", "Memo1",          "Memo2"};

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
        // In the window's coordinates: the table and the memos sit in splitters.
        const QRect area(control->mapTo(desk.form.get(), QPoint(0, 0)), control->size());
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

// At the form's size an owner selector reads an owner's name and the account's own entry
// whole, beside its selector, which still reads a label's beginning.
TEST(MainWindow, OwnerSelectorsReadAnOwnersNameAtTheFormsSize)
{
    Desk desk({"github-main", "gitea-home"});
    desk.layOutAt({1062, 532});
    for (const auto& [name, beside] : {std::pair{"OwnerBox", "ComboBox1"}, {"TargetOwnerBox", "ComboBox2"}}) {
        QComboBox* box = desk.control<QComboBox>(name);
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        const QRect field =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        const QFontMetrics metrics = box->fontMetrics();
        EXPECT_GE(field.width(), metrics.horizontalAdvance(box->itemText(0))) << name;
        EXPECT_GE(field.width(), metrics.horizontalAdvance("acme-studios")) << name;
        EXPECT_GE(desk.control<QComboBox>(beside)->width(), 80) << beside;
    }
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

// Smaller than its minimum the window does not get: the controls would overlap.
TEST(MainWindow, DoesNotShrinkBelowItsMinimum)
{
    Desk desk({"github-main", kLongLabel});
    desk.layOutAt({300, 200});
    const QSize minimum = desk.form->minimumSizeHint();
    EXPECT_EQ(desk.form->minimumSize(), minimum);
    EXPECT_EQ(desk.form->size(), minimum);
}

QList<int> sizesOf(const Desk& desk, const char* splitter)
{
    return desk.control<QSplitter>(splitter)->sizes();
}

// Size, place, column widths and splitters come back at the next start, from window.ini in
// the configuration folder (made for the user's eyes only).
TEST(MainWindow, KeepsItsSizeColumnsAndSplittersForTheNextStart)
{
    QTemporaryDir home;
    const QString config = home.filePath("repodesk");
    QList<int> content;
    QList<int> memos;
    {
        Desk desk({"github-main"}, config);
        desk.layOutAt({1000, 500});
        desk.form->move(40, 30);
        desk.control<QTableView>("ListView1")->setColumnWidth(2, 321);
        desk.control<QSplitter>("ContentSplitter")->setSizes({520, 400});
        desk.control<QSplitter>("MemoSplitter")->setSizes({150, 250});
        content = sizesOf(desk, "ContentSplitter");
        memos = sizesOf(desk, "MemoSplitter");
        desk.form->close();
    }
    ASSERT_TRUE(QFileInfo::exists(config + "/window.ini"));
    EXPECT_EQ(QFileInfo(config).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    Desk again({"github-main"}, config);
    again.form->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(again.form->size(), QSize(1000, 500));
    EXPECT_EQ(again.form->pos(), QPoint(40, 30));
    EXPECT_EQ(again.control<QTableView>("ListView1")->columnWidth(2), 321);
    EXPECT_EQ(again.control<QTableView>("ListView1")->columnWidth(1), 200);
    EXPECT_EQ(sizesOf(again, "ContentSplitter"), content);
    EXPECT_EQ(sizesOf(again, "MemoSplitter"), memos);
}

// Columns are kept by title: one the file does not know keeps its width, one the table does
// not have is left alone; a splitter kept with another number of parts is not applied.
TEST(MainWindow, SettingsOfOtherColumnsAndSplittersAreLeftAlone)
{
    QTemporaryDir home;
    {
        QSettings settings(home.filePath("window.ini"), QSettings::IniFormat);
        settings.setValue("columns/description", 222);
        settings.setValue("columns/owner", 99);
        settings.setValue("splitters/ContentSplitter", QStringList{"100", "200", "300"});
    }
    Desk desk({"github-main"}, home.path());
    desk.layOutAt({1062, 532});
    QTableView* table = desk.control<QTableView>("ListView1");
    EXPECT_EQ(table->columnWidth(3), 222);
    EXPECT_EQ(table->columnWidth(1), 200);
    EXPECT_GT(sizesOf(desk, "ContentSplitter")[0], 2 * sizesOf(desk, "ContentSplitter")[1]);
}

// Without a configuration folder (every other test) nothing is read or written.
TEST(MainWindow, WithoutAConfigurationFolderKeepsNothing)
{
    Desk desk({"github-main"});
    desk.layOutAt({900, 500});
    desk.form->close();
    EXPECT_EQ(QDir(desk.dir.path()).entryList(QDir::Files), QStringList{"noenc-urls-pats.txt"});
}

TEST(MainWindow, EveryControlSaysWhatItDoes)
{
    Desk desk({"gitlab-main", "github-mirror", "gitea-home"});
    for (const char* name : kControls)
        EXPECT_FALSE(desk.control<QWidget>(name)->toolTip().isEmpty()) << name;
    for (const char* name : {"Label1", "Label2", "Label3", "Label4", "Label5", "Cancel", "RunStatus", "RunProgress"})
        EXPECT_FALSE(desk.control<QWidget>(name)->toolTip().isEmpty()) << name;
    const QString deleteTip = desk.control<QPushButton>("Delete")->toolTip();
    EXPECT_TRUE(deleteTip.contains("Ctrl and the left Alt key")) << deleteTip.toStdString();
}

TEST(MainWindow, MigrateSaysWhyItIsOff)
{
    Desk desk({"gitlab-main", "github-mirror", "gitea-home"});
    QPushButton* migrate = desk.control<QPushButton>("Migrate");
    EXPECT_FALSE(migrate->toolTip().contains("Off"));
    desk.form->ComboBox2Change(0); // github-mirror
    EXPECT_FALSE(migrate->isEnabled());
    EXPECT_TRUE(migrate->toolTip().contains("Off: the target &quot;github-mirror&quot; is no gitea account"))
        << migrate->toolTip().toStdString();
    desk.form->ComboBox2Change(1); // gitea-home
    EXPECT_TRUE(migrate->isEnabled());
    EXPECT_FALSE(migrate->toolTip().contains("Off"));
    desk.form->ComboBox2Change(-1); // typed text naming no target
    EXPECT_TRUE(migrate->toolTip().contains("Off: the target list names no account"));
}

// Each button has a mnemonic; its caption reads as before.
TEST(MainWindow, ButtonsHaveMnemonics)
{
    Desk desk({"github-main"});
    const std::map<const char*, QKeySequence> keys{{"List", QKeySequence(Qt::ALT | Qt::Key_L)},
                                                   {"Delete", QKeySequence(Qt::ALT | Qt::Key_D)},
                                                   {"Create", QKeySequence(Qt::ALT | Qt::Key_C)},
                                                   {"Migrate", QKeySequence(Qt::ALT | Qt::Key_M)}};
    for (const auto& [name, key] : keys) {
        const QString caption = desk.control<QPushButton>(name)->text();
        EXPECT_EQ(QKeySequence::mnemonic(caption), key) << name;
        EXPECT_EQ(QString(caption).remove('&'), name);
    }
}

struct HelpCase {
    const char* name;
    const char* readme; // below the program's folder; empty: none
};

class Help : public ::testing::TestWithParam<HelpCase> {};

// F1 opens the README, installed beside the manual pages or beside the program.
TEST_P(Help, F1OpensTheReadme)
{
    QTemporaryDir prefix;
    QDir(prefix.path()).mkpath("bin");
    QDir(prefix.path()).mkpath("share/doc/repodesk");
    Desk desk({"github-main"});
    const QString program = prefix.filePath("bin");
    for (const QString& file : QDir(desk.dir.path()).entryList(QDir::Files))
        QFile::copy(desk.dir.filePath(file), program + "/" + file);
    const QString readme = QDir::cleanPath(program + "/" + GetParam().readme);
    if (*GetParam().readme) {
        QFile file(readme);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    TForm1 form({}, program, desk.prompts);
    form.show();
    QApplication::setActiveWindow(&form);
    QTest::keyClick(&form, Qt::Key_F1);
    if (*GetParam().readme) {
        EXPECT_EQ(desk.prompts.opened, QStringList{readme});
        EXPECT_TRUE(desk.prompts.plain.messages.isEmpty());
    } else {
        EXPECT_TRUE(desk.prompts.opened.isEmpty());
        ASSERT_EQ(desk.prompts.plain.messages.size(), 1);
        EXPECT_TRUE(desk.prompts.plain.messages[0].contains("man repodesk"));
    }
}

INSTANTIATE_TEST_SUITE_P(Places, Help,
                         ::testing::Values(HelpCase{"installed", "../share/doc/repodesk/README.md"},
                                           HelpCase{"besideTheProgram", "README.md"}, HelpCase{"none", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace repodesk
