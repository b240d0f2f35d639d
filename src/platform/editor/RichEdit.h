#pragma once

#include "platform/editor/PositionIndex.h"
#include "platform/files/TextFile.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArray>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QString>

#include <array>
#include <deque>
#include <string_view>
#include <memory>
#include <optional>
#include <vector>

// The rich-text edit control as the windows use it: a plain-text box over
// QScintilla. Its buffer holds UTF-8 bytes with the file's own line ends; the
// code sees the text with CR LF line breaks, as the Windows control gives it,
// and every position counts UTF-16 units of that CR LF text.
//
// Nothing that a timer, a key or a mouse move calls does work in proportion
// to the document: the length, the emptiness, the change counter and the
// selection's format are kept or cached; a position costs a search among
// marks kept every 16 KB and a count over a few kilobytes.
namespace platform {

class RichEdit : public QsciScintilla {
    Q_OBJECT
public:
    // The line end that Enter, setText and setSelText write.
    enum class LineEnd { CrLf, Lf, Cr };

    explicit RichEdit(QWidget* parent = nullptr);
    ~RichEdit() override;

    // The whole text with CR LF line breaks. Setting it converts CR LF, lone
    // CR and lone LF to the document's line end, empties the undo history and
    // puts the caret at the start.
    QString Text() const;
    void setText(const QString& text) override;

    // Setting SelStart collapses the selection to a caret there; SelLength
    // selects from SelStart. Values beyond the text are clamped; negative
    // values are refused with Failure 380, as Windows refuses them.
    int SelStart() const;
    void setSelStart(int start);
    int SelLength() const;
    void setSelLength(int length);
    // Setting it replaces the selection (line ends converted as setText does)
    // and leaves the caret after the new text.
    QString SelText() const;
    void setSelText(const QString& text);

    // With one style for the whole text, these act on the whole text. Each
    // reads back exactly what was set.
    QString SelFontName() const;
    void setSelFontName(const QString& name);
    double SelFontSize() const;
    void setSelFontSize(double points);  // 0 < points <= 1638, else Failure 380
    bool SelBold() const;
    void setSelBold(bool on);
    bool SelItalic() const;
    void setSelItalic(bool on);
    bool SelStrikeThru() const;
    void setSelStrikeThru(bool on);
    bool SelUnderline() const;
    void setSelUnderline(bool on);
    // Colours are the Windows numbers: red + 256 green + 65536 blue.
    quint32 SelColor() const;
    void setSelColor(quint32 colour);  // above 0xFFFFFF: Failure 380
    quint32 BackColor() const;
    void setBackColor(quint32 colour);

    // Loads a file as plain text (valid UTF-8 as it is, else Windows-1252)
    // and remembers its format and line end. A failure throws and leaves the
    // editor as it was; a read that does not come back within the folder
    // reads' limit fails with 71.
    void LoadFile(const QString& path);
    // The same with the file already read (by a read ahead of the load).
    void LoadFile(const QString& path, textfile::Loaded loaded);
    // A text laid into an editor document of its own, out of sight, so that
    // the editor only has to take it: a file read ahead of its load (filling
    // the editor takes longer than reading and decoding the file), or a
    // result built piece by piece while the window handles its events.
    class Fill;
    // An empty fill, made on the window's thread (Scintilla hands out its
    // documents there) and filled on one other thread.
    static Fill makeFill();
    // The read-ahead load with its text filled whole beforehand; one that is
    // not filled is filled here.
    void LoadFile(const QString& path, textfile::Loaded loaded, Fill ready);
    // The text a save wrote, as the buffer's bytes, and the change counter
    // it had then.
    struct Saved {
        QByteArray bytes;
        quint64 counter = 0;
    };
    // Writes the buffer in the remembered format, from a copy of its own
    // taken first (whatever runs while a write waits cannot change what is
    // written); returns that copy. A failure throws and changes nothing.
    Saved SaveFile(const QString& path);
    QString FileName() const;
    void setFileName(const QString& path);
    // What the program's file format asks of loads and saves (its tag).
    void setFileOptions(const textfile::Options& options);

    // Gives the editor the input focus; hidden or disabled: Failure 5.
    void SetFocus();

    // Whether the path, being the file last loaded or saved, now leads to
    // another file or has become (or stopped being) a symbolic link.
    bool leadsElsewhere(const QString& path) const;
    textfile::Format format() const;
    void setFormat(const textfile::Format& format);
    // Empties the editor as a new document: UTF-8 without BOM, LF line ends.
    void clearForNewDocument();
    LineEnd lineEnd() const;

    // The buffer's bytes exactly (NUL bytes and line ends included). Setting
    // them takes the line end from the first one found; none keeps the
    // current one.
    QByteArray rawText() const;
    // The same bytes into `into`, reusing its memory when it fits.
    void copyRawText(QByteArray& into) const;
    void setRawText(const QByteArray& utf8);
    // The first bytes of the buffer, at most `bytes` of them.
    QByteArray rawPrefix(qint64 bytes) const;

    // A whole text put aside without a copy: the editor is left empty, the
    // parked bytes stay readable and unchanged, and restoreText gives the
    // editor back exactly that text. Dropping the last reference frees it.
    class ParkedText;
    std::shared_ptr<ParkedText> parkText();
    void restoreText(const std::shared_ptr<ParkedText>& parked);
    // Appends whole UTF-8 characters without an undo record, so that a long
    // text can be put in part by part with the events handled between.
    void appendRawText(QByteArrayView utf8);
    // Takes a fill's text without a copy, as appendRawText would have left
    // it in an empty editor; false when the fill failed (nothing changes
    // then).
    bool adoptFill(Fill& fill);
    // Starts the text afresh, as setting it does: no undo history, the
    // caret at the start.
    void startAfresh();

    // Cheap questions for timers: the counter goes up with every change of
    // the text; Length is that of Text() (64-bit: a text may outgrow int);
    // prefix gives the first n characters of Text(), reading only the
    // beginning of the buffer.
    quint64 changeCounter() const;
    qint64 Length() const;
    bool isEmpty() const;
    QString prefix(int n) const;

    // The buffer's bytes in place, as the two stretches on either side of
    // Scintilla's gap (reading them does not move it); valid until the next
    // edit.
    using Stretches = BufferStretches;
    Stretches stretches() const;

    // Empties the text the cheap way (no scan of the old text).
    void clear() override;

    // Positions of the CR LF text and of the buffer; the accessibility
    // interface uses them too.
    using Round = PositionIndex::Round;
    qint64 codeFromByte(qint64 byte) const;
    qint64 byteFromCode(qint64 code, Round round) const;
    QString textOfBytes(qint64 from, qint64 to) const;

    // While the editor grows step by step, a step that leaves the view where
    // it was paints only the part newly in view: the rest on screen is right
    // as it stands. Ending it paints the whole page once.
    void setGrowing(bool on);

    // The acts of the editor's key table (RichEdit.cpp).
    enum class KeyAct;

    // While a step far out on a long line waits for the line's layout to
    // reach the caret (the window answers meanwhile), a key that needs the
    // caret's x waits too, and keys and input methods' text after it: they
    // act in order once the view can show the caret. True when `e` was kept
    // so; a key filter ahead of the editor asks first, so that it sees the
    // key in its turn.
    bool holdInput(QEvent* e);
    // The program's input passes the editor's watch first (for the filters
    // installed before this call): call once, after the window's own.
    void installInputWatch();

protected:
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    QMimeData* toMimeData(const QByteArray& text, bool rectangular) const override;

private:
    void noteLoaded(const QString& path, const textfile::Loaded& loaded);
    friend class RichEditAccessible;
    struct Span;

    // Scintilla's message call with 64-bit positions.
    long sci(unsigned int message, qint64 wParam = 0, qint64 lParam = 0) const;
    void applyStyle();
    void replaceAll(const QByteArray& utf8, LineEnd lineEnd);
    // The fill's document takes the place of the editor's own; a text
    // without a line end takes `fallback`.
    void adopt(Fill& fill, LineEnd fallback);
    QByteArray toDocumentBytes(const QString& text) const;
    Span span(qint64 from, qint64 to) const;
    qint64 bufferLength() const;

    // What a key bound in keyPressEvent does (an act of its table).
    void runKey(KeyAct act, unsigned message, int lines);
    bool keyWaits(const QKeyEvent* e) const;
    // Now: without waiting for the view (a click elsewhere comes after them).
    void releaseHeldInput(bool now = false);
    // The caret waits or keys are kept: they go out in their turn.
    void watchInput();
    class InputWatch;
    friend class InputWatch;
    // Where a word key from `caret` stops at a line break, as a plain text
    // box's does; none where the control's own word end is the box's.
    std::optional<qint64> wordStopAtLineBreak(qint64 caret, bool forwards) const;
    void restartCaretBlink();

    void onModified(int position, int type, const char* text, int length, int linesAdded,
                    int line, int foldNow, int foldPrev, int token, int annotationLines);
    void onUpdateUi(int updated);
    void settle() const;
    void noteChange();
    void finishChange();

    char byteAt(qint64 position) const;
    qint64 lineCount() const;
    qint64 cachedCodeFromByte(qint64 byte) const;

    // What the last paint while growing showed: the page's size, its first
    // line, its horizontal offset and the text's change count.
    struct ShownPage {
        QSize size;
        long firstLine = -1;
        long xOffset = -1;
        quint64 counter = 0;
    };
    bool growing_ = false;
    bool wasOpaque_ = false;
    ShownPage shownPage_;

    QString fileName_;
    // The bytes of the last load, while the text is unchanged since.
    mutable QByteArray loadedBytes_;
    quint64 loadedCounter_ = 0;
    textfile::Format format_;
    textfile::Identity identity_;
    textfile::Options fileOptions_;
    LineEnd lineEnd_ = LineEnd::Lf;

    QString fontName_ = QStringLiteral("MS Sans Serif");
    double fontSize_ = 10.0;
    bool bold_ = false;
    bool italic_ = false;
    bool strikeThru_ = false;
    bool underline_ = false;
    quint32 foreColour_ = 0x000000;
    quint32 backColour_ = 0xFFFFFF;

    quint64 counter_ = 0;
    // Counted up to the last settled change.
    mutable PositionIndex index_;
    // An insertion announced but not yet counted: its bytes are in the buffer
    // once Scintilla has made it, which is before anyone asks.
    mutable qint64 pendingPosition_ = 0;
    mutable qint64 pendingLength_ = 0;

    struct CachedPosition {
        quint64 counter = ~quint64(0);
        qint64 byte = -1;
        qint64 code = 0;
    };
    mutable std::array<CachedPosition, 2> positionCache_;
    mutable int nextCacheSlot_ = 0;

    // Inside the editor's own events and methods, textChanged waits for
    // the end, so that a listener sees the finished change.
    int scopeDepth_ = 0;
    bool signalPending_ = false;
    bool flushPosted_ = false;

    qint64 accessibleCursor_ = -1;

    std::deque<std::unique_ptr<QEvent>> heldInput_;
    QTimer* heldInputTimer_ = nullptr;
    QObject* inputWatch_ = nullptr;
    bool waiting_ = false;
    bool releasing_ = false;
};

class RichEdit::Fill {
public:
    // No document: never filled.
    Fill() = default;
    Fill(Fill&& other) noexcept;
    Fill& operator=(Fill&& other) noexcept;
    ~Fill();

    // On the filling thread: room for exactly `bytes` of text, and a little
    // to type in after it, taken once and not written before the text goes
    // in. A fill takes its room once; without it, it grows as added to.
    bool reserve(qint64 bytes) noexcept;
    // On the filling thread: where the next `bytes` added go, room made for
    // them. Pieces written there (from any thread) and then added in order
    // from there are not copied again. Valid until something else is added;
    // null once memory ran out.
    char* room(qint64 bytes) noexcept;
    // Whole UTF-8 characters in order, each piece with its counts (worked out
    // anywhere). False once memory ran out; the fill is then of no further
    // use.
    bool add(QByteArrayView utf8, const PositionIndex::CountedPiece& counted) noexcept;
    bool add(QByteArrayView utf8) noexcept;
    // A whole text into an empty fill at once, its marks counted beside the
    // copy. False when it would not fit in the memory the machine can spare,
    // or memory ran out: the document is then let go and the load fills the
    // editor itself.
    bool fillWhole(const QByteArray& utf8);
    // Whether fillWhole laid a text in.
    bool filled() const { return whole_ && loader_ && !failed_; }

private:
    friend class RichEdit;
    void release() noexcept;
    void noteLineEnd(QByteArrayView utf8);

    void* loader_ = nullptr;  // Scintilla's loader, until the editor takes it
    bool failed_ = false;
    bool reserved_ = false;
    bool whole_ = false;
    qint64 size_ = 0;
    // The longest line, known for a whole text.
    qint64 longest_ = 0;
    PositionIndex index_;
    LineEnd lineEnd_ = LineEnd::Lf;
    bool lineEndFound_ = false;
    // The first line end is a CR at the end of the last piece: the next
    // piece's first byte tells CR from CR LF.
    bool lineEndPendingCr_ = false;
};

class RichEdit::ParkedText {
public:
    ~ParkedText();
    QByteArrayView bytes() const { return {data_, size_}; }

private:
    friend class RichEdit;
    QPointer<RichEdit> editor_;
    long document_ = 0;
    const char* data_ = nullptr;
    qint64 size_ = 0;
    PositionIndex index_;
    LineEnd lineEnd_ = LineEnd::Lf;
    long scrollWidth_ = 1;
};

}  // namespace platform
