#include "common/core/core_dumps.h"

#include <windows.h>

namespace common {

void forbidCoreDumps()
{
    // No crash dialog and no crash report: Windows Error Reporting would otherwise offer to
    // collect the process's memory, secrets included.
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}

} // namespace common
