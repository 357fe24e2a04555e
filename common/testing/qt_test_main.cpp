// GoogleTest main for the suite: every test binary runs with a guarded
// QApplication on Qt's offscreen platform, so windows can be built and driven headless.
#include "common/testing/recording_prompts.h"
#include "common/testing/setup_failures.h"
#include "common/widgets/app_frame.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    common::testing::endTheRunOnSetupFailures();
    common::GuardedApplication app(argc, argv, common::testing::frameErrors());
    return RUN_ALL_TESTS();
}
