// Lays out text in Debian's packaged QScintilla, the editor control as it
// comes, set up like the editor's (one style, UTF-8, no margins, no wrap),
// and says where every byte stands and what the view shows: what the
// control built here must match on the lines its changes do not concern.
//
//   unpatched_layout FONT POINTS WIDTH HEIGHT XOFFSET TEXT POSITIONS [IMAGE
//                    [ANCHOR CARET HITS]]
//
// POSITIONS gets one line per byte of TEXT and one for its end: the x
// (SCI_POINTXFROMPOSITION) with the view scrolled to x 0. IMAGE gets the
// view (WIDTH x HEIGHT, no frame) scrolled to XOFFSET with the caret at the
// text's end, hidden, or with ANCHOR to CARET selected (white on 0x2B5A9C).
// HITS then gets one line per column of that view: the position and the
// character a point there in the first line's middle falls on
// (SCI_POSITIONFROMPOINT, SCI_CHARPOSITIONFROMPOINT).

#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTextStream>

#include <cstdio>

using Sci = QsciScintillaBase;

int main(int argc, char** argv) {
    if (argc < 8) {
        std::fprintf(stderr, "usage: %s FONT POINTS WIDTH HEIGHT XOFFSET TEXT POSITIONS [IMAGE]\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    QFile in(QString::fromLocal8Bit(argv[6]));
    if (!in.open(QIODevice::ReadOnly))
        return 3;
    const QByteArray text = in.readAll();

    Sci editor;
    const long document = editor.SendScintilla(Sci::SCI_CREATEDOCUMENT, 0ul, long(Sci::SC_DOCUMENTOPTION_STYLES_NONE));
    editor.SendScintilla(Sci::SCI_SETDOCPOINTER, 0ul, document);
    editor.SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0ul, document);
    editor.SendScintilla(Sci::SCI_SETCODEPAGE, Sci::SC_CP_UTF8);
    for (int margin = 0; margin < 5; ++margin)
        editor.SendScintilla(Sci::SCI_SETMARGINWIDTHN, margin, 0l);
    editor.SendScintilla(Sci::SCI_SETWRAPMODE, Sci::SC_WRAP_NONE);
    editor.SendScintilla(Sci::SCI_SETLAYOUTCACHE, Sci::SC_CACHE_PAGE);
    editor.SendScintilla(Sci::SCI_SETSCROLLWIDTH, 1);
    editor.SendScintilla(Sci::SCI_SETSCROLLWIDTHTRACKING, 1);
    editor.SendScintilla(Sci::SCI_STYLESETFONT, uintptr_t(Sci::STYLE_DEFAULT), argv[1]);
    editor.SendScintilla(Sci::SCI_STYLESETSIZEFRACTIONAL, Sci::STYLE_DEFAULT,
                         long(QByteArray(argv[2]).toDouble() * 100.0 + 0.5));
    editor.SendScintilla(Sci::SCI_STYLESETFORE, Sci::STYLE_DEFAULT, 0x000000l);
    editor.SendScintilla(Sci::SCI_STYLESETBACK, Sci::STYLE_DEFAULT, 0xFFFFFFl);
    editor.SendScintilla(Sci::SCI_STYLECLEARALL);
    editor.SendScintilla(Sci::SCI_SETCARETSTYLE, Sci::CARETSTYLE_INVISIBLE);
    editor.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor.setFrameShape(QFrame::NoFrame);
    editor.resize(QByteArray(argv[3]).toInt(), QByteArray(argv[4]).toInt());
    editor.show();
    editor.SendScintilla(Sci::SCI_SETTEXT, 0ul, text.constData());

    QFile out(QString::fromLocal8Bit(argv[7]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 3;
    QTextStream positions(&out);
    editor.SendScintilla(Sci::SCI_SETXOFFSET, 0l);
    for (long pos = 0; pos <= long(text.size()); ++pos)
        positions << editor.SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0ul, pos) << '\n';
    positions.flush();

    if (argc > 8) {
        if (argc > 11) {
            editor.SendScintilla(Sci::SCI_SETSELFORE, 1ul, 0xFFFFFFl);
            editor.SendScintilla(Sci::SCI_SETSELBACK, 1ul, 0x9C5A2Bl);
            editor.SendScintilla(Sci::SCI_SETSEL, QByteArray(argv[9]).toULong(), QByteArray(argv[10]).toLong());
        } else {
            editor.SendScintilla(Sci::SCI_DOCUMENTEND);
        }
        editor.SendScintilla(Sci::SCI_SETXOFFSET, QByteArray(argv[5]).toLong());
        if (!editor.viewport()->grab().toImage().save(QString::fromLocal8Bit(argv[8]), "PNG"))
            return 3;
    }
    if (argc > 11) {
        QFile hitsFile(QString::fromLocal8Bit(argv[11]));
        if (!hitsFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 3;
        QTextStream hits(&hitsFile);
        const long y = editor.SendScintilla(Sci::SCI_TEXTHEIGHT, 0ul) / 2;
        for (long x = 0; x < editor.viewport()->width(); ++x)
            hits << editor.SendScintilla(Sci::SCI_POSITIONFROMPOINT, ulong(x), y) << ' '
                 << editor.SendScintilla(Sci::SCI_CHARPOSITIONFROMPOINT, ulong(x), y) << '\n';
    }
    return 0;
}
