#include "common/core/core_dumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace common {

void forbidCoreDumps()
{
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    // Not dumpable: no core even where the dump goes to a program (core_pattern "|..."),
    // which RLIMIT_CORE does not stop.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

} // namespace common
