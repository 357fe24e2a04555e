#include "common/testing/recording_prompts.h"
#include "common/widgets/app_frame.h"

#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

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
