#include "commands/PrintJob.h"

#include "commands/PrintLayout.h"
#include "platform/system/Failure.h"
#include "platform/files/TextFile.h"

#include <QFontMetricsF>
#include <QIODevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <optional>

namespace printing {

namespace {

constexpr double CentimetresPerInch = 2.54;
constexpr int TabWidthInBlanks = 8;

QFont printFont(double points) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(false);
    return font;
}

// Rows go to the painter as they are placed; a tab is drawn as the blanks it
// was measured as.
class PainterSink : public PageWalk::Sink {
public:
    PainterSink(QPagedPaintDevice& printer, QPainter& painter, const std::function<void()>& atPage)
        : printer_(printer), painter_(painter), atPage_(atPage) {}

    void setFont(const QFont& font) {
        painter_.setFont(font);
        ascent_ = QFontMetricsF(font, &printer_).ascent();
    }
    void newPage() override {
        printer_.newPage();
        if (atPage_)
            atPage_();
    }
    void line(QStringView text, double x, double y) override {
        if (text.isEmpty())
            return;
        QString shown = text.toString();
        shown.replace(u'\t', QString(TabWidthInBlanks, u' '));
        painter_.drawText(QPointF(x, y + ascent_), shown);
    }

private:
    QPagedPaintDevice& printer_;
    QPainter& painter_;
    const std::function<void()>& atPage_;
    double ascent_ = 0;
};

void useFont(PageWalk& walk, PainterSink& sink, QPagedPaintDevice& printer, double points) {
    const QFont font = printFont(points);
    sink.setFont(font);
    const QFontMetricsF metrics(font, &printer);
    const double tab = metrics.horizontalAdvance(u' ') * TabWidthInBlanks;
    walk.setFont(metrics.lineSpacing(), [metrics, tab](QStringView c) {
        return c == u'\t' ? tab : metrics.horizontalAdvance(c.toString());
    });
}

// Without any printer Qt sets up a PDF printer with no file to write to;
// starting a job on it fails and leaves the printer stuck.
bool printerMissing(const QPrinter& printer) {
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return printer.outputFileName().isEmpty();
    return printer.printerName().isEmpty() || !printer.isValid();
}

void paint(QPagedPaintDevice& printer, int resolution, QPainter& painter, const QString& header,
           QStringView body, const std::function<void()>& atPage) {
    const double perCentimetre = resolution / CentimetresPerInch;
    const PageWalk::Page page{2 * perCentimetre, 0.6 * perCentimetre, double(printer.width()),
                              double(printer.height())};
    PainterSink sink(printer, painter, atPage);
    PageWalk walk(page, sink);

    useFont(walk, sink, printer, 8);
    const QChar CR(13);
    walk.print(header + CR + CR + CR);
    useFont(walk, sink, printer, 10);
    walk.print(body);
    painter.end();
}

// Hands the PDF's bytes to the file's writer; the first failure is kept and
// every later write refused, so that the file is given up, not cut short.
class PutDevice : public QIODevice {
public:
    explicit PutDevice(const platform::textfile::Put& put) : put_(put) { open(QIODevice::WriteOnly); }

    bool isSequential() const override { return true; }
    // Throws the failure that stopped the writing, if any.
    void check() const {
        if (failure_)
            throw *failure_;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (failure_)
            return -1;
        try {
            put_(data, size);
        } catch (const platform::Failure& failure) {
            failure_ = failure;
            return -1;
        }
        return size;
    }

private:
    const platform::textfile::Put& put_;
    std::optional<platform::Failure> failure_;
};

// The PDF goes to its file as every file of the program does: whole, or
// not at all, the old file kept.
void printToFile(const QPrinter& printer, const QString& header, QStringView body,
                 const std::function<void()>& atPage, bool& begun) {
    platform::textfile::saveStream(printer.outputFileName(), [&](const platform::textfile::Put& put) {
        PutDevice device(put);
        QPdfWriter writer(&device);
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion(printer.pdfVersion()));
        writer.setTitle(printer.docName());
        writer.setCreator(printer.creator());
        writer.setResolution(printer.resolution());
        writer.setPageLayout(printer.pageLayout());
        QPainter painter;
        if (!painter.begin(&writer))
            platform::raise(platform::error::DeviceIo);
        begun = true;
        paint(writer, printer.resolution(), painter, header, body, atPage);
        device.check();
    });
}

}  // namespace

QString DeviceName(const QPrinter& printer) {
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return printer.outputFileName();
    return printer.printerName();
}

bool PrintDocument(QPrinter& printer, const QString& header, QStringView body,
                   const std::function<void()>& atPage) {
    if (printerMissing(printer))
        return false;
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        bool begun = false;
        try {
            printToFile(printer, header, body, atPage, begun);
        } catch (const platform::Failure& failure) {
            // A file that cannot be made is told as such; a job that fails
            // on the way is passed over as every printer step. Either way
            // the old file stays. A share that stops answering is told
            // wherever it stops: the file may still come whole or not at
            // all, and the user must not wait for it unawares.
            if (!begun || failure.Number() == platform::error::DiskNotReady)
                throw;
        }
        return true;
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    paint(printer, printer.resolution(), painter, header, body, atPage);
    return true;
}

}  // namespace printing
