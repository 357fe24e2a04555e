#include "common/core/system_codepage.h"

#include <windows.h>

namespace common {

std::string systemCodePageName()
{
    const UINT codePage = GetACP();
    return codePage == CP_UTF8 ? std::string("UTF-8") : "CP" + std::to_string(codePage);
}

} // namespace common
