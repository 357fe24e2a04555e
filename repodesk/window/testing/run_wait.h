#pragma once
// The operations run on a thread of their own: a test waits for the run's end as the user
// waits for the buttons to come back, with the window's events handled meanwhile.
#include "repodesk/window/Unit1.h"

#include <QTest>
#include <gtest/gtest.h>

namespace repodesk::testing {

inline void waitForRun(const TForm1& form)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isRunning(); }, 280000)) << "the operation did not end";
}

} // namespace repodesk::testing
