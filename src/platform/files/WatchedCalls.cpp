#include "platform/files/WatchedCalls.h"

#include "platform/system/Failure.h"
#include "platform/system/Threads.h"

#include <QCoreApplication>
#include <QHash>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <deque>
#include <cerrno>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform::watched {

namespace {

std::atomic<int> limitMs{2000};
std::atomic<Gate> gate{nullptr};

// Never destroyed, as the threads that hang on them may outlive main.
std::mutex& hangingMutex = *new std::mutex;
QHash<QByteArray, int>& hangingPaths = *new QHash<QByteArray, int>;
std::mutex& waitingMutex = *new std::mutex;
// Workers given up whose end steps have not run yet.
std::mutex& endsMutex = *new std::mutex;
std::condition_variable& endsDone = *new std::condition_variable;
int endsPending = 0;
std::function<void()>& programWhileWaiting = *new std::function<void()>;
std::atomic<int> nested{0};
// The waits under way on this thread.
thread_local int waitDepth = 0;

qint64 steadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// How often a waiting thread looks at a call and runs its own work.
constexpr auto LookInterval = std::chrono::milliseconds(15);

void runWhileWaiting(const std::function<void()>& own) {
    if (own) {
        own();
        return;
    }
    // The program's work is the windows', only for their thread.
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->thread() != QThread::currentThread())
        return;
    std::function<void()> work;
    {
        std::lock_guard lock(waitingMutex);
        work = programWhileWaiting;
    }
    if (work)
        work();
}

bool hangingLocked(const QByteArray& native) { return hangingPaths.contains(native); }

}  // namespace

int limit() { return limitMs; }

void setLimit(int milliseconds) { limitMs = std::max(1, milliseconds); }

void setWhileWaiting(std::function<void()> work) {
    std::lock_guard lock(waitingMutex);
    programWhileWaiting = std::move(work);
}

QString notReadyText() { return QStringLiteral("Datenträger nicht bereit"); }

void raiseNotReady() { raise(error::DiskNotReady, notReadyText()); }

bool hanging(const QByteArray& native) {
    std::lock_guard lock(hangingMutex);
    return hangingLocked(native);
}

void markHanging(const QByteArray& native) {
    std::lock_guard lock(hangingMutex);
    ++hangingPaths[native];
}

void unmarkHanging(const QByteArray& native) {
    std::lock_guard lock(hangingMutex);
    const auto mark = hangingPaths.find(native);
    if (mark != hangingPaths.end() && --*mark <= 0)
        hangingPaths.erase(mark);
}

int nestedWaits() { return nested; }

void setGate(Gate g) { gate = g; }

Pace::Pace(qint64 most) : most_(std::max(most, Page)), size_(std::min(4 * Page, most_)) {}

void Pace::took(qint64 bytes, qint64 nanoseconds) {
    if (bytes <= 0)
        return;
    const double rate = double(bytes) * 1e9 / double(std::max<qint64>(nanoseconds, 1));
    const double share = double(limit()) / 1000.0 / SharesOfLimit;
    const double fitting = std::min(rate * share, double(most_));
    size_ = std::clamp<qint64>(qint64(fitting) / Page * Page, Page, std::min(2 * size_, most_));
}

namespace {
std::atomic<ReadCall> readCall{nullptr};
}  // namespace

void setReadCall(ReadCall call) { readCall = call; }

std::optional<QByteArray> readToEnd(int fd, Watch* watch, qint64 bound, qint64 most) {
    Pace pace(most);
    std::vector<char> block(static_cast<size_t>(std::max(most, Pace::Page)));
    QByteArray bytes;
    for (;;) {
        const qint64 began = steadyNow();
        if (watch)
            watch->callBegins("read");
        const ReadCall call = readCall.load();
        const auto size = static_cast<size_t>(pace.next());
        const ssize_t got = call ? call(fd, block.data(), size) : ::read(fd, block.data(), size);
        const int error = errno;
        if (watch)
            watch->callEnds();
        if (got < 0 && error == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return bytes;
        pace.took(got, steadyNow() - began);
        if (bytes.size() + got > bound)
            return std::nullopt;
        bytes.append(block.data(), got);
    }
}

bool startThread(std::function<void()> work) {
    std::optional<std::thread> worker = threads::start(std::move(work));
    if (!worker)
        return false;
    // A call that hangs keeps its thread until it comes back.
    worker->detach();
    return true;
}

void Watch::begin(QList<QByteArray> natives) {
    std::lock_guard lock(hangingMutex);
    for (const QByteArray& native : natives)
        if (hangingLocked(native))
            raiseNotReady();
    natives_ = std::move(natives);
}

// Under the lock, so that a give-up sees either the call or no call.
void Watch::callBegins(const char* name) {
    {
        std::lock_guard lock(hangingMutex);
        if (givenUp_)
            raiseNotReady();
        callBegan_ = steadyNow();
    }
    if (const Gate g = gate)
        g(name);
}

void Watch::startCall(const char* name) {
    callBegan_ = steadyNow();
    if (const Gate g = gate)
        g(name);
}

void Watch::callEnds() {
    callBegan_ = -1;
    std::lock_guard lock(hangingMutex);
    for (const QByteArray& native : std::as_const(marked_))
        if (--hangingPaths[native] <= 0)
            hangingPaths.remove(native);
    marked_.clear();
}

void Watch::giveUp() {
    std::shared_ptr<void> letGo;
    {
        std::lock_guard lock(hangingMutex);
        givenUp_ = true;
        if (callBegan_ >= 0 && marked_.isEmpty()) {
            for (const QByteArray& native : std::as_const(natives_)) {
                if (native.isEmpty())
                    continue;
                ++hangingPaths[native];
                marked_ << native;
            }
        }
    }
    std::lock_guard lock(mutex_);
    letGo = std::move(held_);
}

void Watch::hold(std::shared_ptr<void> what) {
    std::lock_guard lock(mutex_);
    if (!givenUp_)
        held_ = std::move(what);
}

std::shared_ptr<void> Watch::release() {
    std::lock_guard lock(mutex_);
    return std::move(held_);
}

void Watch::finish() {
    std::lock_guard lock(mutex_);
    done_ = true;
    finished_.notify_all();
}

bool Watch::finished() {
    std::lock_guard lock(mutex_);
    return done_;
}

bool Watch::wait(int limitMs, const std::function<void()>& whileWaiting) {
    if (waitDepth > 0)
        ++nested;
    ++waitDepth;
    const auto left = qScopeGuard([] { --waitDepth; });
    const qint64 limit = qint64(std::max(1, limitMs)) * 1'000'000;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (finished_.wait_for(lock, LookInterval, [&] { return done_; }))
                return true;
        }
        const qint64 began = callBegan_;
        if (began >= 0 && steadyNow() - began >= limit) {
            giveUp();
            return false;
        }
        runWhileWaiting(whileWaiting);
    }
}

struct Worker::State {
    struct Task {
        const char* name;
        std::function<void()> work;
    };
    Watch watch;
    int limitMs = 0;
    bool threaded = false;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Task> tasks;
    std::vector<std::function<void()>> endSteps;
    bool closed = false;
    std::exception_ptr failure;
    // Given up with steps left for its end: the program's end waits for
    // them. One without end steps (a read) keeps no end waiting.
    bool endAwaited = false;
    bool ended = false;

    // Under `mutex`.
    void awaitEnd() {
        if (endAwaited || ended || endSteps.empty() || !watch.givenUp())
            return;
        endAwaited = true;
        std::lock_guard lock(endsMutex);
        ++endsPending;
    }

    void serve() {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return closed || !tasks.empty(); });
                if (tasks.empty())
                    break;
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            std::exception_ptr caught;
            watch.startCall(task.name);
            try {
                task.work();
            } catch (...) {
                caught = std::current_exception();
            }
            watch.callEnds();
            {
                std::lock_guard lock(mutex);
                failure = caught;
            }
            watch.finish();
        }
        std::vector<std::function<void()>> steps;
        {
            std::lock_guard lock(mutex);
            steps = std::move(endSteps);
        }
        for (const auto& step : steps)
            step();
        std::lock_guard lock(mutex);
        ended = true;
        if (endAwaited) {
            std::lock_guard ends(endsMutex);
            --endsPending;
            endsDone.notify_all();
        }
    }
};

Worker::Worker(QList<QByteArray> natives, int limitMs) : state_(std::make_shared<State>()) {
    state_->limitMs = limitMs;
    state_->watch.begin(std::move(natives));
    state_->threaded = startThread([state = state_] { state->serve(); });
}

Worker::~Worker() {
    if (!state_->threaded) {
        for (const auto& step : state_->endSteps)
            step();
        return;
    }
    {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
    }
    state_->changed.notify_all();
}

bool Worker::givenUp() const { return state_->watch.givenUp(); }

std::function<bool()> Worker::givenUpTest() const {
    return [state = std::weak_ptr<State>(state_)] {
        const std::shared_ptr<State> held = state.lock();
        return held && held->watch.givenUp();
    };
}

void Worker::atEnd(std::function<void()> step) {
    std::lock_guard lock(state_->mutex);
    state_->endSteps.push_back(std::move(step));
    state_->awaitEnd();
}

void Worker::run(const char* name, std::function<void()> task) {
    State& state = *state_;
    if (state.watch.givenUp())
        raiseNotReady();
    if (!state.threaded) {
        if (const Gate g = gate)
            g(name);
        task();
        return;
    }
    {
        std::lock_guard lock(state.watch.mutex_);
        state.watch.done_ = false;
    }
    {
        std::lock_guard lock(state.mutex);
        state.tasks.push_back({name, std::move(task)});
    }
    state.changed.notify_all();
    if (!state.watch.wait(state.limitMs)) {
        {
            std::lock_guard lock(state.mutex);
            state.awaitEnd();
        }
        raiseNotReady();
    }
    std::exception_ptr failure;
    {
        std::lock_guard lock(state.mutex);
        failure = std::exchange(state.failure, nullptr);
    }
    if (failure)
        std::rethrow_exception(failure);
}

void awaitEnds() {
    std::unique_lock lock(endsMutex);
    endsDone.wait(lock, [] { return endsPending == 0; });
}

}  // namespace platform::watched
