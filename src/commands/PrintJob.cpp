#include "commands/PrintJob.h"

#include "commands/PrintLayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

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
    PainterSink(QPrinter& printer, QPainter& painter, const std::function<void()>& atPage)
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
    QPrinter& printer_;
    QPainter& painter_;
    const std::function<void()>& atPage_;
    double ascent_ = 0;
};

void useFont(PageWalk& walk, PainterSink& sink, QPrinter& printer, double points) {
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
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const double perCentimetre = printer.resolution() / CentimetresPerInch;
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
    return true;
}

}  // namespace printing
