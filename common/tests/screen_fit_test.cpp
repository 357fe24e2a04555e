#include "common/widgets/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct FitCase {
    const char* name;
    QSize wanted;
    QSize minimum;
    QRect available;
    QSize expected;
};

class SizeWithin : public ::testing::TestWithParam<FitCase> {};

TEST_P(SizeWithin, KeepsTheWindowOnTheScreenAndAboveItsMinimum)
{
    const FitCase& c = GetParam();
    EXPECT_EQ(common::sizeWithin(c.wanted, c.minimum, c.available), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, SizeWithin,
    ::testing::Values(FitCase{"roomEnough", {1062, 532}, {700, 300}, {0, 0, 1920, 1080}, {1062, 532}},
                      // 1280 x 800 at a scale factor of 1.5, a panel of 27 pixels at the top
                      FitCase{"smallScreen", {1062, 532}, {700, 300}, {0, 27, 853, 506}, {837, 458}},
                      FitCase{"onlyTooWide", {1062, 400}, {700, 300}, {0, 0, 853, 533}, {837, 400}},
                      FitCase{"minimumWins", {1062, 532}, {900, 500}, {0, 0, 853, 533}, {900, 500}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FitIntoScreen, ShrinksAWindowLargerThanItsScreen)
{
    QWidget window;
    window.setMinimumSize(200, 100);
    const QSize screen = window.screen()->availableGeometry().size();
    window.resize(screen + QSize(300, 300));
    common::fitIntoScreen(window);
    EXPECT_EQ(window.size(), screen - common::kWindowFrameAllowance);
}

} // namespace
