#include "services/Funktionen.h"

#include "platform/text/NumberText.h"

namespace {

// The first five characters of a fraction's text, never cutting the digits
// of the whole-number part (a 123456 MB file must not read 12345 MB).
QString cutToFive(double value) {
    const QString text = platform::numbers::decimalText(value);
    const qsizetype whole = QString::number(static_cast<qint64>(value)).size();
    return text.left(std::max<qsizetype>(5, whole));
}

}  // namespace

QString FormatSizeText(qint64 count) {
    QString text;
    if (count < 1024)
        text = QString::number(count) + QStringLiteral(" Bytes");
    else if (count == 1024)
        text = QStringLiteral("1 kb");
    else
        text = cutToFive(static_cast<double>(count) / 1024.0) + QStringLiteral(" kb");
    if (count > 1048576)
        text = cutToFive(static_cast<double>(count) / 1024.0 / 1024.0) + QStringLiteral(" MB");
    return text;
}

QString FileInfoText(const QString& name, const QString& size, const QString& date) {
    const QChar cr(13);
    QString text = QStringLiteral("Dateiname: ") + cr + name + cr + cr + QStringLiteral("Dateigröße: ") + cr + size + cr + cr
                   + QStringLiteral("Geändert am: ");
    if (date != u"- -")
        text += cr;
    return text + date;
}
