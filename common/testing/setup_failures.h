#pragma once
// A failure outside any test (a suite's or an environment's set-up that throws or asserts)
// ends the test program at once with exit code 1. GoogleTest would otherwise report every
// test of that suite as skipped, and CTest counts a skipped test as no failure.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace common::testing {

class SetupFailuresEndTheRun : public ::testing::EmptyTestEventListener {
    // GoogleTest holds its lock while it reports a result: the listener keeps its own state.
    bool inTest_ = false;
    void OnTestStart(const ::testing::TestInfo&) override { inTest_ = true; }
    void OnTestEnd(const ::testing::TestInfo&) override { inTest_ = false; }
    void OnTestPartResult(const ::testing::TestPartResult& result) override
    {
        if (!result.failed() || inTest_)
            return;
        std::fprintf(stderr, "[  FAILED  ] outside any test: %s\n", result.message());
        std::fflush(stderr);
        std::_Exit(1);
    }
};

// Call after InitGoogleTest.
inline void endTheRunOnSetupFailures()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new SetupFailuresEndTheRun);
}

} // namespace common::testing
