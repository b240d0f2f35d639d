#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace platform {

// The accessibility interface of every RichEdit, for QAccessible::installFactory.
QAccessibleInterface* richEditAccessibleFactory(const QString& className, QObject* object);

}  // namespace platform
