#pragma once
// Deletion has no confirmation dialog: it acts only while Ctrl and the left Alt key
// are held. Platform files answer the question (X11 now, Win32 later).

namespace repodesk {

// Either Ctrl key and the left Alt key are down right now. The right Alt key
// (AltGr on many layouts) does not count.
bool deleteChordHeld();

} // namespace repodesk
