// The X11 key-chord query against a real X server of the test's own, keys pressed
// by xdotool by key code (by name it would press the left-hand key as well).
#include "repodesk/window/key_chord_x11.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <vector>

// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace repodesk {
namespace {

class KeyChordOnX11 : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server_ = new QProcess;
        server_->start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "320x200x24"});
        if (!server_->waitForReadyRead(10000))
            return;
        displayName_ = ":" + QString::fromLatin1(server_->readLine().trimmed());
        display_ = XOpenDisplay(displayName_.toLatin1().constData());
    }
    static void TearDownTestSuite()
    {
        if (display_)
            XCloseDisplay(display_);
        server_->terminate();
        server_->waitForFinished(5000);
        delete server_;
    }
    void SetUp() override
    {
        if (!display_)
            GTEST_FAIL() << "no X server for the test (Xvfb)";
    }
    void TearDown() override
    {
        if (display_)
            for (KeySym key : {XK_Control_L, XK_Control_R, XK_Alt_L, XK_Alt_R, XK_ISO_Level3_Shift})
                xdotool("keyup", code(key));
    }

    static int code(KeySym key) { return XKeysymToKeycode(display_, key); }
    static void xdotool(const char* action, int keycode)
    {
        if (keycode == 0)
            return;
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", displayName_);
        tool.setProcessEnvironment(environment);
        tool.start("xdotool", {action, QString::number(keycode)});
        tool.waitForFinished(5000);
    }

    static inline QProcess* server_ = nullptr;
    static inline QString displayName_;
    static inline Display* display_ = nullptr;
};

struct ChordCase {
    const char* title;
    std::vector<KeySym> keys;
    bool held;
};

TEST_F(KeyChordOnX11, OnlyControlWithTheLeftAltCounts)
{
    const ChordCase cases[] = {
        {"nothing held", {}, false},
        {"control alone", {XK_Control_L}, false},
        {"left alt alone", {XK_Alt_L}, false},
        {"left control and left alt", {XK_Control_L, XK_Alt_L}, true},
        {"right control and left alt", {XK_Control_R, XK_Alt_L}, true},
        {"control and right alt", {XK_Control_L, XK_Alt_R}, false},
        {"control and altgr", {XK_Control_L, XK_ISO_Level3_Shift}, false},
    };
    for (const ChordCase& c : cases) {
        for (KeySym key : c.keys)
            xdotool("keydown", code(key));
        EXPECT_EQ(deleteChordHeldOn(display_), c.held) << c.title;
        for (KeySym key : c.keys)
            xdotool("keyup", code(key));
    }
}

TEST_F(KeyChordOnX11, RightAltIsAKeyOfItsOwn)
{
    // The case above means something only when right Alt is not the left key's code.
    EXPECT_NE(code(XK_Alt_R), code(XK_Alt_L));
}

} // namespace
} // namespace repodesk
