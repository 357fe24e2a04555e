#pragma once
// What the first window does not need waits until it is on screen.
#include <QObject>
#include <functional>

namespace common {

// Runs work once, after the first expose of a window has been handled (the window painted
// and on screen): the window's own when watched is its QWindow, any window's when it is the
// application. A queued call after the expose, since posted work would otherwise run before
// the window system's events and so before the first paint.
void afterFirstExpose(QObject* watched, std::function<void()> work);

} // namespace common
