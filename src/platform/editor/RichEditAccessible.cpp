#include "platform/editor/RichEditAccessible.h"

#include "platform/window/EventPump.h"
#include "platform/editor/RichEdit.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <algorithm>
#include <limits>
#include <utility>

namespace platform {

namespace {

using Sci = QsciScintillaBase;

int saturated(qint64 value) {
    return int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}

}  // namespace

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
        const int x = int(e->sci(Sci::SCI_POINTXFROMPOSITION, 0, byte));
        const int y = int(e->sci(Sci::SCI_POINTYFROMPOSITION, 0, byte));
        const int nextX = int(e->sci(Sci::SCI_POINTXFROMPOSITION, 0, next));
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
        // Refused as in the locked document while a wait paints: a save
        // may be writing the text.
        if (!editor()->isEnabled() || events::waiting())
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
            const qint64 from = e->sci(Sci::SCI_WORDSTARTPOSITION, byte, 1);
            const qint64 to = e->sci(Sci::SCI_WORDENDPOSITION, byte, 1);
            if (from == to)
                return unitAt(offset, QAccessible::CharBoundary);
            return {e->codeFromByte(from), e->codeFromByte(to)};
        }
        case QAccessible::SentenceBoundary:
        case QAccessible::ParagraphBoundary:
        case QAccessible::LineBoundary:
        default: {
            const qint64 line = e->sci(Sci::SCI_LINEFROMPOSITION, e->byteFromCode(code, RichEdit::Round::Down));
            return {e->codeFromByte(e->sci(Sci::SCI_POSITIONFROMLINE, line)),
                    e->codeFromByte(e->sci(Sci::SCI_POSITIONFROMLINE, line + 1))};
        }
        }
    }
};

QAccessibleInterface* richEditAccessibleFactory(const QString& className, QObject* object) {
    if (object && object->isWidgetType()
        && className == QLatin1String(RichEdit::staticMetaObject.className()))
        return new RichEditAccessible(static_cast<RichEdit*>(object));
    return nullptr;
}

}  // namespace platform
