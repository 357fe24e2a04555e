#include "repodesk/window/operation_run.h"

#include "common/widgets/app_frame.h"

#include <QMetaObject>

namespace repodesk {

OperationRun::~OperationRun()
{
    stop();
    if (worker_.joinable())
        worker_.join();
}

void OperationRun::start(std::function<void(RunContext&)> work)
{
    if (running_)
        return;
    if (worker_.joinable())
        worker_.join();
    running_ = true;
    stopAsked_ = false;
    gitStop_ = std::make_unique<gitrun::RunStop>();
    worker_ = std::thread([this, work = std::move(work)] {
        std::exception_ptr failure;
        try {
            work(*this);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(
            this, [this, failure] { common::guarded([this, failure] { end(failure); })(); }, Qt::QueuedConnection);
    });
}

void OperationRun::end(std::exception_ptr failure)
{
    worker_.join();
    running_ = false;
    emit finished();
    if (failure)
        std::rethrow_exception(failure);
}

void OperationRun::stop()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopAsked_ = true;
    }
    shownOrStopped_.notify_all();
    gitStop_->stop();
}

void OperationRun::toWindow(std::function<void()> show)
{
    QMetaObject::invokeMethod(
        this, [show = std::move(show)] { common::guarded(show)(); }, Qt::QueuedConnection);
}

void OperationRun::askWindow(std::function<void()> show)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        shown_ = false;
    }
    QMetaObject::invokeMethod(
        this,
        [this, show = std::move(show)] {
            common::guarded(show)();
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                shown_ = true;
            }
            shownOrStopped_.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(mutex_);
    shownOrStopped_.wait(lock, [this] { return shown_ || stopAsked_; });
}

void OperationRun::progress(int done, int total, const QString& text)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        progressDone_ = done;
        progressTotal_ = total;
        progressText_ = text;
        if (progressQueued_)
            return;
        progressQueued_ = true;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            int done = 0;
            int total = 0;
            QString text;
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                done = progressDone_;
                total = progressTotal_;
                text = progressText_;
                progressQueued_ = false;
            }
            emit progressed(done, total, text);
        },
        Qt::QueuedConnection);
}

} // namespace repodesk
