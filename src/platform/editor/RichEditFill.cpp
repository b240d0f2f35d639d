#include "platform/editor/RichEdit.h"

#include "platform/editor/HugePages.h"
#include "platform/editor/RichEditBytes.h"
#include "platform/files/TextFile.h"
#include "platform/system/Threads.h"

#include <algorithm>
#include <cstdint>
#include <future>
#include <string_view>
#include <utility>

// Scintilla's interface for filling a document without a view (its
// ILoader.h, which QScintilla does not install, with our ReserveData and
// AppendRoom). It keeps Scintilla's own name at global scope so that the
// compiler sees the class it really is; the order of its functions is that
// of the header.
class ILoader {
public:
    virtual int Release() = 0;
    virtual int AddData(const char* data, std::ptrdiff_t length) = 0;
    virtual void* ConvertToDocument() = 0;
    virtual int ReserveData(std::ptrdiff_t length) = 0;
    virtual char* AppendRoom(std::ptrdiff_t length) = 0;
};

namespace platform {

using namespace richedit;

namespace {

// Pieces handed to the loader at a time: its length argument is 32 bits
// wide in some versions.
constexpr qint64 LoaderPiece = 64 * 1024 * 1024;

ILoader* loaderOf(void* loader) { return static_cast<ILoader*>(loader); }

}  // namespace

RichEdit::Fill RichEdit::makeFill() {
    // Scintilla hands out a loader only through an editor, and resets that
    // editor's folding when it does; this one is never shown. Its document
    // asks for no room yet: the room is taken where it is filled, away from
    // the window's thread.
    QsciScintillaBase maker;
    Fill fill;
    fill.loader_ =
        reinterpret_cast<void*>(maker.SendScintilla(SCI_CREATELOADER, 0UL, long(SC_DOCUMENTOPTION_STYLES_NONE)));
    fill.failed_ = fill.loader_ == nullptr || maker.SendScintilla(SCI_GETSTATUS) == SC_STATUS_BADALLOC;
    return fill;
}

RichEdit::Fill::Fill(Fill&& other) noexcept { *this = std::move(other); }

RichEdit::Fill& RichEdit::Fill::operator=(Fill&& other) noexcept {
    if (this != &other) {
        release();
        loader_ = std::exchange(other.loader_, nullptr);
        failed_ = std::exchange(other.failed_, false);
        reserved_ = std::exchange(other.reserved_, false);
        whole_ = std::exchange(other.whole_, false);
        size_ = std::exchange(other.size_, 0);
        longest_ = std::exchange(other.longest_, 0);
        index_ = std::exchange(other.index_, PositionIndex());
        lineEnd_ = other.lineEnd_;
        lineEndFound_ = std::exchange(other.lineEndFound_, false);
        lineEndPendingCr_ = std::exchange(other.lineEndPendingCr_, false);
    }
    return *this;
}

RichEdit::Fill::~Fill() { release(); }

void RichEdit::Fill::release() noexcept {
    if (ILoader* loader = loaderOf(std::exchange(loader_, nullptr)))
        loader->Release();
    whole_ = false;
}

bool RichEdit::Fill::reserve(qint64 bytes) noexcept {
    if (!loader_ || failed_) {
        failed_ = true;
        return false;
    }
    if (reserved_)
        return true;
    reserved_ = true;
    // The room is not written before the text goes in; its pages are
    // faulted in on a few threads at once rather than one by one by the copy.
    // On huge pages: on a virtual machine the first touch of each small page
    // cost more than the whole encoding pass.
    const hugepages::ForLargeBlocks huge;
    const hugepages::PresentLargeBlocks present;
    const qint64 text = std::max<qint64>(0, bytes);
    if (loaderOf(loader_)->ReserveData(text + roomFor(text)) != SC_STATUS_OK)
        failed_ = true;
    return !failed_;
}

char* RichEdit::Fill::room(qint64 bytes) noexcept {
    if (!loader_ || failed_)
        return nullptr;
    char* at = loaderOf(loader_)->AppendRoom(std::max<qint64>(0, bytes));
    failed_ = at == nullptr;
    return at;
}

bool RichEdit::Fill::add(QByteArrayView utf8) noexcept {
    try {
        return add(utf8, PositionIndex::count(std::string_view(utf8.data(), size_t(utf8.size()))));
    } catch (...) {
        failed_ = true;
        return false;
    }
}

bool RichEdit::Fill::add(QByteArrayView utf8, const PositionIndex::CountedPiece& counted) noexcept {
    if (!loader_ || failed_)
        return false;
    try {
        for (qint64 from = 0; from < utf8.size(); from += LoaderPiece) {
            const qint64 n = std::min(LoaderPiece, utf8.size() - from);
            if (loaderOf(loader_)->AddData(utf8.data() + from, n) != SC_STATUS_OK) {
                failed_ = true;
                return false;
            }
        }
        size_ += utf8.size();
        index_.append(counted);
        noteLineEnd(utf8);
    } catch (...) {
        failed_ = true;
    }
    return !failed_;
}

void RichEdit::Fill::noteLineEnd(QByteArrayView utf8) {
    if (lineEndFound_ || utf8.isEmpty())
        return;
    if (lineEndPendingCr_) {
        lineEnd_ = utf8.front() == '\n' ? LineEnd::CrLf : LineEnd::Cr;
        lineEndFound_ = true;
        return;
    }
    const char* end = utf8.data() + utf8.size();
    const char* hit = findLineEnd(utf8.data(), end);
    if (hit == end)
        return;
    if (*hit == '\r' && hit + 1 == end) {
        lineEndPendingCr_ = true;
        return;
    }
    lineEnd_ = *firstLineEnd(utf8.data(), utf8.size());
    lineEndFound_ = true;
}

bool RichEdit::Fill::fillWhole(const QByteArray& utf8) {
    if (!loader_ || failed_ || reserved_ || size_ > 0)
        return false;
    const qint64 size = utf8.size();
    const auto [longest, lines] = lineExtent(utf8);
    // Too much for the memory at hand: the load refuses it at its moment,
    // with its message, and nothing is taken for it before.
    if (const qint64 spare = textfile::spareMemory(); spare >= 0 && memoryNeed(size, longest, lines) > spare) {
        release();
        return false;
    }
    try {
        // The position marks need only the text: counted beside the copy,
        // or after it when no thread is to be had.
        auto marks = threads::async([text = std::string_view(utf8.constData(), size_t(size))] {
            PositionIndex index;
            index.build(text);
            return index;
        });
        bool added = reserve(size);
        for (qint64 from = 0; added && from < size; from += LoaderPiece) {
            const qint64 n = std::min(LoaderPiece, size - from);
            added = loaderOf(loader_)->AddData(utf8.constData() + from, n) == SC_STATUS_OK;
        }
        index_ = marks.get();
        if (!added) {
            release();
            return false;
        }
    } catch (const std::bad_alloc&) {
        release();
        return false;
    }
    size_ = size;
    longest_ = longest;
    noteLineEnd(utf8);
    whole_ = true;
    return true;
}

bool RichEdit::adoptFill(Fill& fill) {
    if (!fill.loader_ || fill.failed_)
        return false;
    adopt(fill, lineEnd_);
    return true;
}

// The fill's document takes the place of the editor's own, as a text that
// replaceAll laid in would: no undo, unchanged since it was laid in.
void RichEdit::adopt(Fill& fill, LineEnd fallback) {
    if (fill.lineEndPendingCr_ && !fill.lineEndFound_) {
        fill.lineEnd_ = LineEnd::Cr;
        fill.lineEndFound_ = true;
    }
    // Keys typed for the old text do not go to the new one.
    heldInput_.clear();
    ++scopeDepth_;
    settle();
    pendingLength_ = 0;
    const auto document = reinterpret_cast<std::intptr_t>(loaderOf(std::exchange(fill.loader_, nullptr))->ConvertToDocument());
    sci(SCI_SETDOCPOINTER, 0, document);
    sci(SCI_RELEASEDOCUMENT, 0, document);
    sci(SCI_SETCODEPAGE, SC_CP_UTF8);
    // The loader's document collected no undo; the editor's always do.
    sci(SCI_SETUNDOCOLLECTION, 1);
    sci(SCI_EMPTYUNDOBUFFER);
    sci(SCI_SETSAVEPOINT);
    index_ = std::exchange(fill.index_, PositionIndex());
    fill.whole_ = false;
    lineEnd_ = fill.lineEndFound_ ? fill.lineEnd_ : fallback;
    sci(SCI_SETEOLMODE, scintillaEolMode(lineEnd_));
    sci(SCI_SETEMPTYSELECTION, 0);
    loadedBytes_.clear();
    noteChange();
    --scopeDepth_;
    finishChange();
}

}  // namespace platform
