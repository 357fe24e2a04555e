#include "repodesk/window/key_chord_x11.h"
#include "repodesk/window/key_chord.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

// Xlib last: its macros (None, Bool, Status, KeyPress...) clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace repodesk {

namespace {

bool keyDown(Display* display, const char keymap[32], KeySym symbol)
{
    const KeyCode code = XKeysymToKeycode(display, symbol);
    return code != 0 && (keymap[code / 8] & (1 << (code % 8))) != 0;
}

// Qt's modifiers cannot tell left from right Alt: used only where there is no X11.
bool chordFromModifiers()
{
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    return held.testFlag(Qt::ControlModifier) && held.testFlag(Qt::AltModifier) &&
           !held.testFlag(Qt::GroupSwitchModifier);
}

} // namespace

bool deleteChordHeldOn(_XDisplay* display)
{
    char keymap[32] = {};
    XQueryKeymap(display, keymap);
    const bool control = keyDown(display, keymap, XK_Control_L) || keyDown(display, keymap, XK_Control_R);
    return control && keyDown(display, keymap, XK_Alt_L);
}

bool deleteChordHeld()
{
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return deleteChordHeldOn(x11->display());
    return chordFromModifiers();
}

} // namespace repodesk
