#pragma once

class QEvent;
class QObject;

namespace platform::events {

// Inside a paint step: refuses a call of an assistive tool that would act on
// a control (press, toggle, set a text or value, move the focus); the tool
// gets an error reply. Reads pass. True when `event` was such a call.
bool refuseChangingAssistiveCall(QObject* receiver, QEvent* event);

}  // namespace platform::events
