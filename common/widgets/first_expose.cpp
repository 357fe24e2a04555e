#include "common/widgets/first_expose.h"

#include <QEvent>
#include <QWindow>
#include <utility>

namespace common {

namespace {

class FirstExposeWatch : public QObject {
public:
    FirstExposeWatch(QObject* watched, std::function<void()> work) : QObject(watched), work_(std::move(work))
    {
        watched->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && watched->isWindowType() && static_cast<QWindow*>(watched)->isExposed()) {
            parent()->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    work_();
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> work_;
};

} // namespace

void afterFirstExpose(QObject* watched, std::function<void()> work)
{
    new FirstExposeWatch(watched, std::move(work));
}

} // namespace common
