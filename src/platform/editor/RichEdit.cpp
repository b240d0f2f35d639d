#include "platform/editor/RichEdit.h"

#include "platform/window/EventPump.h"
#include "platform/system/Failure.h"
#include "platform/files/FileLists.h"
#include "platform/window/Form.h"
#include "platform/editor/HugePages.h"
#include "platform/files/NativePath.h"
#include "platform/editor/RichEditAccessible.h"
#include "platform/editor/RichEditBytes.h"
#include "platform/text/Utf8.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QAccessible>
#include <QContextMenuEvent>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qshortcutmap_p.h>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QMetaObject>
#include <QPalette>
#include <QStringDecoder>
#include <QUtf8StringView>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace platform {

using namespace richedit;

namespace {

using Sci = QsciScintillaBase;

// The largest font size the Windows control takes, in points.
constexpr double MaximumFontSize = 1638.0;

constexpr int InvalidProcedureCall = 5;

// An input method is shown at most this much of the line around the caret.
constexpr qint64 InputMethodWindow = 1024;

QByteArrayView lineEndBytes(RichEdit::LineEnd lineEnd) {
    switch (lineEnd) {
    case RichEdit::LineEnd::CrLf: return "\r\n";
    case RichEdit::LineEnd::Lf: return "\n";
    case RichEdit::LineEnd::Cr: return "\r";
    }
    return "\n";
}

// Every CR LF, lone CR and lone LF becomes the given line end.
QByteArray convertLineEnds(const QByteArray& in, RichEdit::LineEnd lineEnd) {
    const QByteArrayView eol = lineEndBytes(lineEnd);
    const char* p = in.constData();
    const char* end = p + in.size();
    const char* hit = findLineEnd(p, end);
    if (hit == end)
        return in;
    QByteArray out;
    out.reserve(in.size() + in.size() / 16);
    while (hit != end) {
        out.append(p, hit - p);
        out.append(eol);
        p = hit + ((hit[0] == '\r' && hit + 1 < end && hit[1] == '\n') ? 2 : 1);
        hit = findLineEnd(p, end);
    }
    out.append(p, end - p);
    if (out.size() == in.size() && out == in)
        return in;
    return out;
}

int saturated(qint64 value) {
    return int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}

}  // namespace

// A stretch of the buffer: a pointer into Scintilla's gap buffer where it
// lies on one side of the gap, else a copy (the gap is never moved, so the
// next key typed costs nothing extra).
struct RichEdit::Span {
    const char* data = nullptr;
    qint64 size = 0;
    QByteArray copy;
};

// What a key does in a plain text box, in the order the box tests them.
enum class RichEdit::KeyAct {
    Command,     // the control's own command
    Vertical,    // a line up or down; no line there leaves the selection
    Page,        // a page up or down, the caret keeping its place across
    Word,        // a word on or back, stopping at a line break
    WordDelete,  // a selection goes whole, else the word up to a line break
    SelectAll,   // the caret at the end
};

namespace {

using Act = RichEdit::KeyAct;

// The keys are those of the Windows key scheme on every desktop, held here
// rather than asked of the desktop's theme: under X11 that gives Ctrl+D,
// Ctrl+K and Ctrl+E commands of their own and takes Ctrl+Y from redo.
constexpr Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers Alt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers AltShift = Qt::AltModifier | Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers None = Qt::NoModifier;

constexpr QKeyCombination chord(Qt::KeyboardModifiers held, Qt::Key key) { return QKeyCombination(held, key); }

struct Binding {
    QKeyCombination chord;
    Act act;
    unsigned message;
    int lines;  // -1 up, +1 down, for the vertical moves
};

constexpr Binding Bindings[] = {
    {chord(Shift, Qt::Key_PageUp), Act::Page, Sci::SCI_LINEUPEXTEND, -1},
    {chord(Shift, Qt::Key_PageDown), Act::Page, Sci::SCI_LINEDOWNEXTEND, 1},
    {chord(None, Qt::Key_PageUp), Act::Page, Sci::SCI_LINEUP, -1},
    {chord(None, Qt::Key_PageDown), Act::Page, Sci::SCI_LINEDOWN, 1},
    {chord(Ctrl, Qt::Key_A), Act::SelectAll, 0, 0},
    {chord(Ctrl, Qt::Key_C), Act::Command, Sci::SCI_COPY, 0},
    {chord(Ctrl, Qt::Key_Insert), Act::Command, Sci::SCI_COPY, 0},
    {chord(None, Qt::Key_Right), Act::Command, Sci::SCI_CHARRIGHT, 0},
    {chord(None, Qt::Key_Left), Act::Command, Sci::SCI_CHARLEFT, 0},
    {chord(Shift, Qt::Key_Right), Act::Command, Sci::SCI_CHARRIGHTEXTEND, 0},
    {chord(Shift, Qt::Key_Left), Act::Command, Sci::SCI_CHARLEFTEXTEND, 0},
    {chord(CtrlShift, Qt::Key_Right), Act::Word, Sci::SCI_WORDRIGHTEXTEND, 0},
    {chord(CtrlShift, Qt::Key_Left), Act::Word, Sci::SCI_WORDLEFTEXTEND, 0},
    {chord(Shift, Qt::Key_Home), Act::Command, Sci::SCI_HOMEEXTEND, 0},
    {chord(Shift, Qt::Key_End), Act::Command, Sci::SCI_LINEENDEXTEND, 0},
    {chord(CtrlShift, Qt::Key_Home), Act::Command, Sci::SCI_DOCUMENTSTARTEXTEND, 0},
    {chord(CtrlShift, Qt::Key_End), Act::Command, Sci::SCI_DOCUMENTENDEXTEND, 0},
    {chord(Shift, Qt::Key_Up), Act::Vertical, Sci::SCI_LINEUPEXTEND, -1},
    {chord(Shift, Qt::Key_Down), Act::Vertical, Sci::SCI_LINEDOWNEXTEND, 1},
    {chord(Ctrl, Qt::Key_Right), Act::Word, Sci::SCI_WORDRIGHT, 0},
    {chord(Ctrl, Qt::Key_Left), Act::Word, Sci::SCI_WORDLEFT, 0},
    {chord(None, Qt::Key_Down), Act::Vertical, Sci::SCI_LINEDOWN, 1},
    {chord(None, Qt::Key_Up), Act::Vertical, Sci::SCI_LINEUP, -1},
    {chord(None, Qt::Key_Home), Act::Command, Sci::SCI_HOME, 0},
    {chord(None, Qt::Key_End), Act::Command, Sci::SCI_LINEEND, 0},
    {chord(Ctrl, Qt::Key_Home), Act::Command, Sci::SCI_DOCUMENTSTART, 0},
    {chord(Ctrl, Qt::Key_End), Act::Command, Sci::SCI_DOCUMENTEND, 0},
    {chord(None, Qt::Key_Enter), Act::Command, Sci::SCI_NEWLINE, 0},
    {chord(None, Qt::Key_Return), Act::Command, Sci::SCI_NEWLINE, 0},
    {chord(Shift, Qt::Key_Enter), Act::Command, Sci::SCI_NEWLINE, 0},
    {chord(Shift, Qt::Key_Return), Act::Command, Sci::SCI_NEWLINE, 0},
    {chord(Ctrl, Qt::Key_Z), Act::Command, Sci::SCI_UNDO, 0},
    {chord(Alt, Qt::Key_Backspace), Act::Command, Sci::SCI_UNDO, 0},
    {chord(Ctrl, Qt::Key_Y), Act::Command, Sci::SCI_REDO, 0},
    {chord(AltShift, Qt::Key_Backspace), Act::Command, Sci::SCI_REDO, 0},
    {chord(CtrlShift, Qt::Key_Z), Act::Command, Sci::SCI_REDO, 0},
    {chord(Ctrl, Qt::Key_X), Act::Command, Sci::SCI_CUT, 0},
    {chord(Shift, Qt::Key_Delete), Act::Command, Sci::SCI_CUT, 0},
    {chord(Ctrl, Qt::Key_V), Act::Command, Sci::SCI_PASTE, 0},
    {chord(Shift, Qt::Key_Insert), Act::Command, Sci::SCI_PASTE, 0},
    {chord(None, Qt::Key_Delete), Act::Command, Sci::SCI_CLEAR, 0},
    {chord(Ctrl, Qt::Key_Delete), Act::WordDelete, Sci::SCI_DELWORDRIGHT, 0},
    {chord(Ctrl, Qt::Key_Backspace), Act::WordDelete, Sci::SCI_DELWORDLEFT, 0},
};

const Binding* bindingFor(QKeyEvent* e) {
    // BackSpace deletes with Shift held too.
    static constexpr Binding backSpace{chord(None, Qt::Key_Backspace), Act::Command, Sci::SCI_DELETEBACK, 0};
    if (e->key() == Qt::Key_Backspace && !(e->modifiers() & ~Qt::ShiftModifier))
        return &backSpace;
    // The keypad and the layout group make no other key.
    const Qt::KeyboardModifiers held = e->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    const QKeyCombination pressed(held, Qt::Key(e->key()));
    for (const Binding& binding : Bindings) {
        if (binding.chord == pressed)
            return &binding;
    }
    return nullptr;
}

// The characters a key types in a plain text box: none for a Ctrl chord
// (Ctrl with or without Shift; AltGr and Ctrl+Alt type), format characters
// always, and printable and private-use ones.
bool typesText(const QKeyEvent* e) {
    const QString text = e->text();
    if (text.isEmpty())
        return false;
    const QChar first = text[0];
    if (first.category() == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers held = e->modifiers();
    if (held == Qt::ControlModifier || held == (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    return first.isPrint() || first.category() == QChar::Other_PrivateUse
        || (first.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate());
}

}  // namespace

RichEdit::RichEdit(QWidget* parent) : QsciScintilla(parent) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(richEditAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    // A document without style bytes: one style for all text, and 100 MB
    // less memory for a 100 MB file.
    const long document = sci(SCI_CREATEDOCUMENT, 0, SC_DOCUMENTOPTION_STYLES_NONE);
    sci(SCI_SETDOCPOINTER, 0, document);
    sci(SCI_RELEASEDOCUMENT, 0, document);

    setUtf8(true);
    // Only the announcements before a change reach us: QScintilla answers
    // the announcements after it by counting characters from the start of
    // the buffer, which would make every key cost as much as the document.
    sci(SCI_SETMODEVENTMASK, SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE);
    sci(SCI_SETEOLMODE, scintillaEolMode(lineEnd_));

    for (int margin = 0; margin < 5; ++margin)
        sci(SCI_SETMARGINWIDTHN, margin, 0);
    sci(SCI_SETWRAPMODE, SC_WRAP_NONE);
    // Keep the laid-out lines of the visible page: a repaint then shapes only
    // the lines that changed, not every line on screen.
    sci(SCI_SETLAYOUTCACHE, SC_CACHE_PAGE);
    sci(SCI_SETSCROLLWIDTH, 1);
    sci(SCI_SETSCROLLWIDTHTRACKING, 1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    sci(SCI_SETMULTIPLESELECTION, 0);
    sci(SCI_SETRECTANGULARSELECTIONMODIFIER, SCMOD_SUPER);
    setBraceMatching(NoBraceMatch);
    setAutoCompletionSource(AcsNone);
    setAutoIndent(false);
    setCaretLineVisible(false);

    // The control's own keys are those of a code editor (line commands,
    // re-indent, zoom, rectangles); keyPressEvent gives each key what a plain
    // text box does instead.
    standardCommands()->clearKeys();
    standardCommands()->clearAlternateKeys();
    sci(SCI_CLEARALLCMDKEYS);

    applyStyle();

    connect(this, &QsciScintillaBase::SCN_MODIFIED, this, &RichEdit::onModified);
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, &RichEdit::onUpdateUi);
    // The text box has one size; a zoom by Ctrl and the wheel would show
    // another size than SelFontSize reports.
    connect(this, &QsciScintillaBase::SCN_ZOOM, this, [this] {
        if (sci(SCI_GETZOOM) != 0)
            sci(SCI_SETZOOM, 0);
    });
}

RichEdit::~RichEdit() = default;

long RichEdit::sci(unsigned int message, qint64 wParam, qint64 lParam) const {
    return SendScintilla(message, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
}

void RichEdit::applyStyle() {
    const QByteArray face = fontName_.toUtf8();
    SendScintilla(SCI_STYLESETFONT, uintptr_t(STYLE_DEFAULT), face.constData());
    sci(SCI_STYLESETSIZEFRACTIONAL, STYLE_DEFAULT, qRound(fontSize_ * 100.0));
    sci(SCI_STYLESETBOLD, STYLE_DEFAULT, bold_);
    sci(SCI_STYLESETITALIC, STYLE_DEFAULT, italic_);
    sci(SCI_STYLESETUNDERLINE, STYLE_DEFAULT, underline_);
    // Scintilla's colours are Windows' numbers: red in the low byte.
    sci(SCI_STYLESETFORE, STYLE_DEFAULT, foreColour_);
    sci(SCI_STYLESETBACK, STYLE_DEFAULT, backColour_);
    sci(SCI_STYLECLEARALL);
    sci(SCI_SETCARETFORE, foreColour_);
    const QPalette& colours = palette();
    SendScintilla(SCI_SETSELFORE, 1ul, colours.color(QPalette::Active, QPalette::HighlightedText));
    SendScintilla(SCI_SETSELBACK, 1ul, colours.color(QPalette::Active, QPalette::Highlight));
}

// Text.

qint64 RichEdit::bufferLength() const { return sci(SCI_GETLENGTH); }

RichEdit::Span RichEdit::span(qint64 from, qint64 to) const {
    Span s;
    s.size = std::max<qint64>(0, to - from);
    if (s.size == 0)
        return s;
    const qint64 gap = sci(SCI_GETGAPPOSITION);
    if (to <= gap || from >= gap) {
        s.data = reinterpret_cast<const char*>(
            sci(SCI_GETRANGEPOINTER, from, s.size));
        return s;
    }
    s.copy.resize(s.size + 1);
    SendScintilla(SCI_GETTEXTRANGE, long(from), long(to), s.copy.data());
    s.copy.truncate(s.size);
    s.data = s.copy.constData();
    return s;
}

RichEdit::Stretches RichEdit::stretches() const {
    const qint64 length = bufferLength();
    const qint64 gap = std::clamp<qint64>(sci(SCI_GETGAPPOSITION), 0, length);
    const Span before = span(0, gap);
    const Span after = span(gap, length);
    return {std::string_view(before.data, size_t(before.size)), std::string_view(after.data, size_t(after.size))};
}

QString RichEdit::textOfBytes(qint64 from, qint64 to) const {
    from = std::clamp<qint64>(from, 0, bufferLength());
    to = std::clamp<qint64>(to, from, bufferLength());
    if (to == from)
        return QString();
    const qint64 gap = std::clamp<qint64>(sci(SCI_GETGAPPOSITION), from, to);
    const Span stretches[] = {span(from, gap), span(gap, to)};
    qint64 lineEndBytes = 0;
    for (const Span& stretch : stretches) {
        const ByteCounts counts = countBytes(stretch.data, stretch.size);
        lineEndBytes += counts.cr + counts.lf;
    }

    // Each line (between CR or LF bytes) is decoded straight into place and
    // every line end written as CR LF: one pass, no second copy.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString out(decoder.requiredSpace(to - from) + lineEndBytes, Qt::Uninitialized);
    QChar* write = out.data();
    bool crEndedStretch = false;
    for (const Span& stretch : stretches) {
        const char* p = stretch.data;
        const char* end = p + stretch.size;
        if (crEndedStretch && p < end && *p == '\n')
            ++p;
        crEndedStretch = false;
        while (p < end) {
            const char* lineEnd = findLineEnd(p, end);
            write = decoder.appendToBuffer(write, QByteArrayView(p, lineEnd - p));
            if (lineEnd == end)
                break;
            *write++ = u'\r';
            *write++ = u'\n';
            p = lineEnd + 1;
            if (*lineEnd == '\r') {
                if (p == end)
                    crEndedStretch = true;
                else if (*p == '\n')
                    ++p;
            }
        }
    }
    out.truncate(write - out.constData());
    return out;
}

QString RichEdit::Text() const { return textOfBytes(0, bufferLength()); }

void RichEdit::setText(const QString& text) { replaceAll(toDocumentBytes(text), lineEnd_); }

void RichEdit::clear() { replaceAll(QByteArray(), lineEnd_); }

QByteArray RichEdit::toDocumentBytes(const QString& text) const {
    return convertLineEnds(text.toUtf8(), lineEnd_);
}

QByteArray RichEdit::rawText() const {
    QByteArray out;
    copyRawText(out);
    return out;
}

void RichEdit::copyRawText(QByteArray& into) const {
    // Right after a load the buffer holds the loaded bytes: share them
    // instead of copying 100 MB again for the snapshot or the stash.
    if (!loadedBytes_.isNull()) {
        if (changeCounter() == loadedCounter_) {
            into = loadedBytes_;
            return;
        }
        loadedBytes_.clear();
    }
    const qint64 length = bufferLength();
    // Memory already in use costs no page faults, which for a large text
    // take longer than the copy itself; growing it keeps its pages. A block
    // much larger or smaller than the text is given back.
    const qint64 capacity = into.capacity();
    const bool reuse = into.isDetached() && capacity > 0 && length >= capacity / 2 && length <= capacity * 2;
    if (reuse) {
        into.resize(length);
    } else {
        into = QByteArray();
        into = QByteArray(length, Qt::Uninitialized);
    }
    const qint64 gap = std::clamp<qint64>(sci(SCI_GETGAPPOSITION), 0, length);
    const Span before = span(0, gap);
    const Span after = span(gap, length);
    if (before.size > 0)
        std::memcpy(into.data(), before.data, size_t(before.size));
    if (after.size > 0)
        std::memcpy(into.data() + before.size, after.data, size_t(after.size));
}

void RichEdit::setRawText(const QByteArray& utf8) {
    // The counts and positions assume UTF-8; other bytes become U+FFFD.
    const QByteArray valid = QUtf8StringView(utf8).isValidUtf8() ? utf8 : QString::fromUtf8(utf8).toUtf8();
    replaceAll(valid, firstLineEnd(valid.constData(), valid.size()).value_or(lineEnd_));
}

QByteArray RichEdit::rawPrefix(qint64 bytes) const {
    const Span head = span(0, std::clamp<qint64>(bytes, 0, bufferLength()));
    return QByteArray(head.data, head.size);
}

RichEdit::ParkedText::~ParkedText() {
    if (document_ != 0 && editor_)
        editor_->sci(SCI_RELEASEDOCUMENT, 0, document_);
}

// The editor gets a fresh Scintilla document; the old one, with the layer's
// counts and marks for it, waits in the parked text.
std::shared_ptr<RichEdit::ParkedText> RichEdit::parkText() {
    ++scopeDepth_;
    settle();
    auto parked = std::make_shared<ParkedText>();
    parked->editor_ = this;
    parked->size_ = bufferLength();
    if (parked->size_ > 0)
        parked->data_ = reinterpret_cast<const char*>(sci(SCI_GETCHARACTERPOINTER));
    parked->document_ = sci(SCI_GETDOCPOINTER);
    sci(SCI_ADDREFDOCUMENT, 0, parked->document_);
    parked->index_ = std::exchange(index_, PositionIndex());
    parked->lineEnd_ = lineEnd_;
    // The emptied editor shows no scroll bar; the text gets its range back.
    parked->scrollWidth_ = sci(SCI_GETSCROLLWIDTH);

    const long fresh = sci(SCI_CREATEDOCUMENT, 0, SC_DOCUMENTOPTION_STYLES_NONE);
    sci(SCI_SETDOCPOINTER, 0, fresh);
    sci(SCI_RELEASEDOCUMENT, 0, fresh);
    sci(SCI_SETSCROLLWIDTH, 1);
    sci(SCI_SETCODEPAGE, SC_CP_UTF8);
    sci(SCI_SETEOLMODE, scintillaEolMode(lineEnd_));
    loadedBytes_.clear();
    noteChange();
    --scopeDepth_;
    finishChange();
    return parked;
}

void RichEdit::restoreText(const std::shared_ptr<ParkedText>& parked) {
    if (!parked || parked->document_ == 0 || parked->editor_ != this)
        return;
    ++scopeDepth_;
    settle();
    pendingLength_ = 0;
    sci(SCI_SETDOCPOINTER, 0, parked->document_);
    sci(SCI_RELEASEDOCUMENT, 0, parked->document_);
    parked->document_ = 0;
    index_ = std::move(parked->index_);
    lineEnd_ = parked->lineEnd_;
    sci(SCI_SETSCROLLWIDTH, parked->scrollWidth_);
    loadedBytes_.clear();
    sci(SCI_SETEOLMODE, scintillaEolMode(lineEnd_));
    sci(SCI_SETEMPTYSELECTION, 0);
    noteChange();
    --scopeDepth_;
    finishChange();
}

void RichEdit::startAfresh() {
    sci(SCI_EMPTYUNDOBUFFER);
    sci(SCI_SETEMPTYSELECTION, 0);
}

void RichEdit::appendRawText(QByteArrayView utf8) {
    if (utf8.isEmpty())
        return;
    ++scopeDepth_;
    const qint64 before = bufferLength();
    // The first line end decides the document's, as a whole text's does; a
    // CR that ended the last part may yet be the start of a CR LF.
    const qint64 crs = index_.crs();
    const qint64 lfs = index_.lfs();
    const bool undecided = crs + lfs == 0 || (crs == 1 && lfs == 0 && byteAt(before - 1) == '\r');
    const long collecting = sci(SCI_GETUNDOCOLLECTION);
    sci(SCI_SETUNDOCOLLECTION, 0);
    SendScintilla(SCI_APPENDTEXT, ulong(utf8.size()), utf8.data());
    sci(SCI_SETUNDOCOLLECTION, collecting);
    const bool outOfMemory = sci(SCI_GETSTATUS) == SC_STATUS_BADALLOC;
    if (outOfMemory) {
        // Scintilla refused before it inserted anything.
        sci(SCI_SETSTATUS, SC_STATUS_OK);
        pendingLength_ = 0;
    }
    settle();
    if (undecided && !outOfMemory) {
        const qint64 from = std::max<qint64>(0, before - 1);
        const Span added = span(from, bufferLength());
        if (const auto found = firstLineEnd(added.data, added.size)) {
            lineEnd_ = *found;
            sci(SCI_SETEOLMODE, scintillaEolMode(lineEnd_));
        }
    }
    noteChange();
    --scopeDepth_;
    finishChange();
    if (outOfMemory)
        platform::raise(error::OutOfMemory);
}

// Replaces the whole buffer the fast way: no undo record and no change
// announcements while Scintilla takes the bytes; the counts and marks come
// from the bytes themselves.
void RichEdit::replaceAll(const QByteArray& utf8, LineEnd lineEnd) {
    // Keys typed for the old text do not go to the new one.
    heldInput_.clear();
    ++scopeDepth_;
    pendingLength_ = 0;
    const long mask = sci(SCI_GETMODEVENTMASK);
    sci(SCI_SETMODEVENTMASK, 0);
    sci(SCI_SETUNDOCOLLECTION, 0);
    sci(SCI_CLEARALL);
    if (!utf8.isEmpty()) {
        sci(SCI_ALLOCATE, utf8.size() + roomFor(utf8.size()));
        SendScintilla(SCI_APPENDTEXT, ulong(utf8.size()), utf8.constData());
    }
    const bool outOfMemory = sci(SCI_GETSTATUS) == SC_STATUS_BADALLOC;
    if (outOfMemory) {
        sci(SCI_SETSTATUS, SC_STATUS_OK);
        sci(SCI_CLEARALL);
    }
    sci(SCI_EMPTYUNDOBUFFER);
    sci(SCI_SETUNDOCOLLECTION, 1);
    sci(SCI_SETMODEVENTMASK, mask);
    sci(SCI_SETSAVEPOINT);
    // The scroll range follows the widest line shown and never shrinks on
    // its own: a new text starts from its own lines, and an empty one shows
    // no horizontal scroll bar.
    sci(SCI_SETSCROLLWIDTH, 1);

    index_.build(outOfMemory ? std::string_view() : std::string_view(utf8.constData(), size_t(utf8.size())));
    lineEnd_ = lineEnd;
    sci(SCI_SETEOLMODE, scintillaEolMode(lineEnd_));
    sci(SCI_SETEMPTYSELECTION, 0);
    noteChange();
    --scopeDepth_;
    finishChange();
    if (outOfMemory)
        platform::raise(error::OutOfMemory);
}

// Change tracking.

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
        index_.forgetBytes(stretches(), position, length);
        noteChange();
    }
}

void RichEdit::settle() const {
    if (pendingLength_ == 0)
        return;
    const qint64 from = pendingPosition_;
    const qint64 to = pendingPosition_ + pendingLength_;
    pendingLength_ = 0;
    index_.takeBytes(stretches(), from, to - from);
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
    if (holdInput(e))
        return true;
    // While keys wait, the window's shortcuts wait with them: a key comes
    // to the editor and is kept in its turn.
    if (e->type() == QEvent::ShortcutOverride && keyWaits(static_cast<QKeyEvent*>(e))) {
        e->accept();
        return true;
    }
    // A key the box acts on is the box's, before any shortcut of the window.
    if (e->type() == QEvent::ShortcutOverride && bindingFor(static_cast<QKeyEvent*>(e))) {
        e->accept();
        return true;
    }
    ++scopeDepth_;
    const bool handled = QsciScintilla::event(e);
    --scopeDepth_;
    finishChange();
    if (!waiting_ && e->type() == QEvent::KeyPress && sci(SCI_GETCARETWAITSLAYOUT) != 0)
        watchInput();
    return handled;
}

// Only a key that needs the caret's x (Up, Down and the pages) waits for the
// layout; every key after a waiting one waits in its turn. Others act on the
// document at once, and the view follows the caret when it can. Esc and a
// modifier alone change nothing here: they are the window's at once.
bool RichEdit::keyWaits(const QKeyEvent* e) const {
    switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
        return false;
    default:
        break;
    }
    if (releasing_)
        return false;
    if (!heldInput_.empty())
        return true;
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return sci(SCI_GETCARETWAITSLAYOUT) != 0;
    default:
        return false;
    }
}

// While the caret waits or keys are kept, ahead of the window's filters:
// the editor's keys are kept in their turn before any window command sees
// them; a click anywhere comes after the keys kept: they act at once, at the
// caret, before it. Idle otherwise.
class RichEdit::InputWatch : public QObject {
public:
    explicit InputWatch(RichEdit* editor) : QObject(editor), editor_(editor) {}

protected:
    bool eventFilter(QObject* receiver, QEvent* e) override {
        if (!editor_->waiting_)
            return false;
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (!editor_->heldInput_.empty())
                editor_->releaseHeldInput(true);
            return false;
        case QEvent::ShortcutOverride:
            if (receiver != editor_ || !editor_->keyWaits(static_cast<QKeyEvent*>(e)))
                return false;
            e->accept();
            return true;
        case QEvent::KeyPress:
        case QEvent::InputMethod:
            return receiver == editor_ && editor_->holdInput(e);
        default:
            return false;
        }
    }

private:
    RichEdit* editor_;
};

// Once, where the window sets up its own filters: the application calls the
// filter installed last first, and one installed again would move ahead of
// filters installed since.
void RichEdit::installInputWatch() {
    if (inputWatch_)
        return;
    inputWatch_ = new InputWatch(this);
    QCoreApplication::instance()->installEventFilter(inputWatch_);
}

void RichEdit::watchInput() {
    if (!heldInputTimer_) {
        heldInputTimer_ = new QTimer(this);
        heldInputTimer_->setInterval(20);
        connect(heldInputTimer_, &QTimer::timeout, this, [this] { releaseHeldInput(); });
    }
    heldInputTimer_->start();
    waiting_ = true;
}

bool RichEdit::holdInput(QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        if (!keyWaits(static_cast<QKeyEvent*>(e)))
            return false;
    } else if (e->type() != QEvent::InputMethod || releasing_ || heldInput_.empty()) {
        return false;
    }
    heldInput_.push_back(std::unique_ptr<QEvent>(e->clone()));
    e->accept();
    watchInput();
    return true;
}

// Each in its turn as it came: a key first to the window's shortcuts, then
// through the filters ahead of the editor. One that makes the caret wait
// again keeps the rest waiting.
void RichEdit::releaseHeldInput(bool now) {
    while (!heldInput_.empty() && (now || sci(SCI_GETCARETWAITSLAYOUT) == 0)) {
        const std::unique_ptr<QEvent> e = std::move(heldInput_.front());
        heldInput_.pop_front();
        releasing_ = true;
        bool shortcut = false;
        if (e->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(e.get());
            QKeyEvent over(QEvent::ShortcutOverride, key->key(), key->modifiers(), key->nativeScanCode(),
                           key->nativeVirtualKey(), key->nativeModifiers(), key->text(), key->isAutoRepeat(),
                           key->count());
            over.setAccepted(false);
            QCoreApplication::sendEvent(this, &over);
            shortcut = !over.isAccepted() && QGuiApplicationPrivate::instance()->shortcutMap.tryShortcut(&over);
        }
        if (!shortcut)
            QCoreApplication::sendEvent(this, e.get());
        releasing_ = false;
    }
    if (heldInput_.empty() && sci(SCI_GETCARETWAITSLAYOUT) == 0) {
        if (heldInputTimer_)
            heldInputTimer_->stop();
        waiting_ = false;
    }
}

void RichEdit::keyPressEvent(QKeyEvent* e) {
    // Every key costs the same anywhere in a line of any length: only the
    // selection, the caret's line and the lines next to it are looked at.
    const Qt::KeyboardModifiers held = e->modifiers() & ~Qt::KeypadModifier;
    if (e->key() == Qt::Key_Insert && held == Qt::NoModifier) {
        sci(SCI_EDITTOGGLEOVERTYPE);
        e->accept();
        return;
    }
    if (const Binding* binding = bindingFor(e)) {
        runKey(binding->act, binding->message, binding->lines);
        restartCaretBlink();
        e->accept();
        return;
    }
    // A tab in place of the selection, as a text box types it; Shift+Tab
    // too, which takes no indentation away.
    const bool tab = e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab;
    if (tab && !(held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        SendScintilla(SCI_REPLACESEL, 0ul, "\t");
        restartCaretBlink();
        e->accept();
        return;
    }
    if (!typesText(e)) {
        e->ignore();
        return;
    }
    if (e->text()[0].isPrint()) {
        // The control types it (overtype included); no key is bound there.
        QsciScintilla::keyPressEvent(e);
        return;
    }
    const QByteArray typed = e->text().toUtf8();
    SendScintilla(SCI_REPLACESEL, 0ul, typed.constData());
    restartCaretBlink();
    e->accept();
}

// The caret shows at once and blinks afresh after a key, as after a typed
// letter; setting its period is the control's one call that restarts it.
void RichEdit::restartCaretBlink() {
    const long period = sci(SCI_GETCARETPERIOD);
    sci(SCI_SETCARETPERIOD, period + 1);
    sci(SCI_SETCARETPERIOD, period);
}

void RichEdit::runKey(KeyAct act, unsigned message, int lines) {
    const qint64 caret = sci(SCI_GETCURRENTPOS);
    const qint64 anchor = sci(SCI_GETANCHOR);
    const qint64 line = sci(SCI_LINEFROMPOSITION, caret);
    const qint64 lastLine = lineCount() - 1;
    switch (act) {
    case Act::Command:
        sci(message);
        return;
    case Act::Vertical:
        // A box moving past its first or last line leaves the caret and the
        // selection as they are; selecting past them takes the text's start
        // or end.
        if (line + lines < 0 || line + lines > lastLine) {
            if (message == SCI_LINEUPEXTEND)
                sci(SCI_DOCUMENTSTARTEXTEND);
            else if (message == SCI_LINEDOWNEXTEND)
                sci(SCI_DOCUMENTENDEXTEND);
            return;
        }
        sci(message);
        return;
    case Act::Page: {
        // The view turns a page and the caret goes as many lines as there
        // are, keeping its column; none left leaves it where it is.
        const qint64 page = std::max<qint64>(1, sci(SCI_LINESONSCREEN));
        const qint64 steps = lines < 0 ? std::min(page, line) : std::min(page, lastLine - line);
        sci(SCI_LINESCROLL, 0, lines * page);
        for (qint64 step = 0; step < steps; ++step)
            sci(message);
        return;
    }
    case Act::WordDelete:
    case Act::Word: {
        if (act == Act::WordDelete && caret != anchor) {
            sci(SCI_CLEAR);
            return;
        }
        const bool forwards = message == SCI_WORDRIGHT || message == SCI_WORDRIGHTEXTEND || message == SCI_DELWORDRIGHT;
        const std::optional<qint64> stop = wordStopAtLineBreak(caret, forwards);
        if (!stop) {
            sci(message);
            return;
        }
        if (act == Act::WordDelete)
            sci(SCI_DELETERANGE, std::min(caret, *stop), std::abs(caret - *stop));
        else if (message == SCI_WORDRIGHTEXTEND || message == SCI_WORDLEFTEXTEND)
            sci(SCI_SETCURRENTPOS, *stop);
        else
            sci(SCI_GOTOPOS, *stop);
        sci(SCI_SCROLLCARET);
        sci(SCI_CHOOSECARETX);
        return;
    }
    case Act::SelectAll:
        sci(SCI_SETSELECTION, bufferLength(), 0);
        return;
    }
}

// The control takes blanks and line ends as one gap between words; a plain
// text box stops at the line break: on from a line's end is the next line's
// start, back from a line's start the line before's end, and back over
// blanks or a word that open the line is the line's start. Within a line
// the control's word ends are the box's.
std::optional<qint64> RichEdit::wordStopAtLineBreak(qint64 caret, bool forwards) const {
    const qint64 line = sci(SCI_LINEFROMPOSITION, caret);
    if (forwards) {
        if (caret == sci(SCI_GETLINEENDPOSITION, line) && line + 1 < lineCount())
            return sci(SCI_POSITIONFROMLINE, line + 1);
        return std::nullopt;
    }
    const qint64 start = sci(SCI_POSITIONFROMLINE, line);
    if (caret == start)
        return line > 0 ? std::optional<qint64>(sci(SCI_GETLINEENDPOSITION, line - 1)) : std::nullopt;
    // The run of one kind (blanks, a word, punctuation) before the caret.
    if (sci(SCI_WORDSTARTPOSITION, caret, 0) == start)
        return start;
    return std::nullopt;
}

void RichEdit::setGrowing(bool on) {
    if (on == growing_)
        return;
    growing_ = on;
    QWidget* page = viewport();
    shownPage_ = ShownPage();
    if (on) {
        // Qt must leave the pixels already shown alone: no background fill
        // under the paint.
        wasOpaque_ = page->testAttribute(Qt::WA_OpaquePaintEvent);
        page->setAutoFillBackground(false);
        page->setAttribute(Qt::WA_OpaquePaintEvent);
    } else {
        page->setAttribute(Qt::WA_OpaquePaintEvent, wasOpaque_);
        page->setAutoFillBackground(true);
        page->update();
    }
}

bool RichEdit::viewportEvent(QEvent* e) {
    // A click comes after the keys kept: they act at once, at the caret.
    if ((e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) && !heldInput_.empty())
        releaseHeldInput(true);
    // An editor disabled itself is covered by the lock or hidden. Its text
    // is not laid out: an encoded document is one line of the whole text,
    // and laying that out takes minutes at 100 MB. One disabled only with its
    // window (behind the options dialog) shows its text in its colours.
    if (e->type() == QEvent::Paint && testAttribute(Qt::WA_ForceDisabled)) {
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), viewport()->palette().color(QPalette::Base));
        return true;
    }
    if (e->type() == QEvent::Paint && growing_) {
        // Scintilla repaints its whole page at every new size; only the part
        // newly in view needs it while the page stands where it was.
        const ShownPage now{viewport()->size(), sci(SCI_GETFIRSTVISIBLELINE), sci(SCI_GETXOFFSET), changeCounter()};
        QRegion region = static_cast<QPaintEvent*>(e)->region();
        const ShownPage before = std::exchange(shownPage_, now);
        if (before.size.isValid() && before.firstLine == now.firstLine && before.xOffset == now.xOffset
            && before.counter == now.counter)
            region -= QRegion(QRect(QPoint(0, 0), before.size));
        if (region.isEmpty())
            return true;
        QPaintEvent part(region);
        ++scopeDepth_;
        const bool handled = QsciScintilla::viewportEvent(&part);
        --scopeDepth_;
        finishChange();
        return handled;
    }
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
    return index_.units() - index_.crs() - index_.lfs() + 2 * (lineCount() - 1);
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

// Positions.

char RichEdit::byteAt(qint64 position) const {
    if (position < 0 || position >= bufferLength())
        return 0;
    return char(sci(SCI_GETCHARAT, position));
}

qint64 RichEdit::codeFromByte(qint64 byte) const {
    settle();
    return index_.codeFromByte(stretches(), byte);
}

qint64 RichEdit::byteFromCode(qint64 code, Round round) const {
    settle();
    if (code <= 0)
        return 0;
    return index_.byteFromCode(stretches(), code, Length(), round);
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

// Selection.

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
    sci(SCI_GOTOPOS, byteFromCode(start, Round::Down));
    // Up and Down go on from here, not from a column chosen before.
    sci(SCI_CHOOSECARETX);
    if (!waiting_ && sci(SCI_GETCARETWAITSLAYOUT) != 0)
        watchInput();
}

void RichEdit::setSelLength(int length) {
    if (length < 0)
        platform::raise(error::InvalidPropertyValue);
    const qint64 startByte = sci(SCI_GETSELECTIONSTART);
    const qint64 end = std::min(cachedCodeFromByte(startByte) + length, Length());
    // Not SCI_SETSEL: that offers the selection to the X11 selection at once,
    // a copy of the whole text when the style watch selects it all.
    sci(SCI_SETSELECTION, byteFromCode(end, Round::Up), startByte);
    sci(SCI_CHOOSECARETX);
    sci(SCI_SCROLLCARET);
    if (!waiting_ && sci(SCI_GETCARETWAITSLAYOUT) != 0)
        watchInput();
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
    sci(SCI_GOTOPOS, end);
    sci(SCI_CHOOSECARETX);
    --scopeDepth_;
    finishChange();
}

// Format.

QString RichEdit::SelFontName() const { return fontName_; }

void RichEdit::setSelFontName(const QString& name) {
    fontName_ = name;
    applyStyle();
}

double RichEdit::SelFontSize() const { return fontSize_; }

void RichEdit::setSelFontSize(double points) {
    if (!(points > 0.0 && points <= MaximumFontSize))
        platform::raise(error::InvalidPropertyValue);
    // Windows keeps sizes to four decimals.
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

// Files.

// A file on a share that stopped answering fails as its folder would, and
// the window stays painted meanwhile.
void RichEdit::LoadFile(const QString& path) {
    LoadFile(path, textfile::loadWithin(path, fileOptions_, folders::timeout(), [] { events::keepPainted(); }));
}

void RichEdit::LoadFile(const QString& path, textfile::Loaded loaded, Fill ready) {
    if (!ready.filled()) {
        LoadFile(path, std::move(loaded));
        return;
    }
    // The document holds the text and its line starts: the layout of the
    // longest line is all it still asks for.
    if (const qint64 spare = textfile::spareMemory(); spare >= 0 && ready.longest_ * LayoutBytesPerByte > spare)
        platform::raise(error::OutOfMemory);
    try {
        adopt(ready, LineEnd::Lf);
    } catch (const std::bad_alloc&) {
        platform::raise(error::OutOfMemory);
    }
    noteLoaded(path, loaded);
}

// A file that fits on disk and in the read may still be more than the
// editor can lay out: one line of 2 GB asks for many times its size at the
// first paint. That is refused before the editor lets go of its text.
void RichEdit::LoadFile(const QString& path, textfile::Loaded loaded) {
    const qint64 size = loaded.utf8.size();
    if (const qint64 spare = textfile::spareMemory(); spare >= 0) {
        const auto [longest, lines] = lineExtent(loaded.utf8);
        if (memoryNeed(size, longest, lines) > spare)
            platform::raise(error::OutOfMemory);
    }
    const LineEnd lineEnd =
        firstLineEnd(loaded.utf8.constData(), loaded.utf8.size()).value_or(LineEnd::Lf);
    try {
        replaceAll(loaded.utf8, lineEnd);
    } catch (const std::bad_alloc&) {
        platform::raise(error::OutOfMemory);
    }
    noteLoaded(path, loaded);
}

// The file the editor now shows, as it was read.
void RichEdit::noteLoaded(const QString& path, const textfile::Loaded& loaded) {
    format_ = loaded.format;
    fileName_ = path;
    identity_ = loaded.identity;
    loadedBytes_ = loaded.utf8;
    loadedCounter_ = changeCounter();
}

RichEdit::Saved RichEdit::SaveFile(const QString& path) {
    // The editor's own buffer may move or be freed by an edit while a
    // write waits; right after a load the loaded bytes are shared instead.
    Saved saved;
    copyRawText(saved.bytes);
    saved.counter = changeCounter();
    textfile::Format written = format_;
    textfile::save(path, saved.bytes, format_, &written, fileOptions_);
    format_ = written;
    fileName_ = path;
    identity_ = textfile::identify(path);
    return saved;
}

QString RichEdit::FileName() const { return fileName_; }

void RichEdit::setFileName(const QString& path) {
    if (path != fileName_)
        identity_ = {};
    fileName_ = path;
}

void RichEdit::setFileOptions(const textfile::Options& options) { fileOptions_ = options; }

bool RichEdit::leadsElsewhere(const QString& path) const {
    if (path != fileName_ || !identity_.known)
        return false;
    const textfile::Identity now = textfile::identify(path);
    if (!now.known)
        return isLink(path);
    // A save given up whose rename went through later wrote the file.
    return now != identity_ && !(now.link == identity_.link && textfile::savedLate(path, now));
}

textfile::Format RichEdit::format() const { return format_; }

void RichEdit::setFormat(const textfile::Format& format) { format_ = format; }

void RichEdit::clearForNewDocument() {
    format_ = {};
    replaceAll(QByteArray(), LineEnd::Lf);
}

RichEdit::LineEnd RichEdit::lineEnd() const { return lineEnd_; }

void RichEdit::SetFocus() {
    // Refused while disabled (the lock), yet the keys are the editor's once it is enabled.
    if (isVisible())
        Form::keysBelongTo(this);
    if (!isVisible() || !isEnabled())
        platform::raise(InvalidProcedureCall, QStringLiteral("Ungültiger Prozeduraufruf oder ungültiges Argument"));
    setFocus(Qt::OtherFocusReason);
}

// Widget.

namespace {

// Text for the clipboard, a drag or the X11 selection, decoded only when
// someone asks for it: QScintilla offers every selection to the X11 selection
// as it changes, and would decode it each time.
class LazyTextMime : public QMimeData {
public:
    explicit LazyTextMime(QByteArray utf8) : utf8_(std::move(utf8)) {}
    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString& type) const override { return type == QLatin1String("text/plain"); }

protected:
    // With the line breaks of the desktop's plain text, LF, as a text box
    // hands it over; pastes and drops write the document's own again.
    QVariant retrieveData(const QString& type, QMetaType metaType) const override {
        if (type != QLatin1String("text/plain"))
            return QVariant();
        if (lf_.isNull())
            lf_ = convertLineEnds(utf8_, RichEdit::LineEnd::Lf);
        if (metaType.id() == QMetaType::QByteArray)
            return lf_;
        return QString::fromUtf8(lf_);
    }

private:
    QByteArray utf8_;
    mutable QByteArray lf_;
};

}  // namespace

QMimeData* RichEdit::toMimeData(const QByteArray& text, bool) const { return new LazyTextMime(text); }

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
// input method gets a bounded stretch of the caret's line instead.
QVariant RichEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    // A caret far past a long line's layout lies right of the view; its
    // place is not laid out for an input method's box.
    if ((query == Qt::ImCursorRectangle || query == Qt::ImInputItemClipRectangle)
        && sci(SCI_FARPASTLAYOUT, sci(SCI_GETCURRENTPOS)) != 0)
        return QRect(viewport()->width(), 0, 1, int(sci(SCI_TEXTHEIGHT, 0)));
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
    const qint64 line = sci(SCI_LINEFROMPOSITION, caret);
    qint64 from = std::max<qint64>(sci(SCI_POSITIONFROMLINE, line), caret - InputMethodWindow);
    const qint64 to = std::min<qint64>(sci(SCI_GETLINEENDPOSITION, line), caret + InputMethodWindow);
    while (from < to && (static_cast<unsigned char>(sci(SCI_GETCHARAT, from)) & 0xC0) == 0x80)
        ++from;  // to the start of a character
    if (query == Qt::ImSurroundingText)
        return textOfBytes(from, to);
    const qint64 position = query == Qt::ImCursorPosition ? caret : std::clamp(anchor, from, to);
    const Span before = span(from, position);
    return int(countBytes(before.data, before.size).units);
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
