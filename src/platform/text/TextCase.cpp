#include "platform/text/TextCase.h"

namespace platform {

QString upperCase(const QString& text) {
    QString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        // Most names are plain ASCII: no table look-up for those.
        if (u < 0x80) {
            out[i] = QChar(u >= u'a' && u <= u'z' ? char16_t(u - 32) : u);
            continue;
        }
        // Surrogate pairs are kept as they are; only single units change.
        out[i] = c.isSurrogate() ? c : c.toUpper();
    }
    return out;
}

bool equalsIgnoringCase(const QString& a, const QString& b) {
    return a.size() == b.size() && upperCase(a) == upperCase(b);
}

}  // namespace platform
