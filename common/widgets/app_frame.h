#pragma once
// The start-up frame shared by the four programs: one top-level handler around the
// construction of the main window, and one around every event handler.
#include <QApplication>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

namespace common {

class Prompts;

// Thrown while the main window is being built when the user chose to stop
// (for example by cancelling a file choice): the program ends without an error box.
class QuietExit : public std::exception {
public:
    const char* what() const noexcept override { return "quiet exit"; }
};

// Text of the exception currently being handled, for the error box.
QString currentExceptionText();

// An exception that escapes an event handler is shown in the error box and the
// window stays usable.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv, Prompts& prompts);
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the exception being handled in the running application's error box.
    static void showCurrentException();

private:
    Prompts& prompts_;
};

// Wraps an event handler so that an exception leaving it is shown in the error box
// where it leaves. Qt's widget libraries are built without exception support: an
// exception that travels through their frames up to notify() skips every clean-up
// on the way, and the event data they hold leaks.
template <typename Handler> auto guarded(Handler handler)
{
    return [handler = std::move(handler)]<typename... Args>(
        Args && ... args) requires std::is_invocable_v<const Handler&, Args...>
    {
        try {
            std::invoke(handler, std::forward<Args>(args)...);
        } catch (...) {
            GuardedApplication::showCurrentException();
        }
    };
}

// The same for a member function of object: connect(button, &QPushButton::clicked,
// this, common::guarded(this, &Form::ButtonClick)).
template <typename Object, typename Method> auto guarded(Object* object, Method method)
{
    return guarded(std::bind_front(method, object));
}

using MainWindowFactory = std::function<std::unique_ptr<QWidget>()>;

// Builds the main window under the top-level handler, shows it and runs the
// message loop. An exception from the construction is shown in the error box and
// ends the program. Returns 0 either way, as the programs always have.
int runMainWindow(Prompts& prompts, const MainWindowFactory& makeMainWindow);

// Creates the guarded application object, then runs runMainWindow.
int runApplication(int& argc, char** argv, Prompts& prompts, const MainWindowFactory& makeMainWindow);

} // namespace common
