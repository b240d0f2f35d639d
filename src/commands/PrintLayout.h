#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

namespace printing {

// The name the notice and the header give the document, and the header
// line itself ("-- name --", or empty).
struct PrintName {
    QString name;
    QString header;
};

// The first rule that holds wins: a new document is "Unbenanntes Dokument"
// until it is saved under a name; a loaded one takes its name from the last
// save-as, else from the file the editor loaded.
PrintName PrintNameFor(short DocumentIsNew, short DocumentFromFile, const QString& SaveAsPath,
                       const QString& editorFile);

// The text behind the path's last "/"; a path without one is its own name.
QString FileNameOfPath(const QString& path);

// The notice's four lines: "Drucke", the name, "auf", the printer.
QString NoticeCaption(const QString& printName, const QString& deviceName);

// Lays text out line under line down the pages, in the printer's units: each
// CR LF, lone CR or lone LF starts a new line, a line wider than the page
// breaks after its last blank that fits (or inside a word that fills a
// whole line), and a line that would run past the page's foot starts a new
// page. Every character is measured once, or twice where a break falls
// behind it, so a whole document costs time in proportion to its length.
class PageWalk {
public:
    struct Page {
        double left;    // where every line starts
        double top;     // where the first line of a page starts
        double right;   // lines do not pass it
        double bottom;  // lines do not pass it
    };
    // Placed lines and new pages go to the sink; the text handed over stays
    // valid only during the call.
    struct Sink {
        virtual ~Sink() = default;
        virtual void newPage() = 0;
        virtual void line(QStringView text, double x, double y) = 0;
    };
    // Width of one character (a surrogate pair counts as one).
    using Advance = std::function<double(QStringView character)>;

    PageWalk(const Page& page, Sink& sink);

    // The font of the items that follow: its line height and advances.
    void setFont(double lineHeight, Advance advance);

    // Prints one item and closes it with a line end.
    void print(QStringView item);

    int pages() const { return pages_; }

private:
    void printLine(QStringView line);
    void place(QStringView row);
    double advanceOf(QStringView character);

    Page page_;
    Sink& sink_;
    double lineHeight_ = 0;
    Advance advance_;
    // Widths of the characters of the basic plane, measured on first use
    // (negative: not yet measured).
    std::vector<double> widths_;
    double y_;
    int pages_ = 1;
};

}  // namespace printing
