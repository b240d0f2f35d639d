#include "platform/desktop/EndSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <sys/signalfd.h>

#include <csignal>
#include <unistd.h>

namespace platform {
namespace {

sigset_t endSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGINT);
    return set;
}

std::function<void()>& handlerSlot() {
    static std::function<void()> handler;
    return handler;
}

}  // namespace

void holdEndSignals() {
    const sigset_t set = endSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void onEndSignal(std::function<void()> handler) {
    handlerSlot() = std::move(handler);
    static QSocketNotifier* notifier = nullptr;
    if (notifier != nullptr || QCoreApplication::instance() == nullptr)
        return;
    // The signals wait, blocked in every thread, until the event loop reads
    // them: a handler may do no more than that, and the loop is where the
    // end can run.
    const sigset_t set = endSignals();
    const int fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd < 0) {
        // Without a way to take them, they take their default action.
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        return;
    }
    notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd] {
        signalfd_siginfo info;
        bool arrived = false;
        while (::read(fd, &info, sizeof info) == sizeof info)
            arrived = true;
        if (arrived && handlerSlot())
            handlerSlot()();
    });
}

}  // namespace platform
