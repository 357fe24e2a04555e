// The key prompt and the timed message dialog, driven headless.
#include "repodesk/window/TimedDlg.h"
#include "repodesk/window/Unit2.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace repodesk {
namespace {

// Runs action once the modal loop of the window that opens next is running.
void whenModal(std::function<void(QWidget*)> action)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            action(modal);
        }
    });
    poll->start();
}

TEST(KeyPrompt, EnterClosesItWithTheTypedKey)
{
    TForm2 prompt;
    EXPECT_EQ(prompt.windowTitle(), "Form2");
    EXPECT_EQ(prompt.size(), QSize(281, 107));
    auto* entry = prompt.findChild<QLineEdit*>("LabeledEdit1");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->geometry(), QRect(72, 32, 177, 31));
    EXPECT_EQ(entry->echoMode(), QLineEdit::Password);
    EXPECT_EQ(entry->text(), "");
    auto* label = prompt.findChild<QLabel*>("LabeledEdit1Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Key");
    EXPECT_EQ(label->geometry().right() + 1 + 20, entry->x());

    whenModal([](QWidget* modal) {
        auto* box = modal->findChild<QLineEdit*>("LabeledEdit1");
        QTest::keyClicks(box, "s3cret key");
        QTest::keyClick(box, Qt::Key_Return);
    });
    prompt.exec();
    EXPECT_EQ(prompt.key(), "s3cret key");
}

class TimedDialog : public ::testing::Test {
protected:
    TTimedDialog dialog;
    // A dialog that never closes must fail the test, not hang it.
    QTimer watchdog;

    void SetUp() override
    {
        watchdog.setSingleShot(true);
        watchdog.setInterval(15000);
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            ADD_FAILURE() << "the timed dialog did not close";
            dialog.done(QDialog::Rejected);
        });
        watchdog.start();
    }
};

TEST_F(TimedDialog, StartsAsDescribed)
{
    EXPECT_EQ(dialog.windowTitle(), "TimedDialog");
    EXPECT_EQ(dialog.size(), QSize(494, 173));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_EQ(dialog.timer().interval(), 3000);
    EXPECT_EQ(dialog.timer().timerType(), Qt::PreciseTimer);
    EXPECT_FALSE(dialog.timer().isActive());
    auto* memo = dialog.findChild<QPlainTextEdit*>("Memo1");
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->geometry(), QRect(8, 8, 377, 146));
    EXPECT_EQ(memo->toPlainText(), "Memo1");
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    auto* ok = dialog.findChild<QPushButton*>("BitBtn1");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->geometry(), QRect(408, 96, 75, 25));
    EXPECT_FALSE(ok->icon().isNull());
}

TEST_F(TimedDialog, ClosesByItselfAndStopsItsTimer)
{
    bool wasRunning = false;
    whenModal([&](QWidget* modal) { wasRunning = static_cast<TTimedDialog*>(modal)->timer().isActive(); });
    dialog.ShowTimed("Status", "Repository Created");
    EXPECT_TRUE(wasRunning);
    EXPECT_TRUE(watchdog.isActive()) << "closed by the watchdog, not by its timer";
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.timer().isActive());
    EXPECT_EQ(dialog.windowTitle(), "Status");
    EXPECT_EQ(dialog.findChild<QPlainTextEdit*>("Memo1")->toPlainText(), "Repository Created");
}

TEST_F(TimedDialog, OkClosesAtOnceAndTheNextShowingRunsItsFullTime)
{
    QString shown;
    whenModal([&](QWidget* modal) {
        shown = modal->windowTitle();
        QTest::mouseClick(modal->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
    });
    dialog.ShowTimed("first", "closed by OK");
    EXPECT_EQ(shown, "first");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.timer().isActive());

    // The timer of the first showing must not close the second one early.
    dialog.ShowTimed("second", "closed by the timer");
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(watchdog.isActive());
    EXPECT_FALSE(dialog.timer().isActive());
}

TEST_F(TimedDialog, LongTextWrapsWithoutResizing)
{
    whenModal([](QWidget* modal) { QTest::mouseClick(modal->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton); });
    dialog.ShowTimed("Status", QString(2000, QLatin1Char('w')).replace(QStringLiteral("wwwww"), "wwww "));
    EXPECT_EQ(dialog.size(), QSize(494, 173));
}

} // namespace
} // namespace repodesk
