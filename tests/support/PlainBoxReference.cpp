// The key oracle's reference under the Windows key scheme for a test run on
// another platform: Qt's plain text box under the offscreen platform. It
// reads the cases from its input, a line each, and writes what the box did
// with each, a line each, in the same order.
//   plain_box_reference <font family> <point size>
#include "support/PlainBoxKeys.h"

#include <QApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: plain_box_reference <font family> <point size>\n");
        return 2;
    }
    QFont font(QString::fromLocal8Bit(argv[1]));
    font.setPointSizeF(QByteArray(argv[2]).toDouble());
    keyoracle::PlainBox reference;
    keyoracle::setUp(reference, font);

    QFile in;
    QFile out;
    if (!in.open(stdin, QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly))
        return 1;
    while (!in.atEnd()) {
        const QByteArray line = in.readLine();
        if (line.trimmed().isEmpty())
            continue;
        const std::optional<keyoracle::Case> c = keyoracle::caseOf(line);
        if (!c)
            return 1;
        out.write(keyoracle::toLine(keyoracle::run(reference, *c)));
    }
    return 0;
}
