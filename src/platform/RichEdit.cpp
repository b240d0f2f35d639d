#include "platform/RichEdit.h"

#include "platform/Failure.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMetaObject>
#include <QPalette>
#include <QStringDecoder>
#include <QElapsedTimer>
#include <cstdio>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace platform {

namespace {

using Sci = QsciScintillaBase;

// Room left after a loaded text, so that the first keys typed do not make
// Scintilla move the whole buffer to a larger block.
constexpr qint64 MinimumSlack = 64 * 1024;

// The largest font size the original control takes, in points.
constexpr double MaximumFontSize = 1638.0;

constexpr int InvalidProcedureCall = 5;

// An input method is shown at most this much of the line around the caret.
constexpr qint64 InputMethodWindow = 1024;

struct ByteCounts {
    qint64 units = 0;  // UTF-16 units the bytes decode to
    qint64 cr = 0;
    qint64 lf = 0;
};

constexpr std::uint64_t HighBits = 0x8080808080808080ULL;
constexpr std::uint64_t LowBits = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t EveryByte = 0x0101010101010101ULL;

// 0x01 in every byte of the word that is zero, 0x00 elsewhere.
std::uint64_t zeroBytes(std::uint64_t word) {
    const std::uint64_t nonZero = ((word & LowBits) + LowBits) | word;
    return (~nonZero & HighBits) >> 7;
}

// The sum of a word's eight bytes.
qint64 byteSum(std::uint64_t word) {
    const std::uint64_t pairs = (word & 0x00FF00FF00FF00FFULL) + ((word >> 8) & 0x00FF00FF00FF00FFULL);
    return qint64((pairs * 0x0001000100010001ULL) >> 48);
}

// UTF-16 units, CRs and LFs of UTF-8 bytes, eight bytes at a time with a
// counter per byte (no population count: the build targets plain x86-64),
// so that a 100 MB text is counted in a few tens of milliseconds.
ByteCounts countBytes(const char* data, qint64 size) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    qint64 continuation = 0;
    qint64 fourByteLeads = 0;
    ByteCounts counts;
    qint64 i = 0;
    while (i + 8 <= size) {
        std::uint64_t continuationLanes = 0;
        std::uint64_t fourByteLanes = 0;
        std::uint64_t crLanes = 0;
        std::uint64_t lfLanes = 0;
        // A lane counts to at most 255 before it is summed up.
        const qint64 stop = std::min(size, i + 255 * 8);
        for (; i + 8 <= stop; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, p + i, sizeof w);
            continuationLanes += (w & ~(w << 1) & HighBits) >> 7;
            fourByteLanes += (w & (w << 1) & (w << 2) & (w << 3) & HighBits) >> 7;
            crLanes += zeroBytes(w ^ (EveryByte * '\r'));
            lfLanes += zeroBytes(w ^ (EveryByte * '\n'));
        }
        continuation += byteSum(continuationLanes);
        fourByteLeads += byteSum(fourByteLanes);
        counts.cr += byteSum(crLanes);
        counts.lf += byteSum(lfLanes);
    }
    for (; i < size; ++i) {
        const unsigned char b = p[i];
        continuation += (b & 0xC0) == 0x80;
        fourByteLeads += b >= 0xF0;
        counts.cr += b == '\r';
        counts.lf += b == '\n';
    }
    counts.units = size - continuation + fourByteLeads;
    return counts;
}

qint64 utf16Units(const char* data, qint64 size) { return countBytes(data, size).units; }

int sequenceLength(unsigned char lead) {
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return 4;
}

std::optional<RichEdit::LineEnd> firstLineEnd(const char* data, qint64 size) {
    const char* end = data + size;
    const char* hit = std::find_if(data, end, [](char c) { return c == '\r' || c == '\n'; });
    if (hit == end)
        return std::nullopt;
    if (*hit == '\n')
        return RichEdit::LineEnd::Lf;
    if (hit + 1 < end && hit[1] == '\n')
        return RichEdit::LineEnd::CrLf;
    return RichEdit::LineEnd::Cr;
}

QByteArrayView lineEndBytes(RichEdit::LineEnd lineEnd) {
    switch (lineEnd) {
    case RichEdit::LineEnd::CrLf: return "\r\n";
    case RichEdit::LineEnd::Lf: return "\n";
    case RichEdit::LineEnd::Cr: return "\r";
    }
    return "\n";
}

int scintillaEolMode(RichEdit::LineEnd lineEnd) {
    switch (lineEnd) {
    case RichEdit::LineEnd::CrLf: return Sci::SC_EOL_CRLF;
    case RichEdit::LineEnd::Lf: return Sci::SC_EOL_LF;
    case RichEdit::LineEnd::Cr: return Sci::SC_EOL_CR;
    }
    return Sci::SC_EOL_LF;
}

// Every CR LF, lone CR and lone LF becomes the given line end.
QByteArray convertLineEnds(const QByteArray& in, RichEdit::LineEnd lineEnd) {
    const QByteArrayView eol = lineEndBytes(lineEnd);
    const char* p = in.constData();
    const char* end = p + in.size();
    auto isEnd = [](char c) { return c == '\r' || c == '\n'; };
    const char* hit = std::find_if(p, end, isEnd);
    if (hit == end)
        return in;
    QByteArray out;
    out.reserve(in.size() + in.size() / 16);
    while (hit != end) {
        out.append(p, hit - p);
        out.append(eol);
        p = hit + ((hit[0] == '\r' && hit + 1 < end && hit[1] == '\n') ? 2 : 1);
        hit = std::find_if(p, end, isEnd);
    }
    out.append(p, end - p);
    if (out.size() == in.size() && out == in)
        return in;
    return out;
}

// Widens every lone CR and lone LF of the first `length` units of `text` to
// CR LF, in place from the back, and cuts the text to its new length. The
// string has room for the widened text.
void widenLineEnds(QString& text, qsizetype length) {
    QChar* d = text.data();
    qsizetype lone = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = d[i].unicode();
        if (c == u'\n')
            lone += (i == 0 || d[i - 1] != u'\r');
        else if (c == u'\r')
            lone += (i + 1 == length || d[i + 1] != u'\n');
    }
    if (lone == 0) {
        text.truncate(length);
        return;
    }
    const qsizetype widened = length + lone;
    if (text.size() < widened) {
        text.resize(widened);
        d = text.data();
    }
    qsizetype i = length - 1;
    qsizetype j = widened - 1;
    while (i >= 0 && j > i) {
        const char16_t c = d[i].unicode();
        if (c == u'\n') {
            d[j--] = u'\n';
            d[j--] = u'\r';
            i -= (i > 0 && d[i - 1] == u'\r') ? 2 : 1;
        } else if (c == u'\r') {
            d[j--] = u'\n';
            d[j--] = u'\r';
            --i;
        } else {
            d[j--] = d[i--];
        }
    }
    text.truncate(widened);
}

int saturated(qint64 value) {
    return int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}

}  // namespace

// A piece of the buffer: a pointer into Scintilla's gap buffer where the piece
// lies on one side of the gap, else a copy (the gap is never moved, so the
// next key typed costs nothing extra).
struct RichEdit::Span {
    const char* data = nullptr;
    qint64 size = 0;
    QByteArray copy;
};

// Screen readers get the editor's text, caret and selection through this
// interface, in positions of the CR LF text, each answer costing no more than
// a position mapping. It replaces QScintilla's own interface, which counts
// characters from the start of the buffer at every edit and caret move.
class RichEditAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    explicit RichEditAccessible(RichEdit* editor)
        : QAccessibleWidget(editor, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = editor()->isEnabled();
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index != 0)
            return;
        const int length = editor()->SelLength();
        if (length > 0) {
            *start = editor()->SelStart();
            *end = *start + length;
        }
    }
    int selectionCount() const override { return editor()->SelLength() > 0 ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index == 0)
            editor()->setSelLength(0);
    }
    void setSelection(int index, int start, int end) override {
        if (index != 0)
            return;
        const int from = std::max(0, std::min(start, end));
        editor()->setSelStart(from);
        editor()->setSelLength(std::max(0, std::max(start, end) - from));
    }

    int cursorPosition() const override {
        return saturated(editor()->codeFromByte(editor()->sci(Sci::SCI_GETCURRENTPOS)));
    }
    void setCursorPosition(int position) override {
        editor()->sci(Sci::SCI_GOTOPOS,
                                editor()->byteFromCode(std::max(0, position), RichEdit::Round::Down));
    }

    QString text(int start, int end) const override {
        const qint64 length = editor()->Length();
        const qint64 from = std::clamp<qint64>(start, 0, length);
        const qint64 to = std::clamp<qint64>(end < 0 ? length : end, from, length);
        return codeRange(from, to);
    }
    int characterCount() const override { return saturated(editor()->Length()); }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                         int* end) const override {
        const auto [from, to] = unitAt(offset, type);
        return answer(from, to, start, end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                             int* end) const override {
        const auto [from, to] = unitAt(offset, type);
        if (from <= 0)
            return answer(-1, -1, start, end);
        const auto [before, beforeEnd] = unitAt(int(from - 1), type);
        return answer(before, std::min(beforeEnd, from), start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                            int* end) const override {
        const auto [from, to] = unitAt(offset, type);
        if (to >= editor()->Length())
            return answer(-1, -1, start, end);
        const auto [after, afterEnd] = unitAt(int(to), type);
        return answer(after, afterEnd, start, end);
    }

    QRect characterRect(int offset) const override {
        RichEdit* e = editor();
        const qint64 byte = e->byteFromCode(std::max(0, offset), RichEdit::Round::Down);
        const qint64 next = e->sci(Sci::SCI_POSITIONAFTER, byte);
        const int x = int(e->sci(Sci::SCI_POINTXFROMPOSITION, 0ul, byte));
        const int y = int(e->sci(Sci::SCI_POINTYFROMPOSITION, 0ul, byte));
        const int nextX = int(e->sci(Sci::SCI_POINTXFROMPOSITION, 0ul, next));
        const long line = e->sci(Sci::SCI_LINEFROMPOSITION, byte);
        const int height = int(e->sci(Sci::SCI_TEXTHEIGHT, line));
        const QRect local(x, y, std::max(1, nextX - x), height);
        return QRect(e->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        RichEdit* e = editor();
        const QPoint p = e->viewport()->mapFromGlobal(point);
        const long byte = e->sci(Sci::SCI_POSITIONFROMPOINTCLOSE, p.x(), p.y());
        return byte < 0 ? -1 : saturated(e->codeFromByte(byte));
    }
    void scrollToSubstring(int start, int end) override {
        RichEdit* e = editor();
        e->sci(Sci::SCI_SCROLLRANGE, e->byteFromCode(std::max(0, end), RichEdit::Round::Up),
                         e->byteFromCode(std::max(0, start), RichEdit::Round::Down));
    }
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return QString();
    }

    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override {
        if (!editor()->isEnabled())
            return;
        setSelection(0, start, end);
        editor()->setSelText(text);
    }

private:
    RichEdit* editor() const { return static_cast<RichEdit*>(widget()); }

    QString codeRange(qint64 from, qint64 to) const {
        if (to <= from)
            return QString();
        RichEdit* e = editor();
        const qint64 firstByte = e->byteFromCode(from, RichEdit::Round::Down);
        const qint64 lastByte = e->byteFromCode(to, RichEdit::Round::Up);
        const qint64 shift = from - e->codeFromByte(firstByte);
        return e->textOfBytes(firstByte, lastByte).mid(shift, to - from);
    }

    QString answer(qint64 from, qint64 to, int* start, int* end) const {
        if (from < 0 || to <= from) {
            *start = *end = -1;
            return QString();
        }
        *start = saturated(from);
        *end = saturated(to);
        return codeRange(from, to);
    }

    // The character, word or line around a position of the CR LF text.
    std::pair<qint64, qint64> unitAt(int offset, QAccessible::TextBoundaryType type) const {
        RichEdit* e = editor();
        const qint64 length = e->Length();
        const qint64 code = std::clamp<qint64>(offset < 0 ? length : offset, 0, length);
        switch (type) {
        case QAccessible::NoBoundary:
            return {0, length};
        case QAccessible::CharBoundary: {
            if (code >= length)
                return {-1, -1};
            const qint64 byte = e->byteFromCode(code, RichEdit::Round::Down);
            const qint64 start = e->codeFromByte(byte);
            const qint64 next = e->sci(Sci::SCI_POSITIONAFTER, byte);
            return {start, std::max(start + 1, e->codeFromByte(next))};
        }
        case QAccessible::WordBoundary: {
            const qint64 byte = e->byteFromCode(code, RichEdit::Round::Down);
            const qint64 from = e->sci(Sci::SCI_WORDSTARTPOSITION, byte, 1l);
            const qint64 to = e->sci(Sci::SCI_WORDENDPOSITION, byte, 1l);
            if (from == to)
                return unitAt(offset, QAccessible::CharBoundary);
            return {e->codeFromByte(from), e->codeFromByte(to)};
        }
        case QAccessible::SentenceBoundary:
        case QAccessible::ParagraphBoundary:
        case QAccessible::LineBoundary:
        default: {
            const qint64 line = e->lineOfCode(code);
            const qint64 from = e->lineCodeStart(line);
            const qint64 to = line + 1 < e->lineCount() ? e->lineCodeStart(line + 1) : length;
            return {from, to};
        }
        }
    }
};

namespace {

QAccessibleInterface* accessibleFactory(const QString& className, QObject* object) {
    if (object && object->isWidgetType()
        && className == QLatin1String(RichEdit::staticMetaObject.className()))
        return new RichEditAccessible(static_cast<RichEdit*>(object));
    return nullptr;
}

// Keys of a code editor that a plain text box does not have.
constexpr QsciCommand::Command RemovedCommands[] = {
    QsciCommand::LineDownRectExtend, QsciCommand::LineUpRectExtend,
    QsciCommand::CharLeftRectExtend, QsciCommand::CharRightRectExtend,
    QsciCommand::HomeRectExtend, QsciCommand::VCHomeRectExtend,
    QsciCommand::LineEndRectExtend, QsciCommand::PageUpRectExtend,
    QsciCommand::PageDownRectExtend, QsciCommand::ParaDown, QsciCommand::ParaDownExtend,
    QsciCommand::ParaUp, QsciCommand::ParaUpExtend, QsciCommand::WordPartLeft,
    QsciCommand::WordPartLeftExtend, QsciCommand::WordPartRight,
    QsciCommand::WordPartRightExtend, QsciCommand::DeleteLineLeft,
    QsciCommand::DeleteLineRight, QsciCommand::LineDelete, QsciCommand::LineCut,
    QsciCommand::LineCopy, QsciCommand::LineTranspose, QsciCommand::LineDuplicate,
    QsciCommand::MoveSelectedLinesUp, QsciCommand::MoveSelectedLinesDown,
    QsciCommand::SelectionDuplicate, QsciCommand::SelectionLowerCase,
    QsciCommand::SelectionUpperCase, QsciCommand::ZoomIn, QsciCommand::ZoomOut,
    QsciCommand::ReverseLines, QsciCommand::VerticalCentreCaret, QsciCommand::Formfeed,
};

}  // namespace

RichEdit::RichEdit(QWidget* parent) : QsciScintilla(parent) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    // A document without style bytes: one style for all text, and 100 MB
    // less memory for a 100 MB file.
    const long document = sci(SCI_CREATEDOCUMENT, 0ul, long(SC_DOCUMENTOPTION_STYLES_NONE));
    sci(SCI_SETDOCPOINTER, 0ul, document);
    sci(SCI_RELEASEDOCUMENT, 0ul, document);

    setUtf8(true);
    // Only the announcements before a change reach us: QScintilla answers
    // the announcements after it by counting characters from the start of
    // the buffer, which would make every key cost as much as the document.
    sci(SCI_SETMODEVENTMASK, ulong(SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE));
    sci(SCI_SETEOLMODE, ulong(scintillaEolMode(lineEnd_)));

    for (int margin = 0; margin < 5; ++margin)
        sci(SCI_SETMARGINWIDTHN, ulong(margin), 0l);
    sci(SCI_SETWRAPMODE, ulong(SC_WRAP_NONE));
    sci(SCI_SETSCROLLWIDTH, 1ul);
    sci(SCI_SETSCROLLWIDTHTRACKING, 1ul);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    sci(SCI_SETMULTIPLESELECTION, 0ul);
    sci(SCI_SETRECTANGULARSELECTIONMODIFIER, ulong(SCMOD_SUPER));
    setBraceMatching(NoBraceMatch);
    setAutoCompletionSource(AcsNone);
    setAutoIndent(false);
    setCaretLineVisible(false);

    QsciCommandSet* commands = standardCommands();
    for (QsciCommand::Command removed : RemovedCommands) {
        if (QsciCommand* command = commands->find(removed)) {
            command->setKey(0);
            command->setAlternateKey(0);
        }
    }
    // Home goes to the start of the line, as in a text box, not to its first word.
    for (auto [textBox, codeEditor] : {std::pair{QsciCommand::Home, QsciCommand::VCHome},
                                       std::pair{QsciCommand::HomeExtend, QsciCommand::VCHomeExtend}}) {
        QsciCommand* wanted = commands->find(textBox);
        QsciCommand* replaced = commands->find(codeEditor);
        if (wanted && replaced) {
            const int key = replaced->key();
            replaced->setKey(0);
            wanted->setKey(key);
        }
    }

    applyStyle();

    connect(this, &QsciScintillaBase::SCN_MODIFIED, this, &RichEdit::onModified);
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, &RichEdit::onUpdateUi);
    // The text box has one size; a zoom by Ctrl and the wheel would show
    // another size than SelFontSize reports.
    connect(this, &QsciScintillaBase::SCN_ZOOM, this, [this] {
        if (sci(SCI_GETZOOM) != 0)
            sci(SCI_SETZOOM, 0ul);
    });
}

RichEdit::~RichEdit() = default;

long RichEdit::sci(unsigned int message, qint64 wParam, qint64 lParam) const {
    return SendScintilla(message, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
}

void RichEdit::applyStyle() {
    const QByteArray face = fontName_.toUtf8();
    SendScintilla(SCI_STYLESETFONT, uintptr_t(STYLE_DEFAULT), face.constData());
    sci(SCI_STYLESETSIZEFRACTIONAL, ulong(STYLE_DEFAULT),
                  long(qRound(fontSize_ * 100.0)));
    sci(SCI_STYLESETBOLD, ulong(STYLE_DEFAULT), long(bold_));
    sci(SCI_STYLESETITALIC, ulong(STYLE_DEFAULT), long(italic_));
    sci(SCI_STYLESETUNDERLINE, ulong(STYLE_DEFAULT), long(underline_));
    // Scintilla's colours are the original's numbers: red in the low byte.
    sci(SCI_STYLESETFORE, ulong(STYLE_DEFAULT), long(foreColour_));
    sci(SCI_STYLESETBACK, ulong(STYLE_DEFAULT), long(backColour_));
    sci(SCI_STYLECLEARALL);
    sci(SCI_SETCARETFORE, ulong(foreColour_));
    const QPalette& colours = palette();
    SendScintilla(SCI_SETSELFORE, 1ul, colours.color(QPalette::Active, QPalette::HighlightedText));
    SendScintilla(SCI_SETSELBACK, 1ul, colours.color(QPalette::Active, QPalette::Highlight));
}

// --- Text -------------------------------------------------------------------

qint64 RichEdit::bufferLength() const { return sci(SCI_GETLENGTH); }

RichEdit::Span RichEdit::span(qint64 from, qint64 to) const {
    Span s;
    s.size = std::max<qint64>(0, to - from);
    if (s.size == 0)
        return s;
    const qint64 gap = sci(SCI_GETGAPPOSITION);
    if (to <= gap || from >= gap) {
        s.data = reinterpret_cast<const char*>(
            sci(SCI_GETRANGEPOINTER, ulong(from), long(s.size)));
        return s;
    }
    s.copy.resize(s.size + 1);
    SendScintilla(SCI_GETTEXTRANGE, long(from), long(to), s.copy.data());
    s.copy.truncate(s.size);
    s.data = s.copy.constData();
    return s;
}

QString RichEdit::textOfBytes(qint64 from, qint64 to) const {
    from = std::clamp<qint64>(from, 0, bufferLength());
    to = std::clamp<qint64>(to, from, bufferLength());
    if (to == from)
        return QString();
    const qint64 gap = sci(SCI_GETGAPPOSITION);
    const Span before = span(from, std::min(to, std::max(from, gap)));
    const Span after = span(std::max(from, std::min(to, gap)), to);

    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    // Room for the decoded text and a CR for every line end it may widen.
    const qint64 lines = sci(SCI_LINEFROMPOSITION, to) - sci(SCI_LINEFROMPOSITION, from) + 1;
    QString out(decoder.requiredSpace(to - from) + lines, Qt::Uninitialized);
    QChar* end = decoder.appendToBuffer(out.data(), QByteArrayView(before.data, before.size));
    end = decoder.appendToBuffer(end, QByteArrayView(after.data, after.size));
    widenLineEnds(out, end - out.constData());
    return out;
}

QString RichEdit::Text() const { return textOfBytes(0, bufferLength()); }

void RichEdit::setText(const QString& text) { replaceAll(toDocumentBytes(text), lineEnd_); }

void RichEdit::clear() { replaceAll(QByteArray(), lineEnd_); }

QByteArray RichEdit::toDocumentBytes(const QString& text) const {
    return convertLineEnds(text.toUtf8(), lineEnd_);
}

QByteArray RichEdit::rawText() const {
    const qint64 length = bufferLength();
    const qint64 gap = std::clamp<qint64>(sci(SCI_GETGAPPOSITION), 0, length);
    QByteArray out(length, Qt::Uninitialized);
    const Span before = span(0, gap);
    const Span after = span(gap, length);
    if (before.size > 0)
        std::memcpy(out.data(), before.data, size_t(before.size));
    if (after.size > 0)
        std::memcpy(out.data() + before.size, after.data, size_t(after.size));
    return out;
}

void RichEdit::setRawText(const QByteArray& utf8) {
    replaceAll(utf8, firstLineEnd(utf8.constData(), utf8.size()).value_or(lineEnd_));
}

// Replaces the whole buffer the fast way: no undo record, no change
// announcements and no character index while Scintilla takes the bytes;
// the counts come from the bytes themselves.
void RichEdit::replaceAll(const QByteArray& utf8, LineEnd lineEnd) {
    ++scopeDepth_;
    pendingLength_ = 0;
    releaseIndex();
    const long mask = sci(SCI_GETMODEVENTMASK);
    sci(SCI_SETMODEVENTMASK, 0ul);
    sci(SCI_SETUNDOCOLLECTION, 0ul);
    QElapsedTimer ttt; ttt.start();
    sci(SCI_CLEARALL);
    fprintf(stderr, " clear %.1f ms\n", ttt.nsecsElapsed()/1e6); ttt.restart();
    if (!utf8.isEmpty()) {
        const qint64 slack = std::max<qint64>(MinimumSlack, utf8.size() / 64);
        sci(SCI_ALLOCATE, ulong(utf8.size() + slack));
        SendScintilla(SCI_APPENDTEXT, ulong(utf8.size()), utf8.constData());
    }
    fprintf(stderr, " append %.1f ms\n", ttt.nsecsElapsed()/1e6); ttt.restart();
    const bool outOfMemory = sci(SCI_GETSTATUS) == SC_STATUS_BADALLOC;
    if (outOfMemory) {
        sci(SCI_SETSTATUS, ulong(SC_STATUS_OK));
        sci(SCI_CLEARALL);
    }
    sci(SCI_EMPTYUNDOBUFFER);
    sci(SCI_SETUNDOCOLLECTION, 1ul);
    sci(SCI_SETMODEVENTMASK, ulong(mask));
    sci(SCI_SETSAVEPOINT);

    const ByteCounts counts = outOfMemory ? ByteCounts{} : countBytes(utf8.constData(), utf8.size());
    fprintf(stderr, " count+undo %.1f ms\n", ttt.nsecsElapsed()/1e6); ttt.restart();
    units_ = counts.units;
    crs_ = counts.cr;
    lfs_ = counts.lf;
    lineEnd_ = lineEnd;
    sci(SCI_SETEOLMODE, ulong(scintillaEolMode(lineEnd_)));
    sci(SCI_GOTOPOS, 0ul);
    noteChange();
    --scopeDepth_;
    finishChange();
    if (outOfMemory)
        platform::raise(error::OutOfMemory);
}

// --- Change tracking --------------------------------------------------------

void RichEdit::onModified(int position, int type, const char*, int length, int, int, int, int, int,
                          int) {
    if (type & SC_MOD_BEFOREINSERT) {
        settle();
        pendingPosition_ = position;
        pendingLength_ = length;
        noteChange();
    } else if (type & SC_MOD_BEFOREDELETE) {
        settle();
        if (QAccessible::isActive()) {
            QAccessibleTextRemoveEvent removed(this, saturated(codeFromByte(position)),
                                               textOfBytes(position, qint64(position) + length));
            QAccessible::updateAccessibility(&removed);
        }
        const qint64 end = qint64(position) + length;
        // Likewise for a deletion that starts or ends between a CR and a LF.
        if ((byteAt(position - 1) == '\r' && (byteAt(position) == '\n' || byteAt(end) == '\n'))
            || (byteAt(end - 1) == '\r' && byteAt(end) == '\n'))
            indexStale_ = indexAllocated_;
        const Span gone = span(position, end);
        const ByteCounts counts = countBytes(gone.data, gone.size);
        units_ -= counts.units;
        crs_ -= counts.cr;
        lfs_ -= counts.lf;
        noteChange();
    }
}

void RichEdit::settle() const {
    if (pendingLength_ == 0)
        return;
    const qint64 from = pendingPosition_;
    const qint64 to = pendingPosition_ + pendingLength_;
    pendingLength_ = 0;
    const Span added = span(from, to);
    const ByteCounts counts = countBytes(added.data, added.size);
    units_ += counts.units;
    crs_ += counts.cr;
    lfs_ += counts.lf;
    // Scintilla's character index goes wrong when an insertion joins a CR
    // to a LF or lands between them; it is built again when next needed.
    if (byteAt(from - 1) == '\r' && (byteAt(from) == '\n' || byteAt(to) == '\n'))
        indexStale_ = indexAllocated_;
    if (QAccessible::isActive()) {
        auto* self = const_cast<RichEdit*>(this);
        QAccessibleTextInsertEvent inserted(self, saturated(codeFromByte(from)), textOfBytes(from, to));
        QAccessible::updateAccessibility(&inserted);
    }
}

void RichEdit::noteChange() {
    ++counter_;
    signalPending_ = true;
    // A change made outside the editor's own events and methods (a direct
    // Scintilla call) is announced once control returns to the event loop.
    if (scopeDepth_ == 0 && !flushPosted_) {
        flushPosted_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                flushPosted_ = false;
                finishChange();
            },
            Qt::QueuedConnection);
    }
}

void RichEdit::finishChange() {
    if (scopeDepth_ != 0)
        return;
    settle();
    while (signalPending_) {
        signalPending_ = false;
        emit textChanged();
    }
}

bool RichEdit::event(QEvent* e) {
    ++scopeDepth_;
    const bool handled = QsciScintilla::event(e);
    --scopeDepth_;
    finishChange();
    return handled;
}

bool RichEdit::viewportEvent(QEvent* e) {
    ++scopeDepth_;
    const bool handled = QsciScintilla::viewportEvent(e);
    --scopeDepth_;
    finishChange();
    return handled;
}

quint64 RichEdit::changeCounter() const { return counter_; }

qint64 RichEdit::lineCount() const { return sci(SCI_GETLINECOUNT); }

qint64 RichEdit::Length() const {
    settle();
    return units_ - crs_ - lfs_ + 2 * (lineCount() - 1);
}

bool RichEdit::isEmpty() const { return bufferLength() == 0; }

QString RichEdit::prefix(int n) const {
    if (n <= 0)
        return QString();
    // n units of the CR LF text come from at most 3n bytes ("€" is three
    // bytes and one unit); one more byte tells a CR from a CR LF.
    const qint64 bytes = std::min<qint64>(bufferLength(), 3 * qint64(n) + 4);
    QString text = textOfBytes(0, bytes);
    text.truncate(n);
    return text;
}

// --- Positions ----------------------------------------------------------------

char RichEdit::byteAt(qint64 position) const {
    if (position < 0 || position >= bufferLength())
        return 0;
    return char(sci(SCI_GETCHARAT, position));
}

void RichEdit::ensureIndex() const {
    settle();
    if (indexStale_) {
        sci(SCI_RELEASELINECHARACTERINDEX, SC_LINECHARACTERINDEX_UTF16);
        indexAllocated_ = false;
        indexStale_ = false;
    }
    if (indexAllocated_)
        return;
    // Built at the first position past the first line, not at load: loading
    // stays fast, and a caret at the start needs no index.
    sci(SCI_ALLOCATELINECHARACTERINDEX, ulong(SC_LINECHARACTERINDEX_UTF16));
    indexAllocated_ = true;
}

void RichEdit::releaseIndex() {
    if (!indexAllocated_)
        return;
    sci(SCI_RELEASELINECHARACTERINDEX, ulong(SC_LINECHARACTERINDEX_UTF16));
    indexAllocated_ = false;
    indexStale_ = false;
}

qint64 RichEdit::lineUnits(qint64 line) const {
    if (line == 0)
        return 0;
    ensureIndex();
    return sci(SCI_INDEXPOSITIONFROMLINE, ulong(line), long(SC_LINECHARACTERINDEX_UTF16));
}

qint64 RichEdit::crLfCount() const {
    settle();
    return crs_ + lfs_ - (lineCount() - 1);
}

// Line ends of one byte before a line: each adds a unit in the CR LF text.
// A document with one kind of line end answers at once; a mixed one (rare:
// setText, typing and pasting write the document's own line end) walks the
// lines before.
qint64 RichEdit::loneEndsBefore(qint64 line) const {
    const qint64 crLf = crLfCount();
    if (crLf == lineCount() - 1)
        return 0;
    if (crLf == 0)
        return line;
    qint64 lone = 0;
    for (qint64 l = 0; l < line; ++l)
        lone += sci(SCI_POSITIONFROMLINE, ulong(l + 1)) - sci(SCI_GETLINEENDPOSITION, ulong(l)) == 1;
    return lone;
}

qint64 RichEdit::lineCodeStart(qint64 line) const { return lineUnits(line) + loneEndsBefore(line); }

qint64 RichEdit::lineOfCode(qint64 code) const {
    const qint64 lines = lineCount();
    if (lines == 1 || code <= 0)
        return 0;
    const qint64 crLf = crLfCount();
    if (crLf == lines - 1) {
        ensureIndex();
        return sci(SCI_LINEFROMINDEXPOSITION, ulong(code), long(SC_LINECHARACTERINDEX_UTF16));
    }
    if (crLf == 0) {
        // The last line whose start (its units plus one per line before) is at or before code.
        qint64 low = 0;
        qint64 high = lines - 1;
        while (low < high) {
            const qint64 middle = low + (high - low + 1) / 2;
            if (lineUnits(middle) + middle <= code)
                low = middle;
            else
                high = middle - 1;
        }
        return low;
    }
    qint64 lone = 0;
    for (qint64 l = 0; l + 1 < lines; ++l) {
        lone += sci(SCI_POSITIONFROMLINE, ulong(l + 1)) - sci(SCI_GETLINEENDPOSITION, ulong(l)) == 1;
        if (lineUnits(l + 1) + lone > code)
            return l;
    }
    return lines - 1;
}

qint64 RichEdit::codeFromByte(qint64 byte) const {
    settle();
    byte = std::clamp<qint64>(byte, 0, bufferLength());
    const qint64 line = sci(SCI_LINEFROMPOSITION, ulong(byte));
    const qint64 lineStart = sci(SCI_POSITIONFROMLINE, ulong(line));
    const qint64 contentEnd = sci(SCI_GETLINEENDPOSITION, ulong(line));
    const qint64 base = lineCodeStart(line);
    const Span content = span(lineStart, std::min(byte, contentEnd));
    const qint64 units = utf16Units(content.data, content.size);
    // Between the CR and the LF of a CR LF: the same place in the CR LF text.
    return base + units + (byte > contentEnd ? 1 : 0);
}

qint64 RichEdit::byteFromCode(qint64 code, Round round) const {
    settle();
    const qint64 length = Length();
    if (code <= 0)
        return 0;
    if (code >= length)
        return bufferLength();
    const qint64 line = lineOfCode(code);
    const qint64 lineStart = sci(SCI_POSITIONFROMLINE, ulong(line));
    const qint64 contentEnd = sci(SCI_GETLINEENDPOSITION, ulong(line));
    const qint64 wanted = code - lineCodeStart(line);

    const Span content = span(lineStart, contentEnd);
    const auto* p = reinterpret_cast<const unsigned char*>(content.data);
    qint64 units = 0;
    qint64 i = 0;
    while (i < content.size && units < wanted) {
        const int bytes = int(std::min<qint64>(sequenceLength(p[i]), content.size - i));
        const int width = bytes == 4 ? 2 : 1;
        if (units + width > wanted)  // inside a surrogate pair
            return lineStart + (round == Round::Up ? i + bytes : i);
        units += width;
        i += bytes;
    }
    if (units >= wanted)
        return lineStart + i;
    // Inside the line end, which is CR LF in the code's text.
    return round == Round::Up ? sci(SCI_POSITIONFROMLINE, ulong(line + 1)) : contentEnd;
}

qint64 RichEdit::cachedCodeFromByte(qint64 byte) const {
    settle();
    for (const CachedPosition& entry : positionCache_) {
        if (entry.counter == counter_ && entry.byte == byte)
            return entry.code;
    }
    CachedPosition& slot = positionCache_[size_t(nextCacheSlot_)];
    nextCacheSlot_ = (nextCacheSlot_ + 1) % int(positionCache_.size());
    slot = CachedPosition{counter_, byte, codeFromByte(byte)};
    return slot.code;
}

// --- Selection ----------------------------------------------------------------

int RichEdit::SelStart() const {
    return saturated(cachedCodeFromByte(sci(SCI_GETSELECTIONSTART)));
}

int RichEdit::SelLength() const {
    const qint64 start = sci(SCI_GETSELECTIONSTART);
    const qint64 end = sci(SCI_GETSELECTIONEND);
    if (start == end)
        return 0;
    return saturated(cachedCodeFromByte(end) - cachedCodeFromByte(start));
}

void RichEdit::setSelStart(int start) {
    if (start < 0)
        platform::raise(error::InvalidPropertyValue);
    sci(SCI_GOTOPOS, ulong(byteFromCode(start, Round::Down)));
}

void RichEdit::setSelLength(int length) {
    if (length < 0)
        platform::raise(error::InvalidPropertyValue);
    const qint64 startByte = sci(SCI_GETSELECTIONSTART);
    const qint64 end = std::min(cachedCodeFromByte(startByte) + length, Length());
    sci(SCI_SETSEL, ulong(startByte), long(byteFromCode(end, Round::Up)));
}

QString RichEdit::SelText() const {
    return textOfBytes(sci(SCI_GETSELECTIONSTART), sci(SCI_GETSELECTIONEND));
}

void RichEdit::setSelText(const QString& text) {
    const QByteArray bytes = toDocumentBytes(text);
    ++scopeDepth_;
    sci(SCI_BEGINUNDOACTION);
    sci(SCI_TARGETFROMSELECTION);
    SendScintilla(SCI_REPLACETARGET, uintptr_t(bytes.size()), bytes.constData());
    const long end = sci(SCI_GETTARGETEND);
    sci(SCI_ENDUNDOACTION);
    sci(SCI_GOTOPOS, ulong(end));
    --scopeDepth_;
    finishChange();
}

// --- Format -------------------------------------------------------------------

QString RichEdit::SelFontName() const { return fontName_; }

void RichEdit::setSelFontName(const QString& name) {
    fontName_ = name;
    applyStyle();
}

double RichEdit::SelFontSize() const { return fontSize_; }

void RichEdit::setSelFontSize(double points) {
    if (!(points > 0.0 && points <= MaximumFontSize))
        platform::raise(error::InvalidPropertyValue);
    // The original keeps sizes to four decimals.
    fontSize_ = std::round(points * 10000.0) / 10000.0;
    applyStyle();
}

bool RichEdit::SelBold() const { return bold_; }

void RichEdit::setSelBold(bool on) {
    bold_ = on;
    applyStyle();
}

bool RichEdit::SelItalic() const { return italic_; }

void RichEdit::setSelItalic(bool on) {
    italic_ = on;
    applyStyle();
}

// Scintilla has no struck-through style; the flag is kept and read back.
bool RichEdit::SelStrikeThru() const { return strikeThru_; }

void RichEdit::setSelStrikeThru(bool on) { strikeThru_ = on; }

bool RichEdit::SelUnderline() const { return underline_; }

void RichEdit::setSelUnderline(bool on) {
    underline_ = on;
    applyStyle();
}

quint32 RichEdit::SelColor() const { return foreColour_; }

void RichEdit::setSelColor(quint32 colour) {
    if (colour > 0xFFFFFF)
        platform::raise(error::InvalidPropertyValue);
    foreColour_ = colour;
    applyStyle();
}

quint32 RichEdit::BackColor() const { return backColour_; }

void RichEdit::setBackColor(quint32 colour) {
    if (colour > 0xFFFFFF)
        platform::raise(error::InvalidPropertyValue);
    backColour_ = colour;
    applyStyle();
}

// --- Files --------------------------------------------------------------------

void RichEdit::LoadFile(const QString& path) {
    QElapsedTimer tt; tt.start();
    textfile::Loaded loaded = textfile::load(path);
    fprintf(stderr, "textfile::load %.1f ms\n", tt.nsecsElapsed()/1e6); tt.restart();
    const LineEnd lineEnd =
        firstLineEnd(loaded.utf8.constData(), loaded.utf8.size()).value_or(LineEnd::Lf);
    replaceAll(loaded.utf8, lineEnd);
    fprintf(stderr, "replaceAll %.1f ms\n", tt.nsecsElapsed()/1e6); tt.restart();
    format_ = loaded.format;
    fileName_ = path;
}

void RichEdit::SaveFile(const QString& path) {
    const qint64 length = bufferLength();
    // One block without a copy: Scintilla closes its gap once.
    const auto* data = reinterpret_cast<const char*>(sci(SCI_GETCHARACTERPOINTER));
    const QByteArray bytes = QByteArray::fromRawData(data, length);
    textfile::Format written = format_;
    textfile::save(path, bytes, format_, &written);
    format_ = written;
    fileName_ = path;
}

QString RichEdit::FileName() const { return fileName_; }

void RichEdit::setFileName(const QString& path) { fileName_ = path; }

textfile::Format RichEdit::format() const { return format_; }

void RichEdit::setFormat(const textfile::Format& format) { format_ = format; }

RichEdit::LineEnd RichEdit::lineEnd() const { return lineEnd_; }

void RichEdit::SetFocus() {
    if (!isVisible() || !isEnabled())
        platform::raise(InvalidProcedureCall, QStringLiteral("Ungültiger Prozeduraufruf oder ungültiges Argument"));
    setFocus(Qt::OtherFocusReason);
}

// --- Widget -------------------------------------------------------------------

void RichEdit::changeEvent(QEvent* e) {
    QsciScintilla::changeEvent(e);
    // QScintilla puts the palette's colours and the widget's font back on a
    // change of either; the text box keeps its own.
    switch (e->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
        applyStyle();
        break;
    default:
        break;
    }
}

void RichEdit::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    const bool selected = sci(SCI_GETSELECTIONEMPTY) == 0;
    menu.addAction(QStringLiteral("&Rückgängig"), this, &QsciScintilla::undo)->setEnabled(isUndoAvailable());
    menu.addSeparator();
    menu.addAction(QStringLiteral("&Ausschneiden"), this, &QsciScintilla::cut)->setEnabled(selected);
    menu.addAction(QStringLiteral("&Kopieren"), this, &QsciScintilla::copy)->setEnabled(selected);
    menu.addAction(QStringLiteral("&Einfügen"), this, &QsciScintilla::paste)
        ->setEnabled(sci(SCI_CANPASTE) != 0);
    menu.addAction(QStringLiteral("&Löschen"), this, &QsciScintilla::removeSelectedText)->setEnabled(selected);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Alles &markieren"), this, [this] { selectAll(true); })
        ->setEnabled(!isEmpty());
    menu.exec(e->globalPos());
}

// QScintilla answers an input method with the whole paragraph around the
// caret, which in a text without blank lines is the whole document. An
// input method gets a bounded piece of the caret's line instead.
QVariant RichEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query != Qt::ImSurroundingText && query != Qt::ImCursorPosition
        && query != Qt::ImAnchorPosition && query != Qt::ImCurrentSelection)
        return QsciScintilla::inputMethodQuery(query);

    const qint64 caret = sci(SCI_GETCURRENTPOS);
    const qint64 anchor = sci(SCI_GETANCHOR);
    if (query == Qt::ImCurrentSelection) {
        const qint64 from = std::min(caret, anchor);
        const qint64 to = std::max(caret, anchor);
        return to - from <= InputMethodWindow ? textOfBytes(from, to) : QString();
    }
    const qint64 line = sci(SCI_LINEFROMPOSITION, ulong(caret));
    qint64 from = std::max<qint64>(sci(SCI_POSITIONFROMLINE, ulong(line)), caret - InputMethodWindow);
    const qint64 to = std::min<qint64>(sci(SCI_GETLINEENDPOSITION, ulong(line)), caret + InputMethodWindow);
    while (from < to && (static_cast<unsigned char>(sci(SCI_GETCHARAT, ulong(from))) & 0xC0) == 0x80)
        ++from;  // to the start of a character
    if (query == Qt::ImSurroundingText)
        return textOfBytes(from, to);
    const qint64 position = query == Qt::ImCursorPosition ? caret : std::clamp(anchor, from, to);
    const Span before = span(from, position);
    return int(utf16Units(before.data, before.size));
}

void RichEdit::onUpdateUi(int updated) {
    if (!QAccessible::isActive())
        return;
    const qint64 caret = cachedCodeFromByte(sci(SCI_GETCURRENTPOS));
    if (caret != accessibleCursor_) {
        accessibleCursor_ = caret;
        QAccessibleTextCursorEvent moved(this, saturated(caret));
        QAccessible::updateAccessibility(&moved);
    }
    if (updated & SC_UPDATE_SELECTION) {
        const int start = SelStart();
        QAccessibleTextSelectionEvent selected(this, start, start + SelLength());
        QAccessible::updateAccessibility(&selected);
    }
}

}  // namespace platform
