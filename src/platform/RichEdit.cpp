#include "platform/RichEdit.h"

#include "platform/Failure.h"
#include "platform/RichEditAccessible.h"
#include "platform/Utf8.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QFileInfo>
#include <QAccessible>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

using Sci = QsciScintillaBase;

// Marks of the code position every this many bytes: a position is never
// counted from further away than a few of them.
constexpr qint64 MarkSpacing = 16 * 1024;

// Room left after a loaded text, so that the first keys typed do not make
// Scintilla move the whole buffer to a larger block.
constexpr qint64 MinimumSlack = 64 * 1024;

// The largest font size the Windows control takes, in points.
constexpr double MaximumFontSize = 1638.0;

constexpr int InvalidProcedureCall = 5;

// An input method is shown at most this much of the line around the caret.
constexpr qint64 InputMethodWindow = 1024;

struct ByteCounts {
    qint64 units = 0;  // UTF-16 units the bytes decode to
    qint64 cr = 0;
    qint64 lf = 0;
    qint64 pairs = 0;  // CR LF pairs
};

// What counting gathers before the UTF-16 units can be worked out.
struct Tally {
    ByteCounts counts;
    qint64 continuationBytes = 0;
    qint64 fourByteLeads = 0;
    bool afterCr = false;

    // One byte at a time: what the vector loop leaves, or all without one.
    void addBytes(const char* data, qint64 from, qint64 to) {
        for (qint64 i = from; i < to; ++i) {
            const unsigned char b = static_cast<unsigned char>(data[i]);
            continuationBytes += (b & 0xC0) == 0x80;
            fourByteLeads += b >= 0xF0;
            counts.cr += b == '\r';
            counts.lf += b == '\n';
            counts.pairs += afterCr && b == '\n';
            afterCr = b == '\r';
        }
    }

    ByteCounts total(qint64 size) {
        counts.units = size - continuationBytes + fourByteLeads;
        return counts;
    }
};

#if defined(__SSE2__)

// Counts sixteen bytes at a time with a counter per byte, summed up before
// it can overflow: a 100 MB text takes a few tens of milliseconds.
ByteCounts countBytes(const char* data, qint64 size) {
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i topTwo = _mm_set1_epi8(char(0xC0));
    const __m128i continuation = _mm_set1_epi8(char(0x80));
    const __m128i topFour = _mm_set1_epi8(char(0xF0));
    const __m128i zero = _mm_setzero_si128();
    auto sum = [&](__m128i lanes) {
        const __m128i halves = _mm_sad_epu8(lanes, zero);
        return qint64(_mm_cvtsi128_si64(halves)) + qint64(_mm_cvtsi128_si64(_mm_unpackhi_epi64(halves, halves)));
    };
    Tally tally;
    ByteCounts& counts = tally.counts;
    qint64 i = 0;
    while (i + 16 <= size) {
        __m128i continuationLanes = zero;
        __m128i fourByteLanes = zero;
        __m128i crLanes = zero;
        __m128i lfLanes = zero;
        __m128i pairLanes = zero;
        const qint64 stop = std::min(size, i + 255 * 16);
        for (; i + 16 <= stop; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            const __m128i isCr = _mm_cmpeq_epi8(v, cr);
            const __m128i isLf = _mm_cmpeq_epi8(v, lf);
            // A match is -1 in its lane, so subtracting counts it.
            continuationLanes = _mm_sub_epi8(continuationLanes, _mm_cmpeq_epi8(_mm_and_si128(v, topTwo), continuation));
            fourByteLanes = _mm_sub_epi8(fourByteLanes, _mm_cmpeq_epi8(_mm_and_si128(v, topFour), topFour));
            crLanes = _mm_sub_epi8(crLanes, isCr);
            lfLanes = _mm_sub_epi8(lfLanes, isLf);
            pairLanes = _mm_sub_epi8(pairLanes, _mm_and_si128(isCr, _mm_srli_si128(isLf, 1)));
            counts.pairs += tally.afterCr && data[i] == '\n';
            tally.afterCr = data[i + 15] == '\r';
        }
        tally.continuationBytes += sum(continuationLanes);
        tally.fourByteLeads += sum(fourByteLanes);
        counts.cr += sum(crLanes);
        counts.lf += sum(lfLanes);
        counts.pairs += sum(pairLanes);
    }
    tally.addBytes(data, i, size);
    return tally.total(size);
}

// The first CR or LF from `p` on, or `end`.
const char* findLineEnd(const char* p, const char* end) {
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (hits != 0)
            return p + __builtin_ctz(unsigned(hits));
    }
    return std::find_if(p, end, [](char c) { return c == '\r' || c == '\n'; });
}

#else

ByteCounts countBytes(const char* data, qint64 size) {
    Tally tally;
    tally.addBytes(data, 0, size);
    return tally.total(size);
}

const char* findLineEnd(const char* p, const char* end) {
    return std::find_if(p, end, [](char c) { return c == '\r' || c == '\n'; });
}

#endif

// Units of counted bytes in the CR LF text: a lone CR or LF reads as CR LF
// and counts twice, a CR or LF of a pair once. A pair may reach over the
// ends, to the bytes before and after.
qint64 codeUnits(const ByteCounts& c, char before, char first, char last, char after) {
    return c.units + c.cr + c.lf - 2 * c.pairs - (before == '\r' && first == '\n')
           - (last == '\r' && after == '\n');
}

// The units a CR counts with `next` after it, a LF with `previous` before it.
int crUnits(char next) { return next == '\n' ? 1 : 2; }
int lfUnits(char previous) { return previous == '\r' ? 1 : 2; }

bool isContinuation(char c) { return utf8::isContinuation(static_cast<unsigned char>(c)); }

std::optional<RichEdit::LineEnd> firstLineEnd(const char* data, qint64 size) {
    const char* end = data + size;
    const char* hit = findLineEnd(data, end);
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

namespace {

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
    parked->units_ = units_;
    parked->crs_ = crs_;
    parked->lfs_ = lfs_;
    parked->markByte_ = std::move(markByte_);
    parked->markCode_ = std::move(markCode_);
    parked->lineEnd_ = lineEnd_;

    const long fresh = sci(SCI_CREATEDOCUMENT, 0, SC_DOCUMENTOPTION_STYLES_NONE);
    sci(SCI_SETDOCPOINTER, 0, fresh);
    sci(SCI_RELEASEDOCUMENT, 0, fresh);
    sci(SCI_SETCODEPAGE, SC_CP_UTF8);
    sci(SCI_SETEOLMODE, scintillaEolMode(lineEnd_));
    loadedBytes_.clear();
    units_ = crs_ = lfs_ = 0;
    markByte_.assign(1, 0);
    markCode_.assign(1, 0);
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
    units_ = parked->units_;
    crs_ = parked->crs_;
    lfs_ = parked->lfs_;
    markByte_ = std::move(parked->markByte_);
    markCode_ = std::move(parked->markCode_);
    lineEnd_ = parked->lineEnd_;
    loadedBytes_.clear();
    sci(SCI_SETEOLMODE, scintillaEolMode(lineEnd_));
    sci(SCI_SETEMPTYSELECTION, 0);
    noteChange();
    --scopeDepth_;
    finishChange();
}

void RichEdit::reserveRawText(qint64 bytes) {
    const qint64 wanted = bufferLength() + bytes + MinimumSlack;
    sci(SCI_ALLOCATE, wanted);
    if (sci(SCI_GETSTATUS) == SC_STATUS_BADALLOC) {
        sci(SCI_SETSTATUS, SC_STATUS_OK);
        platform::raise(error::OutOfMemory);
    }
}

bool RichEdit::reserveRawTextAside(qint64 bytes) noexcept {
    sci(SCI_ALLOCATE, bufferLength() + bytes + MinimumSlack);
    if (sci(SCI_GETSTATUS) != SC_STATUS_BADALLOC)
        return true;
    sci(SCI_SETSTATUS, SC_STATUS_OK);
    return false;
}

std::unique_ptr<RichEdit> RichEdit::makeAside() const {
    auto aside = std::make_unique<RichEdit>();
    aside->lineEnd_ = lineEnd_;
    aside->sci(SCI_SETEOLMODE, scintillaEolMode(lineEnd_));
    return aside;
}

void RichEdit::adoptText(RichEdit& aside) {
    const std::shared_ptr<ParkedText> parked = aside.parkText();
    parked->editor_ = this;
    restoreText(parked);
}

void RichEdit::appendRawText(QByteArrayView utf8) {
    if (utf8.isEmpty())
        return;
    ++scopeDepth_;
    const qint64 before = bufferLength();
    // The first line end decides the document's, as a whole text's does; a
    // CR that ended the last part may yet be the start of a CR LF.
    const bool undecided = crs_ + lfs_ == 0 || (crs_ == 1 && lfs_ == 0 && byteAt(before - 1) == '\r');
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
    ++scopeDepth_;
    pendingLength_ = 0;
    const long mask = sci(SCI_GETMODEVENTMASK);
    sci(SCI_SETMODEVENTMASK, 0);
    sci(SCI_SETUNDOCOLLECTION, 0);
    sci(SCI_CLEARALL);
    if (!utf8.isEmpty()) {
        const qint64 slack = std::max<qint64>(MinimumSlack, utf8.size() / 64);
        sci(SCI_ALLOCATE, utf8.size() + slack);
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

    buildMarks(outOfMemory ? QByteArray() : utf8);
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
        forgetBytes(position, length);
        noteChange();
    }
}

void RichEdit::settle() const {
    if (pendingLength_ == 0)
        return;
    const qint64 from = pendingPosition_;
    const qint64 to = pendingPosition_ + pendingLength_;
    pendingLength_ = 0;
    takeBytes(from, to - from);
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
    // A disabled editor is covered by the lock or hidden. Its text is not
    // laid out: an encoded document is one line of the whole text, and
    // laying that out takes minutes at 100 MB.
    if (e->type() == QEvent::Paint && !isEnabled()) {
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), viewport()->palette().color(QPalette::Base));
        return true;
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

// Positions.
//
// Marks about every MarkSpacing bytes hold the code position of their byte
// (markByte_[0] is 0). A position is counted from the mark before it; an edit
// moves the marks after it by what it adds or takes. So a mapping costs a
// search among the marks and a count over a few kilobytes, whatever the size
// of the text and the length of its lines.
//
// The code position of a byte is the sum of the units of the bytes before it:
// a continuation byte 0, a four-byte lead 2 (a surrogate pair), a lone CR or
// LF 2 (it reads as CR LF), a CR or LF of a pair 1, any other byte 1.

char RichEdit::byteAt(qint64 position) const {
    if (position < 0 || position >= bufferLength())
        return 0;
    return char(sci(SCI_GETCHARAT, position));
}

qint64 RichEdit::codeOfBytes(qint64 from, qint64 to) const {
    if (to <= from)
        return 0;
    const Span s = span(from, to);
    return codeUnits(countBytes(s.data, s.size), byteAt(from - 1), s.data[0], s.data[s.size - 1], byteAt(to));
}

void RichEdit::buildMarks(const QByteArray& utf8) {
    const char* data = utf8.constData();
    const qint64 size = utf8.size();
    markByte_.assign(1, 0);
    markCode_.assign(1, 0);
    units_ = crs_ = lfs_ = 0;
    qint64 code = 0;
    for (qint64 from = 0; from < size;) {
        qint64 to = std::min(size, from + MarkSpacing);
        while (to < size && isContinuation(data[to]))
            ++to;
        const ByteCounts counts = countBytes(data + from, to - from);
        units_ += counts.units;
        crs_ += counts.cr;
        lfs_ += counts.lf;
        code += codeUnits(counts, from > 0 ? data[from - 1] : 0, data[from], data[to - 1], to < size ? data[to] : 0);
        if (to < size) {
            markByte_.push_back(to);
            markCode_.push_back(code);
        }
        from = to;
    }
}

// Adds marks inside the stretch that begins at mark k, once edits have made it
// much longer than the spacing.
void RichEdit::splitLongStretch(size_t k) const {
    const qint64 length = bufferLength();
    const qint64 end = k + 1 < markByte_.size() ? markByte_[k + 1] : length;
    if (end - markByte_[k] <= 4 * MarkSpacing)
        return;
    std::vector<qint64> bytes;
    std::vector<qint64> codes;
    qint64 code = markCode_[k];
    for (qint64 from = markByte_[k];;) {
        qint64 to = from + MarkSpacing;
        while (to < end && isContinuation(byteAt(to)))
            ++to;
        if (to >= end - MarkSpacing / 2)
            break;
        code += codeOfBytes(from, to);
        bytes.push_back(to);
        codes.push_back(code);
        from = to;
    }
    markByte_.insert(markByte_.begin() + qsizetype(k) + 1, bytes.begin(), bytes.end());
    markCode_.insert(markCode_.begin() + qsizetype(k) + 1, codes.begin(), codes.end());
}

// After Scintilla inserted `length` bytes at `position`: counts and marks.
void RichEdit::takeBytes(qint64 position, qint64 length) const {
    const Span added = span(position, position + length);
    const ByteCounts counts = countBytes(added.data, added.size);
    units_ += counts.units;
    crs_ += counts.cr;
    lfs_ += counts.lf;

    const char before = byteAt(position - 1);
    const char after = byteAt(position + length);
    const char first = added.data[0];
    const char last = added.data[added.size - 1];
    // A CR before the text and a LF after it may have lost or found a partner.
    const qint64 beforeChange = before == '\r' ? crUnits(first) - crUnits(after) : 0;
    const qint64 afterChange = after == '\n' ? lfUnits(last) - lfUnits(before) : 0;
    const qint64 addedUnits = codeUnits(counts, before, first, last, after);

    auto moved = std::upper_bound(markByte_.begin(), markByte_.end(), position);
    const size_t k = size_t(moved - markByte_.begin());
    markCode_[k - 1] += markByte_[k - 1] == position ? beforeChange : 0;
    for (size_t j = k; j < markByte_.size(); ++j) {
        markByte_[j] += length;
        markCode_[j] += beforeChange + addedUnits + afterChange;
    }
    splitLongStretch(k - 1);
}

// Before Scintilla deletes `length` bytes at `position`: counts and marks.
void RichEdit::forgetBytes(qint64 position, qint64 length) const {
    const qint64 end = position + length;
    const Span gone = span(position, end);
    const ByteCounts counts = countBytes(gone.data, gone.size);
    units_ -= counts.units;
    crs_ -= counts.cr;
    lfs_ -= counts.lf;

    const char before = byteAt(position - 1);
    const char after = byteAt(end);
    const char first = gone.data[0];
    const char last = gone.data[gone.size - 1];
    const qint64 beforeChange = before == '\r' ? crUnits(after) - crUnits(first) : 0;
    const qint64 afterChange = after == '\n' ? lfUnits(before) - lfUnits(last) : 0;
    const qint64 removed = codeUnits(counts, before, first, last, after);

    auto firstGone = std::upper_bound(markByte_.begin(), markByte_.end(), position);
    auto firstKept = std::upper_bound(firstGone, markByte_.end(), end);
    const size_t k = size_t(firstGone - markByte_.begin());
    markCode_[k - 1] += markByte_[k - 1] == position ? beforeChange : 0;
    const qsizetype dropped = firstKept - firstGone;
    markByte_.erase(firstGone, firstKept);
    markCode_.erase(markCode_.begin() + qsizetype(k), markCode_.begin() + qsizetype(k) + dropped);
    for (size_t j = k; j < markByte_.size(); ++j) {
        markByte_[j] -= length;
        markCode_[j] += beforeChange - removed + afterChange;
    }
}

qint64 RichEdit::codeFromByte(qint64 byte) const {
    settle();
    byte = std::clamp<qint64>(byte, 0, bufferLength());
    const size_t k = size_t(std::upper_bound(markByte_.begin(), markByte_.end(), byte) - markByte_.begin()) - 1;
    // Between the CR and the LF of a pair this is the same place in the CR LF text.
    return markCode_[k] + codeOfBytes(markByte_[k], byte);
}

qint64 RichEdit::byteFromCode(qint64 code, Round round) const {
    settle();
    if (code <= 0)
        return 0;
    const qint64 length = bufferLength();
    if (code >= Length())
        return length;
    const size_t k = size_t(std::upper_bound(markCode_.begin(), markCode_.end(), code) - markCode_.begin()) - 1;
    const qint64 from = markByte_[k];
    const qint64 to = k + 1 < markByte_.size() ? markByte_[k + 1] : length;
    const Span stretch = span(from, to);
    const char* p = stretch.data;
    const char before = byteAt(from - 1);
    const char after = byteAt(to);

    // A place inside a character's units (a surrogate pair, the CR LF that a
    // lone line end reads as, a real CR LF) moves to its start or its end.
    auto roundedInPair = [&](qint64 i) {
        return round == Round::Up ? from + i + 1 : from + i - 1;
    };
    qint64 units = markCode_[k];
    for (qint64 i = 0; i < stretch.size;) {
        const char c = p[i];
        if (units == code) {
            const char previous = i > 0 ? p[i - 1] : before;
            return c == '\n' && previous == '\r' ? roundedInPair(i) : from + i;
        }
        const int bytes = int(std::min<qint64>(utf8::lenientLength(static_cast<unsigned char>(c)), stretch.size - i));
        int width = bytes == 4 ? 2 : 1;
        if (c == '\r')
            width = crUnits(i + 1 < stretch.size ? p[i + 1] : after);
        else if (c == '\n')
            width = lfUnits(i > 0 ? p[i - 1] : before);
        if (units + width > code)
            return from + (round == Round::Up ? i + bytes : i);
        units += width;
        i += bytes;
    }
    return after == '\n' && stretch.size > 0 && p[stretch.size - 1] == '\r' ? roundedInPair(stretch.size) : to;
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
}

void RichEdit::setSelLength(int length) {
    if (length < 0)
        platform::raise(error::InvalidPropertyValue);
    const qint64 startByte = sci(SCI_GETSELECTIONSTART);
    const qint64 end = std::min(cachedCodeFromByte(startByte) + length, Length());
    // Not SCI_SETSEL: that offers the selection to the X11 selection at once,
    // a copy of the whole text when the style watch selects it all.
    sci(SCI_SETSELECTION, byteFromCode(end, Round::Up), startByte);
    sci(SCI_SCROLLCARET);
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

void RichEdit::LoadFile(const QString& path) { LoadFile(path, textfile::load(path, fileOptions_)); }

void RichEdit::LoadFile(const QString& path, textfile::Loaded loaded) {
    const LineEnd lineEnd =
        firstLineEnd(loaded.utf8.constData(), loaded.utf8.size()).value_or(LineEnd::Lf);
    replaceAll(loaded.utf8, lineEnd);
    format_ = loaded.format;
    fileName_ = path;
    identity_ = loaded.identity;
    loadedBytes_ = loaded.utf8;
    loadedCounter_ = changeCounter();
}

void RichEdit::SaveFile(const QString& path) {
    const qint64 length = bufferLength();
    // One block without a copy: Scintilla closes its gap once.
    const auto* data = reinterpret_cast<const char*>(sci(SCI_GETCHARACTERPOINTER));
    const QByteArray bytes = QByteArray::fromRawData(data, length);
    textfile::Format written = format_;
    textfile::save(path, bytes, format_, &written, fileOptions_);
    format_ = written;
    fileName_ = path;
    identity_ = textfile::identify(path);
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
    return now.known ? now != identity_ : QFileInfo(path).isSymLink();
}

textfile::Format RichEdit::format() const { return format_; }

void RichEdit::setFormat(const textfile::Format& format) { format_ = format; }

void RichEdit::clearForNewDocument() {
    format_ = {};
    replaceAll(QByteArray(), LineEnd::Lf);
}

RichEdit::LineEnd RichEdit::lineEnd() const { return lineEnd_; }

void RichEdit::SetFocus() {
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
    QVariant retrieveData(const QString& type, QMetaType metaType) const override {
        if (type != QLatin1String("text/plain"))
            return QVariant();
        if (metaType.id() == QMetaType::QByteArray)
            return utf8_;
        return QString::fromUtf8(utf8_);
    }

private:
    QByteArray utf8_;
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
