#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <cstddef>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include <sys/types.h>

// The window's thread calls the file system only through these. Each call
// runs on a worker while the caller waits; one that has not come back
// within the limit is given up with 71 ("Datenträger nicht bereit"). It
// keeps its thread, and marks its paths as not ready until it comes back:
// a later call on such a path fails at once, so nothing else waits on it.
namespace platform::watched {

// How long one call may go without coming back, in milliseconds.
int limit();
void setLimit(int milliseconds);

// What a waiting thread does between its looks at a call (the windows keep
// painted). Nothing unless the program sets it.
void setWhileWaiting(std::function<void()> work);

QString notReadyText();
[[noreturn]] void raiseNotReady();

// Whether a call on this path (native bytes) outlived its limit and has
// not come back.
bool hanging(const QByteArray& native);
// For a read with a watch of its own (the folder lists): marks the path as
// not ready until it is unmarked, each mark once.
void markHanging(const QByteArray& native);
void unmarkHanging(const QByteArray& native);

// How many waits began while another wait of the same thread was under way
// (work run between its looks made a call of its own): each such wait adds
// its bound to the outer one's. The program makes none; tests read it.
int nestedWaits();

// Test hook: runs on the worker right before each call, with the call's
// name ("create", "write", "fsync", "rename", "list", ...); nullptr: none.
using Gate = void (*)(const char* call);
void setGate(Gate gate);

// How a job on a worker stands, for the thread that waits for it: shared
// by both, as a call that hangs outlives the wait.
class Watch {
public:
    // Waits until finish() or until one call of the job has not come back
    // for `limitMs`; then gives the job up and returns false. `whileWaiting`
    // (else the program's own) runs between looks.
    bool wait(int limitMs, const std::function<void()>& whileWaiting = {});
    // The worker is done (its result is there).
    void finish();
    bool finished();
    // The job stops at its next call and keeps nothing; a call under way
    // marks the job's paths as not ready until it comes back, and what the
    // job handed over with hold() is let go at once.
    void giveUp();
    bool givenUp() const { return givenUp_; }

    // For the worker: the paths a hung call marks. Fails with 71 at once
    // when one of them still hangs.
    void begin(QList<QByteArray> natives);
    // Around each call; callBegins() fails with 71 once given up.
    void callBegins(const char* name = "");
    void callEnds();
    // Keeps `what` until the job is done or given up (a buffer the job
    // fills between its calls): given up, only the hung call's own memory
    // stays.
    void hold(std::shared_ptr<void> what);
    std::shared_ptr<void> release();

private:
    friend class Worker;
    void startCall(const char* name);

    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    std::atomic<bool> givenUp_{false};
    // When the call under way began (steady clock, ns); -1: none.
    std::atomic<qint64> callBegan_{-1};
    QList<QByteArray> natives_;
    QList<QByteArray> marked_;
    std::shared_ptr<void> held_;
};

// Runs `job` on a worker thread, its calls watched, while this thread
// waits; a call that has not come back within `limitMs` fails the job with
// 71. With no thread to be had, unwatched on this thread.
template <typename Job>
auto onWorker(Job job, int limitMs, const std::function<void()>& whileWaiting = {}) -> decltype(job(nullptr));

// One worker thread that makes a step-by-step job's calls in turn, each
// handed over and waited for by the calling thread: the caller keeps its
// own work (encoding, painting) and the calls hold their own data. Once a
// call is given up every later one fails with 71 at once; the worker ends
// after the hung call comes back, running the steps left for its end.
class Worker {
public:
    explicit Worker(QList<QByteArray> natives, int limitMs = limit());
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Runs `call` (which must own what it uses) on the worker; errno is
    // carried back with its result.
    template <typename Call>
    auto operator()(const char* name, Call call) -> decltype(call());
    // Runs on the worker after its last call, also a hung one once it came
    // back; nobody waits for it.
    void atEnd(std::function<void()> step);
    bool givenUp() const;
    // givenUp() for the worker's own calls and end steps to ask.
    std::function<bool()> givenUpTest() const;

private:
    struct State;
    void run(const char* name, std::function<void()> task);
    std::shared_ptr<State> state_;
};

// One call on a worker of its own, bounded as a Worker's calls are.
template <typename Call>
auto call(QList<QByteArray> natives, const char* name, Call work) -> decltype(work()) {
    Worker worker(std::move(natives));
    return worker(name, std::move(work));
}

// The size of the next call of a job that moves a file's bytes a call at
// a time: each call should come back well within the limit at the rate
// the calls so far went, so that a share that answers slowly but steadily
// never trips it. Starts small, shrinks at once as calls slow down, and at
// most doubles from one call to the next (a write handed to the disk is
// waited for by the call after it, which finds out only then how long it
// takes).
class Pace {
public:
    explicit Pace(qint64 most);
    qint64 next() const { return size_; }
    // A call moved `bytes` in `nanoseconds`.
    void took(qint64 bytes, qint64 nanoseconds);

    static constexpr qint64 Page = 4096;

private:
    static constexpr double SharesOfLimit = 8;
    qint64 most_;
    qint64 size_;
};

// Reads `fd` from where it stands to its end, each read a call on `watch`
// (when there is one) sized by a Pace of at most `most` bytes: a small file
// on a share that answers slowly but steadily never trips the limit.
// Nothing when a read fails or more than `bound` bytes come.
std::optional<QByteArray> readToEnd(int fd, Watch* watch, qint64 bound, qint64 most = qint64(64) << 10);

// Test hook: the read call readToEnd() makes; nullptr: the system's.
using ReadCall = ssize_t (*)(int fd, void* buffer, size_t size);
void setReadCall(ReadCall call);

bool startThread(std::function<void()> work);

// Waits until every worker given up with steps left for its end has come
// back and run them (a temporary file removed from a share that answers
// again); one without end steps (a folder read) is not waited for. Only for
// the program's end, once its windows are off the screen: the kernel keeps
// the process until such a call comes back anyway.
void awaitEnds();

template <typename Job>
auto onWorker(Job job, int limitMs, const std::function<void()>& whileWaiting) -> decltype(job(nullptr)) {
    using Result = decltype(job(nullptr));
    struct Outcome {
        Watch watch;
        std::optional<Result> result;
        std::exception_ptr failure;
    };
    auto outcome = std::make_shared<Outcome>();
    const bool started = startThread([outcome, job] {
        try {
            outcome->result.emplace(job(&outcome->watch));
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        outcome->watch.finish();
    });
    if (!started)
        return job(nullptr);
    if (!outcome->watch.wait(limitMs, whileWaiting))
        raiseNotReady();
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    return std::move(*outcome->result);
}

template <typename Call>
auto Worker::operator()(const char* name, Call call) -> decltype(call()) {
    using Result = decltype(call());
    if constexpr (std::is_void_v<Result>) {
        run(name, std::move(call));
    } else {
        auto result = std::make_shared<std::pair<std::optional<Result>, int>>();
        run(name, [call = std::move(call), result]() mutable {
            result->first.emplace(call());
            result->second = errno;
        });
        errno = result->second;
        return std::move(*result->first);
    }
}

}  // namespace platform::watched
