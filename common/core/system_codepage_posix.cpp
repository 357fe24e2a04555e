#include "common/core/system_codepage.h"

namespace common {

// Linux has no system code page: its text is UTF-8.
std::string systemCodePageName()
{
    return "UTF-8";
}

} // namespace common
