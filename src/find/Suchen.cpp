#include "find/Suchen.h"

#include "platform/system/Failure.h"
#include "platform/window/MessageBox.h"
#include "platform/editor/RichEdit.h"
#include "platform/text/TextCase.h"
#include "platform/text/Utf8.h"
#include "services/Funktionen.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <string_view>

QString SearchText;
double MatchCase = 0;
QString ReplaceText;
double SearchDirection = 0.0;
double LastSearchCaret = 0;
double FreshSearch = 0;
double SearchStartPos = 0;
short SearchWrapped = 0;
short FindNextCount = 0;

namespace {

using platform::RichEdit;
namespace utf8 = platform::utf8;

platform::RichEdit* searchEditor = nullptr;

// The buffer in place.

// The editor's bytes as the two stretches on either side of its gap:
// reading them never moves the gap, so the next key typed costs nothing extra.
class Buffer {
public:
    explicit Buffer(const RichEdit& editor) {
        const RichEdit::Stretches stretches = editor.stretches();
        split_ = qint64(stretches.before.size());
        size_ = split_ + qint64(stretches.after.size());
        low_ = reinterpret_cast<const unsigned char*>(stretches.before.data());
        high_ = reinterpret_cast<const unsigned char*>(stretches.after.data());
    }

    qint64 size() const { return size_; }
    qint64 split() const { return split_; }
    const unsigned char* low() const { return low_; }
    const unsigned char* high() const { return high_; }
    unsigned char at(qint64 i) const { return i < split_ ? low_[i] : high_[i - split_]; }

private:
    qint64 size_ = 0;
    qint64 split_ = 0;
    const unsigned char* low_ = nullptr;
    const unsigned char* high_ = nullptr;
};

// A character of the buffer as the CR LF text reads it: a lone CR or LF is
// CR LF (two units), a CR or LF of a pair one unit each, a four-byte
// sequence a surrogate pair. The counts are those of the editor layer.
struct Char {
    char16_t unit[2] = {0, 0};
    int units = 0;
    int bytes = 1;
};

Char charAt(const Buffer& buffer, qint64 i) {
    const unsigned char c = buffer.at(i);
    if (c == '\r') {
        if (i + 1 < buffer.size() && buffer.at(i + 1) == '\n')
            return {{u'\r', 0}, 1, 1};
        return {{u'\r', u'\n'}, 2, 1};
    }
    if (c == '\n') {
        if (i > 0 && buffer.at(i - 1) == '\r')
            return {{u'\n', 0}, 1, 1};
        return {{u'\r', u'\n'}, 2, 1};
    }
    if (c < 0x80)
        return {{char16_t(c), 0}, 1, 1};
    if (c < 0xC0)
        return {{0, 0}, 0, 1};  // a stray continuation byte counts no unit
    const utf8::Lenient read = utf8::readLenient([&](qint64 k) { return buffer.at(k); }, i, buffer.size());
    const int units = utf8::lenientLength(c) == 4 ? 2 : 1;
    if (!read.valid)
        return {{u'\uFFFD', u'\uFFFD'}, units, read.bytes};
    if (units == 2) {
        const char32_t code = read.code - 0x10000;
        return {{char16_t(0xD800 + (code >> 10)), char16_t(0xDC00 + (code & 0x3FF))}, 2, read.bytes};
    }
    return {{char16_t(read.code), 0}, 1, read.bytes};
}

// Comparing.

// The upper case of every UTF-16 unit, as platform::upperCase gives it.
const std::array<char16_t, 65536>& upperTable() {
    static const auto table = [] {
        std::array<char16_t, 65536> t{};
        for (int u = 0; u < 65536; ++u) {
            const QChar c(static_cast<char16_t>(u));
            t[size_t(u)] = c.isSurrogate() ? char16_t(u) : c.toUpper().unicode();
        }
        return t;
    }();
    return table;
}

class Matcher {
public:
    Matcher(const Buffer& buffer, const QString& pattern, bool matchCase)
        : buffer_(buffer),
          folded_(matchCase ? pattern : platform::upperCase(pattern)),
          pattern_(reinterpret_cast<const char16_t*>(folded_.constData()), size_t(folded_.size())),
          fold_(matchCase ? nullptr : upperTable().data()) {
        markFirstBytes();
    }

    // Whether a character starting with this byte can give the pattern's first unit.
    bool maybe(unsigned char b) const { return firstBytes_[b]; }

    // The highest half (0 or 1) of the character at byte i, from
    // `highestHalf` down to `lowestHalf`, at which the pattern begins; or -1.
    int matchAt(qint64 i, int lowestHalf, int highestHalf) const {
        const Char c = charAt(buffer_, i);
        for (int h = std::min(highestHalf, c.units - 1); h >= lowestHalf; --h)
            if (continuesWithPattern(i, h))
                return h;
        return -1;
    }

private:
    char16_t fold(char16_t u) const { return fold_ ? fold_[u] : u; }

    bool continuesWithPattern(qint64 i, int half) const {
        size_t k = 0;
        while (k < pattern_.size()) {
            if (i >= buffer_.size())
                return false;
            const Char c = charAt(buffer_, i);
            for (int j = half; j < c.units && k < pattern_.size(); ++j, ++k)
                if (fold(c.unit[j]) != pattern_[k])
                    return false;
            i += c.bytes;
            half = 0;
        }
        return true;
    }

    // The lead bytes of every character that reads, folded, as the first unit.
    void markFirstBytes() {
        const char16_t first = pattern_.front();
        for (int b = 0; b < 0x80; ++b)
            firstBytes_[size_t(b)] = fold(char16_t(b)) == first;
        firstBytes_['\r'] = firstBytes_['\n'] = first == u'\r' || first == u'\n';
        for (char32_t code = 0x80; code < 0x10000; ++code) {
            if (code >= 0xD800 && code < 0xE000)
                continue;
            if (fold(char16_t(code)) == first)
                firstBytes_[code < 0x800 ? 0xC0 | (code >> 6) : 0xE0 | (code >> 12)] = true;
        }
        if (QChar::isSurrogate(first))
            std::fill(firstBytes_.begin() + 0xF0, firstBytes_.end(), true);
        if (first == u'\uFFFD')
            std::fill(firstBytes_.begin() + 0xC0, firstBytes_.end(), true);
    }

    const Buffer& buffer_;
    QString folded_;
    std::u16string_view pattern_;
    const char16_t* fold_;
    std::array<bool, 256> firstBytes_{};
};

// The byte and half of the unit at code position `code`, moved on to the
// first character that has the unit.
struct Place {
    qint64 byte;
    int half;
};

Place placeOf(const RichEdit& editor, const Buffer& buffer, qint64 code) {
    qint64 byte = editor.byteFromCode(code, RichEdit::Round::Down);
    int half = int(std::max<qint64>(0, code - editor.codeFromByte(byte)));
    while (byte < buffer.size()) {
        const Char c = charAt(buffer, byte);
        if (half < c.units)
            break;
        half -= c.units;
        byte += c.bytes;
    }
    return {byte, half};
}

qint64 codeOf(const RichEdit& editor, qint64 byte, int half) { return editor.codeFromByte(byte) + half; }

}  // namespace

// Finding.

namespace search {

qint64 findDown(const RichEdit& editor, const QString& pattern, bool matchCase, qint64 from, qint64 last) {
    from = std::max<qint64>(0, from);
    if (pattern.isEmpty() || from > last || from + pattern.size() > editor.Length())
        return -1;
    // Our own scan also with case kept: Scintilla's search takes about
    // 0.65 s through 100 MB, this one about 0.12 s.
    const Buffer buffer(editor);
    const Matcher matcher(buffer, pattern, matchCase);
    const Place start = placeOf(editor, buffer, from);
    if (start.byte >= buffer.size())
        return -1;
    const qint64 lastByte =
        last >= editor.Length() ? buffer.size() - 1 : editor.byteFromCode(last, RichEdit::Round::Down);
    auto found = [&](qint64 byte, int half) {
        const qint64 code = codeOf(editor, byte, half);
        return code <= last ? code : -1;
    };

    // The first character may be entered at its second unit.
    for (int h = start.half; h < 2; ++h)
        if (matcher.matchAt(start.byte, h, h) >= 0)
            return found(start.byte, h);
    const qint64 next = start.byte + charAt(buffer, start.byte).bytes;

    // The scan proper: one table look-up a byte, a comparison only where a
    // character can begin the pattern.
    auto scan = [&](const unsigned char* base, qint64 offset, qint64 begin, qint64 to) -> qint64 {
        for (qint64 j = begin; j < to; ++j) {
            if (!matcher.maybe(base[j]))
                continue;
            const qint64 byte = offset + j;
            for (int h = 0; h < 2; ++h)
                if (matcher.matchAt(byte, h, h) >= 0)
                    return found(byte, h);
        }
        return -2;
    };
    const qint64 end = std::min(buffer.size(), lastByte + 1);
    if (next < buffer.split()) {
        const qint64 r = scan(buffer.low(), 0, next, std::min(end, buffer.split()));
        if (r != -2)
            return r;
    }
    if (end > buffer.split()) {
        const qint64 r = scan(buffer.high(), buffer.split(), std::max<qint64>(0, next - buffer.split()),
                              end - buffer.split());
        if (r != -2)
            return r;
    }
    return -1;
}

qint64 findUp(const RichEdit& editor, const QString& pattern, bool matchCase, qint64 firstCandidate) {
    if (pattern.isEmpty() || firstCandidate < 0)
        return -1;
    firstCandidate = std::min(firstCandidate, editor.Length() - pattern.size());
    if (firstCandidate < 0)
        return -1;

    const Buffer buffer(editor);
    const Matcher matcher(buffer, pattern, matchCase);
    const Place start = placeOf(editor, buffer, firstCandidate);
    if (start.byte < buffer.size()) {
        if (const int h = matcher.matchAt(start.byte, 0, start.half); h >= 0)
            return codeOf(editor, start.byte, h);
    }

    // Backwards over the bytes; continuation bytes never begin a character.
    auto scan = [&](const unsigned char* base, qint64 offset, qint64 begin, qint64 to) -> qint64 {
        for (qint64 j = to - 1; j >= begin; --j) {
            if (!matcher.maybe(base[j]))
                continue;
            const qint64 byte = offset + j;
            if (const int h = matcher.matchAt(byte, 0, 1); h >= 0)
                return codeOf(editor, byte, h);
        }
        return -2;
    };
    const qint64 below = std::min(start.byte, buffer.size());
    if (below > buffer.split()) {
        const qint64 r = scan(buffer.high(), buffer.split(), 0, below - buffer.split());
        if (r != -2)
            return r;
    }
    const qint64 r = scan(buffer.low(), 0, 0, std::min(below, buffer.split()));
    return r != -2 ? r : -1;
}

}  // namespace search

// The find routines.

void SetSearchEditor(platform::RichEdit* editor) { searchEditor = editor; }

platform::RichEdit* SearchEditor() { return searchEditor; }

QString NotFoundText(const QString& searchText) {
    const QString shown = searchText.size() > 200 ? searchText.left(200) + QStringLiteral("...") : searchText;
    return QStringLiteral("\"") + shown + QStringLiteral("\" wurde nicht gefunden.");
}

void RunSearchDispatch() {
    if (SearchWrapped == 0)
        FindFromCaret();
    else if (SearchWrapped == -1)
        FindAfterWrap();
}

void CountFindNext() {
    if (FindNextCount < std::numeric_limits<short>::max())
        ++FindNextCount;
}

void ShiftSearchStart(qint64 position, qint64 delta) {
    if (position < SearchStartPos)
        SearchStartPos = double(std::max(position, qint64(SearchStartPos) + delta));
}

namespace {

// The match for the search state from the caret (steps 1 to 4), or -1.
// `last` limits a downward search; a match beyond it would not count.
qint64 lookForMatch(const RichEdit& editor, qint64 last) {
    const qint64 caret = editor.SelStart();
    const bool moved = double(caret) != LastSearchCaret;
    const qint64 skip = !moved && FreshSearch == 0 ? 1 : 0;
    const bool matchCase = MatchCase != 0;
    if (SearchDirection == 1)
        return search::findDown(editor, SearchText, matchCase, caret + skip, last);
    // Upwards the nearest candidate is the offset just before the caret, for
    // a fresh search as for a repeated one.
    return search::findUp(editor, SearchText, matchCase, caret - 1);
}

// Failures of the search itself: the error message, nothing else changes.
template <typename Step>
bool searchRuns(Step&& step) {
    QString description;
    try {
        step();
        return true;
    } catch (const platform::Failure& failure) {
        description = failure.Description();
    } catch (const std::bad_alloc&) {
        description = platform::errorDescription(platform::error::OutOfMemory);
    }
    MsgBox(description + QChar(13) + QStringLiteral("Vermutlich ist die Datei zu groß."), platform::mb::Critical,
           QStringLiteral("Fehler"));
    return false;
}

bool selectMatch(RichEdit& editor, qint64 offset) {
    return platform::runStep([&] {
        editor.setSelStart(int(offset));
        editor.setSelLength(int(SearchText.size()));
    });
}

void reportNotFound() {
    PlayEventSound(QStringLiteral("Suchen fehler"));
    MsgBox(NotFoundText(SearchText), platform::mb::OKOnly | platform::mb::Information);
    SearchWrapped = 0;
    FindNextCount = 0;
}

void finishSearch(const RichEdit& editor) {
    LastSearchCaret = editor.SelStart();
    FreshSearch = 0;
}

bool userWantsWrap() {
    return MsgBox(QStringLiteral("Soll die Suche am Anfang des Textes fortgesetzt werden?"),
                  platform::mb::YesNo | platform::mb::Question) == platform::mb::Yes;
}

}  // namespace

void FindFromCaret() {
    RichEdit* editor = searchEditor;
    if (!editor)
        return;
    qint64 offset = -1;
    if (!searchRuns([&] { offset = lookForMatch(*editor, std::numeric_limits<qint64>::max()); }))
        return;
    if (offset >= 0 && selectMatch(*editor, offset)) {
        finishSearch(*editor);
        return;
    }
    if (SearchStartPos != 0 && SearchDirection == 1 && userWantsWrap()) {
        platform::runStep([&] { editor->setSelStart(0); });
        // The search from the top includes the top, wherever the last
        // search left the caret.
        FreshSearch = -1;
        // Set before the search, which clears it again when it finds nothing:
        // a wrap-around that found nothing ends the cycle, so that the next
        // F3 begins afresh at the caret.
        SearchWrapped = -1;
        FindAfterWrap();
        return;
    }
    reportNotFound();
    finishSearch(*editor);
}

void FindAfterWrap() {
    RichEdit* editor = searchEditor;
    if (!editor)
        return;
    const qint64 bound = qint64(SearchStartPos);
    qint64 offset = -1;
    if (!searchRuns([&] { offset = lookForMatch(*editor, bound); }))
        return;
    if (!(offset >= 0 && offset <= bound && selectMatch(*editor, offset)))
        reportNotFound();
    finishSearch(*editor);
}
