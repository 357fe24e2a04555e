#pragma once
// A main window starts at its form's size, made smaller where the screen is smaller
// (a laptop screen at a large scale factor), never below the window's minimum size.
#include <QRect>
#include <QSize>

class QWidget;

namespace common {

// Room left around the window for the window manager's frame and title bar.
inline constexpr QSize kWindowFrameAllowance{16, 48};

// The size a window of the given size and minimum takes on a screen whose free area
// is available.
QSize sizeWithin(const QSize& wanted, const QSize& minimum, const QRect& available);

// Resizes a top-level window to fit the free area of the screen it will show on.
void fitIntoScreen(QWidget& window);

} // namespace common
