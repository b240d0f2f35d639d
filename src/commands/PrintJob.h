#pragma once

#include <QString>
#include <QStringView>

#include <functional>

class QPrinter;

namespace printing {

// What the notice names as the printer: its device name, or the file a PDF
// printer writes to.
QString DeviceName(const QPrinter& printer);

// Prints the header line (8 points) with three blank lines under it, then
// the body (10 points), from 2 cm right of the printable area's left edge
// and 0.6 cm below its top, walking the text once. False when there is no
// printer to print on: then nothing was sent. A PDF file that cannot be
// made, or whose share stops answering, throws the failure of its write.
// Another failure during the job is passed over, as every printer step
// is; a PDF file is written whole or not at all, the old one kept.
// `atPage` runs at each new page.
bool PrintDocument(QPrinter& printer, const QString& header, QStringView body,
                   const std::function<void()>& atPage = {});

}  // namespace printing
