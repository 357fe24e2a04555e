#include "common/widgets/app_frame.h"

#include "common/widgets/first_expose.h"
#include "common/widgets/prompts.h"
#include "common/widgets/screen_fit.h"

#include <QIcon>
#include <QWidget>

namespace common {

QString currentExceptionText()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

GuardedApplication::GuardedApplication(int& argc, char** argv, Prompts& prompts)
    : QApplication(argc, argv), prompts_(prompts)
{
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        prompts_.error(activeWindow(), currentExceptionText());
        return false;
    }
}

void GuardedApplication::showCurrentException()
{
    auto* app = dynamic_cast<GuardedApplication*>(QCoreApplication::instance());
    if (app)
        app->prompts_.error(activeWindow(), currentExceptionText());
    else
        qCritical("%s", qPrintable(currentExceptionText()));
}

int runMainWindow(Prompts& prompts, const MainWindowFactory& makeMainWindow)
{
    std::unique_ptr<QWidget> window;
    try {
        window = makeMainWindow();
    } catch (const QuietExit&) {
        return 0;
    } catch (...) {
        prompts.error(nullptr, currentExceptionText());
        return 0;
    }
    fitIntoScreen(*window);
    window->show();
    QApplication::exec();
    return 0;
}

int runApplication(int& argc, char** argv, Prompts& prompts, const MainWindowFactory& makeMainWindow)
{
    GuardedApplication app(argc, argv, prompts);
    // Desktops match a window to its menu entry and icon by the program's name.
    const QString name = QCoreApplication::applicationName();
    QGuiApplication::setDesktopFileName(name);
    // The theme's look-up takes a while; the first window is painted without waiting for it.
    afterFirstExpose(&app, [name] { QApplication::setWindowIcon(QIcon::fromTheme(name)); });
    return runMainWindow(prompts, makeMainWindow);
}

} // namespace common
