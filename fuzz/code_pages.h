#pragma once
// The code pages every text input is tried in: one to one, multi-byte, and UTF-8.
#include "common/core/codepage.h"

#include <array>

namespace fuzz {

inline const std::array<common::CodePage, 3>& codePages()
{
    static const std::array<common::CodePage, 3> pages{common::CodePage("CP1252"), common::CodePage("CP932"),
                                                       common::CodePage("UTF-8")};
    return pages;
}

} // namespace fuzz
