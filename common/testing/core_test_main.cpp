// GoogleTest main for the tests of code without windows (the engine, the cipher, the
// process runner, hostsim): a QCoreApplication, so no widget application and no platform
// plugin are started.
#include "common/testing/setup_failures.h"
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    common::testing::endTheRunOnSetupFailures();
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
