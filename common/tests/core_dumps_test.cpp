// forbidCoreDumps, run in a child process so that this test process keeps its own settings.
#include "common/core/core_dumps.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(CoreDumps, AreForbiddenBothByTheLimitAndByTheDumpableMark)
{
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        common::forbidCoreDumps();
        rlimit core{1, 1};
        getrlimit(RLIMIT_CORE, &core);
        const bool limited = core.rlim_cur == 0 && core.rlim_max == 0;
        const bool undumpable = prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
        _exit((limited ? 0 : 1) | (undumpable ? 0 : 2));
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "core size limit not 0";
    EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "still dumpable";
}

} // namespace
