#include "commands/PrintLayout.h"

namespace printing {

QString FileNameOfPath(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

PrintName PrintNameFor(short DocumentIsNew, short DocumentFromFile, const QString& SaveAsPath,
                       const QString& editorFile) {
    const auto framed = [](const QString& name) {
        return PrintName{name, QStringLiteral("-- ") + name + QStringLiteral(" --")};
    };
    if (DocumentIsNew == 1 && SaveAsPath.isEmpty())
        return {QStringLiteral("Unbenanntes Dokument"), {}};
    if (DocumentIsNew == 1)
        return framed(FileNameOfPath(SaveAsPath));
    if (DocumentFromFile == 1 && SaveAsPath.isEmpty())
        return framed(FileNameOfPath(editorFile));
    if (DocumentFromFile == 1)
        return framed(FileNameOfPath(SaveAsPath));
    return {};
}

QString NoticeCaption(const QString& printName, const QString& deviceName) {
    const QChar CR(13);
    return QStringLiteral("Drucke") + CR + printName + CR + QStringLiteral("auf") + CR + deviceName;
}

PageWalk::PageWalk(const Page& page, Sink& sink) : page_(page), sink_(sink), y_(page.top) {}

void PageWalk::setFont(double lineHeight, Advance advance) {
    lineHeight_ = lineHeight;
    advance_ = std::move(advance);
    widths_.assign(0x10000, -1.0);
}

void PageWalk::print(QStringView item) {
    qsizetype start = 0;
    for (qsizetype i = 0; i < item.size(); ++i) {
        const QChar c = item[i];
        if (c != u'\r' && c != u'\n')
            continue;
        printLine(item.mid(start, i - start));
        if (c == u'\r' && i + 1 < item.size() && item[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    printLine(item.mid(start));
}

double PageWalk::advanceOf(QStringView character) {
    if (character.size() != 1)
        return advance_(character);
    const char16_t code = character[0].unicode();
    if (widths_[code] < 0)
        widths_[code] = advance_(character);
    return widths_[code];
}

void PageWalk::printLine(QStringView line) {
    const double width = page_.right - page_.left;
    qsizetype from = 0;
    do {
        double used = 0;
        qsizetype end = from;
        qsizetype lastBlank = -1;
        // Blanks that indent the row are no place to break it.
        bool wordSeen = false;
        while (end < line.size()) {
            const qsizetype length = line[end].isHighSurrogate() && end + 1 < line.size() ? 2 : 1;
            const double w = advanceOf(line.mid(end, length));
            // The first character of a row always goes in, so a row never stays empty.
            if (end > from && used + w > width)
                break;
            if (line[end] != u' ')
                wordSeen = true;
            else if (wordSeen)
                lastBlank = end;
            used += w;
            end += length;
        }
        if (end == line.size()) {
            place(line.mid(from));
            return;
        }
        // A break at a blank drops that blank; a word without one breaks where the row is full.
        if (line[end] == u' ' && wordSeen) {
            place(line.mid(from, end - from));
            from = end + 1;
        } else if (lastBlank > from) {
            place(line.mid(from, lastBlank - from));
            from = lastBlank + 1;
        } else {
            place(line.mid(from, end - from));
            from = end;
        }
    } while (from < line.size());
}

void PageWalk::place(QStringView row) {
    if (y_ > page_.top && y_ + lineHeight_ > page_.bottom) {
        sink_.newPage();
        ++pages_;
        y_ = page_.top;
    }
    sink_.line(row, page_.left, y_);
    y_ += lineHeight_;
}

}  // namespace printing
