#include "filesearch/TextWidths.h"

#include <QStringView>

namespace filesearch {

double TextWidths::width(const QString& text) {
    const qsizetype slash = text.lastIndexOf(u'/') + 1;
    const QStringView folder = QStringView(text).first(slash);
    if (slash == 0 || folder != folder_) {
        folder_ = folder.toString();
        folderWidth_ = sum(folder);
    }
    return folderWidth_ + sum(QStringView(text).sliced(slash));
}

double TextWidths::width(const QString& folder, const QString& name) {
    if (!folder.endsWith(u'/') || name.contains(u'/'))
        return width(folder + name);
    if (folder != folder_) {
        folder_ = folder;
        folderWidth_ = sum(folder);
    }
    return folderWidth_ + sum(name);
}

double TextWidths::sum(QStringView text) {
    double total = 0;
    for (qsizetype i = 0; i < text.size();) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const qsizetype length = pair ? 2 : 1;
        const char32_t code = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        if (code < Direct) {
            double& advance = direct_[code];
            if (advance < 0)
                advance = metrics_.horizontalAdvance(text.mid(i, length).toString());
            total += advance;
            i += length;
            continue;
        }
        auto known = advances_.constFind(code);
        if (known == advances_.constEnd())
            known = advances_.insert(code, metrics_.horizontalAdvance(text.mid(i, length).toString()));
        total += *known;
        i += length;
    }
    return total;
}

}  // namespace filesearch
