#include "encoding/Scrambler.h"

#include "encoding/EncodedTag.h"
#include "platform/text/CodePage.h"

QString XorText(const QString& text, short key) {
    QString result(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int code = platform::codepage::ansiCode(text[i]);
        result[i] = platform::codepage::charFromCode((code ^ key) & 0xFF);
    }
    return result;
}

bool HasEncodedTag(const QString& text) {
    if (text.size() < encoding::EncodedTagLength)
        return false;
    static const QString field = XorText(encoding::EncodedTagText, encoding::TagKey);
    return QStringView(text).left(encoding::EncodedTagLength) == field;
}
