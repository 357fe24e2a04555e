#include "gitrun/console_run.h"

#include <algorithm>
#include <cstring>

namespace gitrun {

ConsoleRun::ConsoleRun(QObject* parent) : QObject(parent) {}

ConsoleRun::~ConsoleRun()
{
    if (process_)
        process_->stop(true);
    if (reader_.joinable())
        reader_.join();
}

bool ConsoleRun::start(const std::string& commandName, const std::string& argumentText,
                       const EnvironmentEntries& extraEnvironment)
{
    if (process_)
        return false;
    if (reader_.joinable())
        reader_.join();
    process_ = ConsoleProcess::start(commandName + " " + argumentText, extraEnvironment, {}, &startFailure_);
    if (!process_)
        return false;
    stopAsked_ = false;
    arrived_.size = 0;
    wakeUpPosted_ = false;
    taken_.size = 0;
    handedOver_ = 0;
    reader_ = std::thread([this] { readToEnd(); });
    return true;
}

void ConsoleRun::stop()
{
    if (!process_)
        return;
    process_->stop(stopAsked_);
    stopAsked_ = true;
}

// At most 1 MiB at a time, so one call never holds the window's thread for long, also when
// much has piled up; a further wake-up is posted for the rest.
std::string_view ConsoleRun::takeOutput()
{
    constexpr size_t handOverLimit = 1024 * 1024;
    if (handedOver_ == taken_.size) {
        const std::lock_guard lock(mutex_);
        std::swap(arrived_, taken_); // the window's last buffer goes back to the reader
        arrived_.size = 0;
        wakeUpPosted_ = false;
        handedOver_ = 0;
    }
    tookOutput_ = true;
    const size_t count = std::min(taken_.size - handedOver_, handOverLimit);
    const std::string_view piece(taken_.data.get() + handedOver_, count);
    handedOver_ += count;
    if (handedOver_ < taken_.size)
        QMetaObject::invokeMethod(
            this, [this] { wakeUp(); }, Qt::QueuedConnection);
    return piece;
}

// A wake-up can reach the window after the output it announced was taken (by the end's own
// hand-over, say); it announces nothing then, so no output signal follows finished.
void ConsoleRun::wakeUp()
{
    if (hasOutputLeft())
        emit outputArrived();
}

bool ConsoleRun::hasOutputLeft()
{
    const std::lock_guard lock(mutex_);
    return handedOver_ < taken_.size || arrived_.size > 0;
}

// On the reader thread. Reads as large as the pipe, so a busy machine switches seldom
// between git and this process.
void ConsoleRun::readToEnd()
{
    constexpr size_t readSize = 1024 * 1024;
    Bytes filling;
    for (;;) {
        filling.reserveFree(readSize);
        const size_t count = process_->read(filling.data.get() + filling.size, readSize);
        if (count == 0)
            break;
        filling.size += count;
        const std::lock_guard lock(mutex_);
        if (arrived_.size == 0)
            std::swap(arrived_, filling); // the buffer the window gave back, empty, is filled next
        else
            arrived_.append(filling); // the window has not taken what came before
        filling.size = 0;
        if (!wakeUpPosted_) {
            wakeUpPosted_ = true;
            QMetaObject::invokeMethod(
                this, [this] { wakeUp(); }, Qt::QueuedConnection);
        }
    }
    int32_t exitCode = 0;
    const bool success = process_->finish(exitCode);
    QMetaObject::invokeMethod(
        this, [this, success, exitCode] { ended(success, exitCode); }, Qt::QueuedConnection);
}

// Back on the window's thread, after every wake-up the reader posted before.
void ConsoleRun::ended(bool success, int exitCode)
{
    if (hasOutputLeft()) {
        tookOutput_ = false;
        emit outputArrived();
        // The rest piece by piece before the end, as long as somebody takes it.
        if (tookOutput_ && hasOutputLeft()) {
            QMetaObject::invokeMethod(
                this, [this, success, exitCode] { ended(success, exitCode); }, Qt::QueuedConnection);
            return;
        }
    }
    reader_.join();
    process_.reset();
    emit finished(success, exitCode);
}

void ConsoleRun::Bytes::reserveFree(size_t free)
{
    if (capacity - size >= free)
        return;
    const size_t grown = std::max(2 * capacity, size + free);
    auto larger = std::make_unique_for_overwrite<char[]>(grown);
    if (size > 0)
        std::memcpy(larger.get(), data.get(), size);
    data = std::move(larger);
    capacity = grown;
}

void ConsoleRun::Bytes::append(const Bytes& more)
{
    if (more.size == 0)
        return;
    reserveFree(more.size);
    std::memcpy(data.get() + size, more.data.get(), more.size);
    size += more.size;
}

} // namespace gitrun
