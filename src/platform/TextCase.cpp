#include "platform/TextCase.h"

namespace platform {

QString upperCase(const QString& text) {
    QString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Surrogate pairs are kept as they are; only single units change.
        out[i] = c.isSurrogate() ? c : c.toUpper();
    }
    return out;
}

bool equalsIgnoringCase(const QString& a, const QString& b) {
    return a.size() == b.size() && upperCase(a) == upperCase(b);
}

}  // namespace platform
