#include "platform/system/RandomSource.h"

#include <QRandomGenerator>

#include <chrono>

namespace platform::random {
namespace {
std::function<double()> injected;
QRandomGenerator generator(static_cast<quint32>(std::chrono::steady_clock::now().time_since_epoch().count()));
}  // namespace

double next() {
    if (injected)
        return injected();
    return generator.generateDouble();
}

void seedFromClock() {
    generator.seed(static_cast<quint32>(std::chrono::system_clock::now().time_since_epoch().count()));
}

void setSource(std::function<double()> source) { injected = std::move(source); }

}  // namespace platform::random
