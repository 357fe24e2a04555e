#pragma once
// The X11 side of the key-chord query, on a display given by the caller (tests open
// one of their own).
struct _XDisplay;

namespace repodesk {

// Reads the display's key map: Control_L or Control_R, and Alt_L, down.
bool deleteChordHeldOn(_XDisplay* display);

} // namespace repodesk
