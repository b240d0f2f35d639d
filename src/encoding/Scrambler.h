#pragma once

#include <QString>

// Each character's code page byte XORed with the low byte of `key`.
QString XorText(const QString& text, short key);
// Whether a text starts with the scrambled tag of an encoded document.
bool HasEncodedTag(const QString& text);
