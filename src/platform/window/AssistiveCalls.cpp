#include "platform/window/AssistiveCalls.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QEvent>
#include <QList>
#include <QString>
#include <QVariant>
#include <QtDBus/private/qdbusintegrator_p.h>

#include <cstring>
#include <typeinfo>

namespace platform::events {
namespace {

// Qt hands each call on the accessibility bus to its bridge as a posted
// event and keeps the call in private members. An explicit instantiation may
// name private members; the friend function it defines hands their pointers
// out, without touching the class's layout.
template <typename Tag, typename Tag::Type Member>
struct Expose {
    friend typename Tag::Type member(Tag) { return Member; }
};

struct CallMessage {
    using Type = QDBusMessage QDBusActivateObjectEvent::*;
    friend Type member(CallMessage);
};
struct CallConnection {
    using Type = QDBusConnection QDBusActivateObjectEvent::*;
    friend Type member(CallConnection);
};
struct CallHandled {
    using Type = bool QDBusActivateObjectEvent::*;
    friend Type member(CallHandled);
};

template struct Expose<CallMessage, &QDBusActivateObjectEvent::message>;
template struct Expose<CallConnection, &QDBusActivateObjectEvent::connection>;
template struct Expose<CallHandled, &QDBusActivateObjectEvent::handled>;

// The event's type information is not exported from Qt's library: its
// mangled name tells it.
bool isObjectCall(const QEvent& event) {
    return std::strcmp(typeid(event).name(), "24QDBusActivateObjectEvent") == 0;
}

// What a screen reader asks to read the windows: it blocks on the answer.
bool isRead(const QDBusMessage& call) {
    const QString face = call.interface();
    const QString name = call.member();
    const bool known = face.startsWith(QLatin1String("org.a11y.atspi."))
                       || face == QLatin1String("org.freedesktop.DBus.Properties")
                       || face == QLatin1String("org.freedesktop.DBus.Introspectable")
                       || face == QLatin1String("org.freedesktop.DBus.Peer");
    return known
           && (name.startsWith(QLatin1String("Get")) || name.startsWith(QLatin1String("Is"))
               || name == QLatin1String("Contains") || name == QLatin1String("Introspect")
               || name == QLatin1String("Ping"));
}

// The registry names the program once its bridge has joined the bus: the
// bridge's own bookkeeping, nothing of the program's.
bool isRegistryNaming(const QDBusMessage& call) {
    const QList<QVariant> arguments = call.arguments();
    return call.interface() == QLatin1String("org.freedesktop.DBus.Properties")
           && call.member() == QLatin1String("Set") && !arguments.isEmpty()
           && arguments.first().toString() == QLatin1String("org.a11y.atspi.Application");
}

}  // namespace

bool refuseChangingAssistiveCall(QObject* receiver, QEvent* event) {
    if (event->type() != QEvent::MetaCall || !qobject_cast<QDBusVirtualObject*>(receiver) || !isObjectCall(*event))
        return false;
    auto* call = static_cast<QDBusActivateObjectEvent*>(event);
    const QDBusMessage& message = call->*member(CallMessage());
    if (!message.path().startsWith(QLatin1String("/org/a11y/atspi/")) || isRead(message)
        || isRegistryNaming(message))
        return false;
    if (message.isReplyRequired())
        (call->*member(CallConnection()))
            .send(message.createErrorReply(QDBusError::Failed,
                                           QStringLiteral("The program is busy; try again once it answers.")));
    // Or Qt would answer a second time, that the object is gone.
    call->*member(CallHandled()) = true;
    return true;
}

}  // namespace platform::events
