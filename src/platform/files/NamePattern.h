#pragma once

// File names matched against a list of patterns such as "*.txt;*.ini", as
// the file lists and the file list box filter them.

#include "platform/text/TextCase.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace platform::lists {

// Iterative wildcard match with one backtrack point for the last "*".
inline bool wildcardMatch(QStringView pattern, QStringView name) {
    qsizetype p = 0, n = 0, star = -1, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

// A pattern list taken apart once, so that a long list is matched without
// upper-casing the pattern for every name.
struct CompiledPattern {
    bool everything = false;
    QStringList pieces;  // upper-cased

    explicit CompiledPattern(const QString& patterns) {
        for (const QString& raw : patterns.split(u';')) {
            const QString piece = raw.trimmed();
            if (piece.isEmpty())
                continue;
            // "*.*" is every file, as on Windows, names
            // without a dot included.
            if (piece == u"*.*" || piece == u"*")
                everything = true;
            pieces << upperCase(piece);
        }
    }
    bool matches(QStringView upperName) const {
        if (everything)
            return true;
        for (const QString& piece : pieces)
            if (wildcardMatch(piece, upperName))
                return true;
        return false;
    }
};

}  // namespace platform::lists
