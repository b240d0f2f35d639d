#include "platform/files/NameCase.h"

#include "platform/files/NativePath.h"
#include "platform/text/TextCase.h"

#include <QByteArray>
#include <QList>

#include <algorithm>

namespace platform {

namespace {

// The entry of `folder` whose name matches `wanted` without regard to case.
QByteArray entryIgnoringCase(const QByteArray& folder, const QString& wanted) {
    const QString upper = upperCase(wanted);
    QList<QByteArray> matches;
    for (const QByteArray& name : namesIn(folder.isEmpty() ? QByteArray(".") : folder))
        if (upperCase(pathFromNative(name)) == upper)
            matches.append(name);
    if (matches.isEmpty())
        return {};
    return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

QString withFoundCase(const QString& path) {
    if (nameTaken(path))
        return path;
    const QByteArray native = nativePath(path);
    QByteArray found = native.startsWith('/') ? QByteArray("/") : QByteArray();
    for (const QByteArray& part : native.split('/')) {
        if (part.isEmpty())
            continue;
        const auto within = [&found](const QByteArray& name) {
            return found.isEmpty() || found.endsWith('/') ? found + name : found + '/' + name;
        };
        QByteArray next = within(part);
        if (!nameTaken(pathFromNative(next))) {
            const QByteArray match = entryIgnoringCase(found, pathFromNative(part));
            if (match.isEmpty())
                return path;
            next = within(match);
        }
        found = next;
    }
    return pathFromNative(found);
}

}  // namespace platform
