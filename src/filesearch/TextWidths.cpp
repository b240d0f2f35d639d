#include "filesearch/TextWidths.h"

#include <QStringView>

namespace filesearch {

double TextWidths::width(const QString& text) {
    double sum = 0;
    for (qsizetype i = 0; i < text.size();) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const qsizetype length = pair ? 2 : 1;
        const char32_t code = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        if (code < Direct) {
            double& advance = direct_[code];
            if (advance < 0)
                advance = metrics_.horizontalAdvance(text.mid(i, length));
            sum += advance;
            i += length;
            continue;
        }
        auto known = advances_.constFind(code);
        if (known == advances_.constEnd())
            known = advances_.insert(code, metrics_.horizontalAdvance(text.mid(i, length)));
        sum += *known;
        i += length;
    }
    return sum;
}

}  // namespace filesearch
