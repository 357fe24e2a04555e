#pragma once
// The start-up frame shared by the four programs: one top-level handler around the
// construction of the main window, and one around every event handler.
#include <QApplication>
#include <exception>
#include <functional>
#include <memory>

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

private:
    Prompts& prompts_;
};

using MainWindowFactory = std::function<std::unique_ptr<QWidget>()>;

// Builds the main window under the top-level handler, shows it and runs the
// message loop. An exception from the construction is shown in the error box and
// ends the program. Returns 0 either way, as the programs always have.
int runMainWindow(Prompts& prompts, const MainWindowFactory& makeMainWindow);

// Creates the guarded application object, then runs runMainWindow.
int runApplication(int& argc, char** argv, Prompts& prompts, const MainWindowFactory& makeMainWindow);

}  // namespace common
