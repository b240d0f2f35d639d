#pragma once

#include <QString>

namespace platform {

// Upper-cases character by character and keeps the length: a character whose
// upper case is not a single character ("ß") stays as it is. Used for every
// comparison "without regard to case".
QString upperCase(const QString& text);

bool equalsIgnoringCase(const QString& a, const QString& b);

}  // namespace platform
