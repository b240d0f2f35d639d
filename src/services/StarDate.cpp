#include "services/Funktionen.h"

#include <QLocale>

namespace {

std::function<QDateTime()>& clockSource() {
    static std::function<QDateTime()> source;
    return source;
}

QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// The locale's own pattern with two changes: a year of fewer than four
// digits becomes four (a stamp must not be ambiguous across centuries), and
// the time zone is left out, since the stamp is the plain local time. Quoted
// literals stay as they are.
QString stampPattern(const QString& pattern) {
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        if (c == u'\'') {
            quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (!quoted && i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        if (!quoted && c == u'y' && run < 4)
            out += QStringLiteral("yyyy");
        else if (!quoted && c == u't')
            ;  // the zone
        else
            out += pattern.mid(i, run);
        i += run;
    }
    return out.trimmed();
}

}  // namespace

QDateTime CurrentDateTime() {
    const auto& source = clockSource();
    return source ? source() : QDateTime::currentDateTime();
}

void SetClock(std::function<QDateTime()> clock) { clockSource() = std::move(clock); }

QString GeneralDateText(const QDateTime& when) {
    const QLocale locale;
    const QString date = locale.toString(when.date(), stampPattern(locale.dateFormat(QLocale::ShortFormat)));
    const QTime time = when.time();
    if (time.hour() == 0 && time.minute() == 0 && time.second() == 0)
        return date;
    return date + u' ' + locale.toString(time, stampPattern(locale.timeFormat(QLocale::LongFormat)));
}

QString MakeStarDate() { return MakeStarDate(CurrentDateTime()); }

QString MakeStarDate(const QDateTime& when) {
    const QDate date = when.date();
    const QTime time = when.time();
    return QString::number(date.year()).right(1) + twoDigits(date.month()) + twoDigits(date.day()) + u'.' +
           twoDigits(time.hour()) + twoDigits(time.minute());
}
