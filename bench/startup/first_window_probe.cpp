// A generic Qt plugin that the start-up benchmark loads into the program it times
// (QT_QPA_GENERIC_PLUGINS): once the first window's first expose has been handled (the window
// painted and flushed), it writes the time and the number of shared libraries loaded to the
// benchmark's pipe and ends the process at once, so nothing after the first window counts.
#include <QCoreApplication>
#include <QEvent>
#include <QGenericPlugin>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <link.h>
#include <unistd.h>

namespace {

int loadedLibraries()
{
    int count = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const char* name = info->dlpi_name;
            // The program itself has no name; the kernel's vDSO and this probe are no library it loads.
            if (name && *name && !std::strstr(name, "linux-vdso") && !std::strstr(name, "first_window_probe"))
                ++*static_cast<int*>(data);
            return 0;
        },
        &count);
    return count;
}

class FirstWindowWatch : public QObject {
public:
    explicit FirstWindowWatch(int fd) : fd_(fd) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!exposed_ && event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow*>(watched)->isExposed()) {
            exposed_ = true;
            // The window handles its expose here (it is painted and flushed in it), and the time
            // is taken right after: work that the program queued to follow the first window, or
            // that other filters queued for it, does not count.
            QCoreApplication::sendEvent(watched, event);
            report();
        }
        return false;
    }

private:
    void report()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        char line[64];
        const int length =
            std::snprintf(line, sizeof line, "%lld %d\n",
                          static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, loadedLibraries());
        if (write(fd_, line, static_cast<size_t>(length)) != length)
            _exit(1);
        _exit(0);
    }

    int fd_;
    bool exposed_ = false;
};

} // namespace

class FirstWindowProbe : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "first_window_probe.json")

public:
    QObject* create(const QString&, const QString&) override
    {
        const char* fd = std::getenv("FIRST_WINDOW_PROBE_FD");
        if (!fd || !QCoreApplication::instance())
            return nullptr;
        auto* watch = new FirstWindowWatch(std::atoi(fd));
        QCoreApplication::instance()->installEventFilter(watch);
        return watch;
    }
};

#include "first_window_probe.moc"
