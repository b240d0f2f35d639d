#include "platform/desktop/Printer.h"

#include <QPrinter>

#include <memory>

namespace platform {

namespace {

// What the user set up, carried over to a fresh printer.
void carryOver(const QPrinter& from, QPrinter& to) {
    to.setOutputFormat(from.outputFormat());
    if (from.outputFormat() == QPrinter::NativeFormat && !from.printerName().isEmpty())
        to.setPrinterName(from.printerName());
    to.setOutputFileName(from.outputFileName());
    to.setPageLayout(from.pageLayout());
    to.setColorMode(from.colorMode());
    to.setDuplex(from.duplex());
    to.setCopyCount(from.copyCount());
}

}  // namespace

QPrinter& printer() {
    static std::unique_ptr<QPrinter> shared;
    if (!shared) {
        shared = std::make_unique<QPrinter>(QPrinter::HighResolution);
    } else if (shared->printerState() != QPrinter::Idle && !shared->paintingActive()) {
        // A job that failed to start leaves Qt's printer "active" for good,
        // refusing every later change of printer or file: start afresh.
        auto fresh = std::make_unique<QPrinter>(QPrinter::HighResolution);
        carryOver(*shared, *fresh);
        shared = std::move(fresh);
    }
    return *shared;
}

}  // namespace platform
