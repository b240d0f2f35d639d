#include "shell/PaintReport.h"

#include "platform/editor/RichEdit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace shell {
namespace {

class TextPaintWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || reported_)
            return false;
        auto* editor = qobject_cast<platform::RichEdit*>(watched->parent());
        if (editor == nullptr || watched != editor->viewport() || editor->isEmpty())
            return false;
        reported_ = true;
        // Queued, so that the painted window has been handed to the screen.
        QTimer::singleShot(0, this, [this] {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::fprintf(stderr, "text painted %lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
            std::fflush(stderr);
            QCoreApplication::instance()->removeEventFilter(this);
            deleteLater();
        });
        return false;
    }

private:
    bool reported_ = false;
};

}  // namespace

void reportFirstTextPaint() {
    if (qEnvironmentVariableIsEmpty("TOLVENDI_REPORT_TEXT_PAINT"))
        return;
    QCoreApplication::instance()->installEventFilter(new TextPaintWatch(QCoreApplication::instance()));
}

}  // namespace shell
