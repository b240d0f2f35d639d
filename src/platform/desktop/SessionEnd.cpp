#include "platform/desktop/SessionEnd.h"

#include <QGuiApplication>
#include <QSessionManager>

namespace platform::session {

void onEnd(std::function<void()> handler) {
    QGuiApplication* app = qGuiApp;
    if (!app)
        return;
    QObject::connect(app, &QGuiApplication::commitDataRequest, app, [handler](QSessionManager& manager) {
        // Without leave to ask, no question can be shown: the desktop ends
        // the program as it ends any other.
        if (!manager.allowsInteraction())
            return;
        handler();
        manager.cancel();
        manager.release();
    });
}

}  // namespace platform::session
