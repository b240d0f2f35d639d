#include "platform/window/Fonts.h"

#include <QFont>
#include <QFontInfo>
#include <QStringList>

namespace platform::fonts {

void mapWindowsFaces() {
    static const bool mapped = [] {
        // Liberation has the widths of Arial and Courier New letter for
        // letter; the desktop's own fallback is a wider face.
        const QStringList sans{QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")};
        const QStringList mono{QStringLiteral("Liberation Mono"), QStringLiteral("Cousine")};
        for (const char* name : {"MS Sans Serif", "Arial", "Microsoft Sans Serif"})
            QFont::insertSubstitutions(QString::fromLatin1(name), sans);
        QFont::insertSubstitutions(QStringLiteral("Courier New"), mono);
        return true;
    }();
    (void)mapped;
}

QFont windowDefault() {
    mapWindowsFaces();
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8.25);
    return font;
}

QString faceUsed(const QFont& font) { return QFontInfo(font).family(); }

}  // namespace platform::fonts
