#include "platform/text/NumberText.h"

#include "platform/system/Failure.h"

#include <QLocale>

#include <cmath>

namespace platform::numbers {

QString decimalText(double value) {
    const QLocale locale;
    if (value == 0)
        return QStringLiteral("0");
    QString text = QString::number(value, 'g', 15);
    if (text.contains(u'e')) {
        // Keep plain digits for the sizes this system writes.
        text = QString::number(value, 'f', std::max(0, 14 - static_cast<int>(std::floor(std::log10(std::fabs(value))))));
        if (text.contains(u'.')) {
            while (text.endsWith(u'0'))
                text.chop(1);
            if (text.endsWith(u'.'))
                text.chop(1);
        }
    }
    text.replace(u'.', locale.decimalPoint());
    text.replace(u'-', locale.negativeSign());
    return text;
}

double leadingNumber(const QString& text, bool* ok) {
    const QLocale locale;
    const QString decimal = locale.decimalPoint();
    QString t = text.trimmed();
    qsizetype i = 0;
    QString digits;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        digits += t[i++];
    bool any = false;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
            any = true;
        } else if (!point && (QString(c) == decimal || c == u'.')) {
            digits += u'.';
            point = true;
        } else {
            break;
        }
    }
    if (ok)
        *ok = any;
    if (!any)
        return 0;
    return digits.toDouble();
}

double convertedNumber(const QString& text) {
    bool ok = false;
    const double v = leadingNumber(text, &ok);
    if (!ok)
        raise(error::TypeMismatch);
    return v;
}

double settingNumber(const QString& text, double fallback) {
    bool ok = false;
    const double v = leadingNumber(text, &ok);
    return ok ? v : fallback;
}

}  // namespace platform::numbers
