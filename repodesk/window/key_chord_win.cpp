#include "repodesk/window/key_chord.h"

#include <windows.h>

namespace repodesk {

// The asynchronous key state counts a key that is down or was pressed since the last query.
bool deleteChordHeld()
{
    return GetAsyncKeyState(VK_CONTROL) != 0 && GetAsyncKeyState(VK_LMENU) != 0;
}

} // namespace repodesk
