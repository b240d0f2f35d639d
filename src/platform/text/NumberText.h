#pragma once

#include <QString>

// Numbers as Windows' string conversions write and read them, in the
// user's locale (QLocale()).
namespace platform::numbers {

// The plain decimal text of a number: the locale's decimal separator, no
// grouping, at most 15 significant digits, no trailing zeros.
QString decimalText(double value);

// Lenient reading of a stored number: the leading number of the text, in the
// locale's or the C form ("9,75", "12abc" -> 12). *ok is false when the text
// starts with no number at all.
double leadingNumber(const QString& text, bool* ok = nullptr);

// A text converted as Windows' number conversion does: the leading
// number; a text that starts with no number fails with 13 (type mismatch).
double convertedNumber(const QString& text);

// A setting read as a number: a text that is not a number gives `fallback`.
double settingNumber(const QString& text, double fallback);

}  // namespace platform::numbers
