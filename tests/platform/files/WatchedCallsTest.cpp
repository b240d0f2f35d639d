#include "platform/files/WatchedCalls.h"

#include "support/FailureNumber.h"
#include "support/LogicTest.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace watched = platform::watched;

namespace {

// A call that does not come back until the test lets it go; at the latest
// after a deadline, so that a missing limit fails the test instead of
// hanging it.
class Stuck {
public:
    void wait() {
        ++entered;
        std::unique_lock lock(mutex_);
        back_.wait_for(lock, std::chrono::seconds(30), [this] { return answered_; });
    }
    void answer() {
        {
            std::lock_guard lock(mutex_);
            answered_ = true;
        }
        back_.notify_all();
    }
    std::atomic<int> entered{0};

private:
    std::mutex mutex_;
    std::condition_variable back_;
    bool answered_ = false;
};

template <typename Probe>
bool eventually(Probe probe) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!probe()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

using Clock = std::chrono::steady_clock;

}  // namespace

class WatchedCallsTest : public LogicTest {};

// A call that hangs costs its caller the limit and no more; its path is
// answered at once until it comes back, other paths go on meanwhile, and
// what was left for the worker's end runs after the hung call, never
// before.
TEST_F(WatchedCallsTest, AHungCallKeepsItsThreadAndMarksItsPathsUntilItComesBack) {
    const QByteArray file = "/freigabe/text.txt";
    const QByteArray folder = "/freigabe";
    auto stuck = std::make_shared<Stuck>();
    auto order = std::make_shared<std::atomic<int>>(0);
    auto endRanAt = std::make_shared<std::atomic<int>>(-1);
    {
        watched::Worker worker({file, folder}, 100);
        EXPECT_EQ(worker("first", [] { return 7; }), 7);
        const auto began = Clock::now();
        EXPECT_EQ(failureNumber([&] { worker("write", [stuck, order] { stuck->wait(); ++*order; }); }), 71);
        EXPECT_LT(Clock::now() - began, std::chrono::seconds(20));
        EXPECT_TRUE(worker.givenUp());
        worker.atEnd([order, endRanAt] { *endRanAt = (*order)++; });
        // Given up: no further call reaches the worker.
        EXPECT_EQ(failureNumber([&] { worker("next", [stuck] { stuck->wait(); }); }), 71);
    }
    EXPECT_TRUE(watched::hanging(file));
    EXPECT_TRUE(watched::hanging(folder));

    // The same path is answered at once, without a call; another goes on.
    int calls = 0;
    EXPECT_EQ(failureNumber([&] { watched::call({folder}, "list", [&] { ++calls; }); }), 71);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(watched::call({QByteArray("/anderswo")}, "list", [] { return 3; }), 3);
    EXPECT_EQ(stuck->entered.load(), 1);
    EXPECT_EQ(*endRanAt, -1);

    stuck->answer();
    EXPECT_TRUE(eventually([&] { return !watched::hanging(file) && !watched::hanging(folder); }));
    EXPECT_TRUE(eventually([&] { return *endRanAt >= 0; }));
    EXPECT_EQ(*endRanAt, 1) << "the end step ran after the hung call came back";
    EXPECT_EQ(watched::call({folder}, "list", [] { return 4; }), 4);
}

// The program's end waits for a given-up worker's end steps (a temporary
// removed once the share answers), never for a hung call that has none: a
// folder read that never comes back keeps no end from happening.
TEST_F(WatchedCallsTest, TheEndWaitsOnlyForWorkersWithStepsLeftForIt) {
    auto stuck = std::make_shared<Stuck>();
    const auto ended = [] {
        auto end = std::async(std::launch::async, [] { watched::awaitEnds(); });
        return end.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    };
    EXPECT_EQ(failureNumber([&] { watched::call({"/freigabe/ordner"}, "list folder", [stuck] { stuck->wait(); }); }),
              71);
    EXPECT_TRUE(ended()) << "the end waits for a hung read";

    auto endRan = std::make_shared<std::atomic<bool>>(false);
    {
        watched::Worker worker({"/freigabe/neu.txt"}, 100);
        worker.atEnd([endRan] { *endRan = true; });
        EXPECT_EQ(failureNumber([&] { worker("create", [stuck] { stuck->wait(); }); }), 71);
    }
    auto end = std::async(std::launch::async, [] { watched::awaitEnds(); });
    EXPECT_EQ(end.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "the end did not wait for the steps left for it";
    stuck->answer();
    EXPECT_EQ(end.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(*endRan);
}

// The limit is on one call, not on the job: many calls that each come back
// in time go on however long they take together.
TEST_F(WatchedCallsTest, ASlowJobWhoseCallsComeBackGoesOn) {
    constexpr int LimitMs = 400;
    watched::Worker worker({QByteArray("/langsam/datei")}, LimitMs);
    const auto began = Clock::now();
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += worker("read", [i] {
            std::this_thread::sleep_for(std::chrono::milliseconds(LimitMs / 8));
            return i;
        });
    EXPECT_EQ(sum, 66);
    EXPECT_GT(Clock::now() - began, std::chrono::milliseconds(LimitMs));
    EXPECT_FALSE(worker.givenUp());
}

// A failure of the call reaches the caller as it was thrown, with errno.
TEST_F(WatchedCallsTest, FailuresAndErrnoComeBack) {
    watched::Worker worker({QByteArray("/x")});
    EXPECT_EQ(failureNumber([&] { worker("open", [] { platform::raise(53); }); }), 53);
    errno = 0;
    EXPECT_EQ(worker("open", [] {
        errno = ENOENT;
        return -1;
    }), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(worker.givenUp());
}

// The waiting thread goes on with its own work (the windows' painting).
TEST_F(WatchedCallsTest, TheWaitingThreadKeepsDoingItsOwnWork) {
    std::atomic<int> looks{0};
    watched::setWhileWaiting([&] { ++looks; });
    watched::call({QByteArray("/y")}, "fsync", [] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });
    watched::setWhileWaiting({});
    EXPECT_GT(looks.load(), 0);
}
