#include "common/testing/recording_prompts.h"
#include "common/widgets/app_frame.h"
#include "common/widgets/first_expose.h"

#include <QPainter>
#include <QPushButton>
#include <QWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Counts its paints, and what it had painted when the deferred work ran.
class PaintCounter : public QWidget {
public:
    int paints = 0;
    int paintsAtWork = -1;
    int works = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), Qt::white);
        ++paints;
    }
};

// Watching the window itself or the whole application (any window's first expose).
class AfterFirstExpose : public ::testing::TestWithParam<bool> {};

TEST_P(AfterFirstExpose, RunsOnceAfterTheWindowIsPainted)
{
    PaintCounter window;
    window.resize(200, 100);
    window.winId(); // makes its QWindow
    QObject* watched = GetParam() ? static_cast<QObject*>(window.windowHandle()) : QCoreApplication::instance();
    common::afterFirstExpose(watched, [&] {
        window.paintsAtWork = window.paints;
        ++window.works;
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(window.works, 0); // nothing before the window shows

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.works > 0; }, 5000));
    EXPECT_GE(window.paintsAtWork, 1);

    window.hide();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);
    EXPECT_EQ(window.works, 1);
}

INSTANTIATE_TEST_SUITE_P(Watched, AfterFirstExpose, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "TheWindow" : "TheApplication";
                         });

TEST(AppFrame, ErrorInConstructionIsShownAndEndsWithZero)
{
    common::testing::RecordingPrompts prompts;
    const int rc = common::runMainWindow(
        prompts, []() -> std::unique_ptr<QWidget> { throw std::runtime_error("cannot build the window"); });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(prompts.errors, QStringList{"cannot build the window"});
}

TEST(AppFrame, QuietExitShowsNothing)
{
    common::testing::RecordingPrompts prompts;
    EXPECT_EQ(common::runMainWindow(prompts, []() -> std::unique_ptr<QWidget> { throw common::QuietExit(); }), 0);
    EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST(AppFrame, ErrorInEventHandlerIsShownAndWindowStaysUsable)
{
    auto& errors = common::testing::frameErrors().errors;
    errors.clear();
    QPushButton button("boom");
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, common::guarded([&] {
        ++clicks;
        throw std::runtime_error("handler failed");
    }));
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(errors, (QStringList{"handler failed", "handler failed"}));
}

// An event handler that throws without a guard: the application's own handler still
// shows the error.
TEST(AppFrame, ErrorThatReachesTheApplicationIsShown)
{
    struct Thrower : QObject {
        bool event(QEvent*) override { throw std::runtime_error("event failed"); }
    };
    auto& errors = common::testing::frameErrors().errors;
    errors.clear();
    Thrower receiver;
    QEvent event(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&receiver, &event));
    EXPECT_EQ(errors, QStringList{"event failed"});
}

} // namespace
