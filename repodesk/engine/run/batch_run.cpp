#include "repodesk/engine/run/batch_run.h"

#include "repodesk/engine/http/answer_text.h"
#include "repodesk/engine/run/client_slots.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace repodesk {

namespace {

// How often a waiting thread looks whether the user asked to stop.
constexpr std::chrono::milliseconds kPoll{50};

void tally(BatchEnd& end, ItemEnd item)
{
    ++end.done;
    if (item == ItemEnd::succeeded)
        ++end.succeeded;
}

void showProgress(RunContext& run, const BatchSteps& steps, int done, const QString& text)
{
    if (steps.counted)
        run.progress(done, steps.count, text);
    else
        run.progress(0, 0, text);
}

BatchEnd oneAfterAnother(RunContext& run, ServiceClients& clients, const BatchSteps& steps)
{
    BatchEnd end;
    end.queued = steps.count;
    for (int i = 0; i < steps.count; ++i) {
        if (run.stopRequested()) {
            for (; i < steps.count; ++i)
                end.notDone.push_back(i);
            break;
        }
        showProgress(run, steps, i, steps.progressText(i));
        try {
            steps.send(clients, i);
        } catch (const WaitCancelled&) {
            end.notDone.push_back(i);
            continue;
        }
        const ItemEnd item = steps.report(i);
        tally(end, item);
        showProgress(run, steps, end.done, steps.progressText(i));
        if (item == ItemEnd::last)
            break;
    }
    return end;
}

// Items in flight at once: inFlight threads take the next item while it is at most inFlight
// items past the first one not told yet (so a view that waits for a message box holds the
// queue); the caller's thread tells the items in order.
class InFlight {
public:
    InFlight(RunContext& run, ServiceClients& clients, const BatchSteps& steps)
        : run_(run), steps_(steps), slots_(clients, steps.inFlight), states_(std::size_t(steps.count), State::waiting),
          slotOf_(std::size_t(steps.count), 0)
    {
        end_.queued = steps.count;
    }

    BatchEnd run()
    {
        {
            // Whatever leaves this scope, nothing is in flight afterwards.
            struct Joined {
                InFlight& batch;
                ~Joined() { batch.finish(); }
            } joined{*this};
            for (int slot = 0; slot < slots_.count(); ++slot)
                threads_.emplace_back([this, slot] { work(slot); });
            tellInOrder();
        }
        if (next_ > 0)
            slots_.keepSettingsOf(slotOf_[std::size_t(next_ - 1)]);
        if (failure_)
            std::rethrow_exception(failure_);
        return end_;
    }

private:
    enum class State { waiting, sending, sent, cancelled };

    bool stopSeen()
    {
        if (!ending_ && run_.stopRequested())
            ending_ = stopped_ = true;
        return ending_;
    }

    void work(int slot)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            while (!stopSeen() && next_ < steps_.count && next_ >= told_ + steps_.inFlight)
                changed_.wait_for(lock, kPoll);
            if (ending_ || next_ >= steps_.count)
                return;
            const int item = next_++;
            slotOf_[std::size_t(item)] = slot;
            states_[std::size_t(item)] = State::sending;
            const int done = finished_;
            lastText_ = steps_.progressText(item);
            const QString text = lastText_;
            lock.unlock();
            showProgress(run_, steps_, done, text);
            State state = State::sent;
            std::exception_ptr failure;
            try {
                steps_.send(slots_.at(slot), item);
            } catch (const WaitCancelled&) {
                state = State::cancelled;
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            states_[std::size_t(item)] = state;
            ++finished_;
            if (failure && !failure_) {
                failure_ = failure;
                ending_ = true;
            }
            changed_.notify_all();
        }
    }

    void tellInOrder()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (int item = 0; item < steps_.count; ++item) {
            const auto state = [&] { return states_[std::size_t(item)]; };
            while (state() == State::sending || (state() == State::waiting && !stopSeen()))
                changed_.wait_for(lock, kPoll);
            if (failure_)
                return;
            if (state() == State::waiting) {
                // Nothing will start it: a stop, or the queue's end.
                for (; stopped_ && item < steps_.count; ++item)
                    end_.notDone.push_back(item);
                return;
            }
            if (state() == State::cancelled) {
                end_.notDone.push_back(item);
            } else {
                lock.unlock();
                const ItemEnd told = steps_.report(item);
                lock.lock();
                tally(end_, told);
                const QString text = lastText_;
                const int done = end_.done;
                lock.unlock();
                showProgress(run_, steps_, done, text);
                lock.lock();
                if (told == ItemEnd::last) {
                    ending_ = true;
                    changed_.notify_all();
                    return;
                }
            }
            told_ = item + 1;
            changed_.notify_all();
        }
    }

    void finish()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ending_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }

    RunContext& run_;
    const BatchSteps& steps_;
    ClientSlots slots_;
    std::mutex mutex_; // guards everything below
    std::condition_variable changed_;
    std::vector<State> states_;
    std::vector<int> slotOf_;
    int next_ = 0;     // the first item not started
    int told_ = 0;     // the first item not told
    int finished_ = 0; // items whose send has returned
    QString lastText_; // the progress of the item started last
    bool ending_ = false;
    bool stopped_ = false; // the user asked to stop
    std::exception_ptr failure_;
    BatchEnd end_;
    std::vector<std::thread> threads_;
};

} // namespace

BatchEnd runBatch(RunContext& run, ServiceClients& clients, const BatchSteps& steps)
{
    if (steps.inFlight <= 1 || steps.count <= 1)
        return oneAfterAnother(run, clients, steps);
    BatchSteps bounded = steps;
    bounded.inFlight = std::min(steps.inFlight, steps.count);
    return InFlight(run, clients, bounded).run();
}

std::function<QString(int)> countedProgress(const QString& doing, const QStringList& names)
{
    return [doing, names](int item) {
        return QStringLiteral("%1 %2 of %3: %4").arg(doing).arg(item + 1).arg(names.size()).arg(shownLine(names[item]));
    };
}

} // namespace repodesk
