#include "platform/Printer.h"

#include <QPrinter>

namespace platform {

QPrinter& printer() {
    static QPrinter shared(QPrinter::HighResolution);
    return shared;
}

}  // namespace platform
