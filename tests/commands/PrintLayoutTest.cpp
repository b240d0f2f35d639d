#include "commands/PrintLayout.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

using printing::PageWalk;

namespace {

struct NameCase {
    const char* what;
    short isNew;
    short fromFile;
    const char* saveAs;
    const char* editorFile;
    const char* name;
    const char* header;
};

QString u(const char* text) { return QString::fromUtf8(text); }

}  // namespace

TEST(PrintName, FirstRuleThatHoldsNamesTheDocument) {
    const NameCase cases[] = {
        {"new, never saved", 1, 0, "", "/home/a/alt.txt", "Unbenanntes Dokument", ""},
        {"new, saved under a path", 1, 0, "/home/a/Briefe/neu.txt", "", "neu.txt", "-- neu.txt --"},
        {"new wins over loaded", 1, 1, "", "/home/a/alt.txt", "Unbenanntes Dokument", ""},
        {"loaded, never saved as", 0, 1, "", "/home/a/alt.txt", "alt.txt", "-- alt.txt --"},
        {"loaded, then saved as", 0, 1, "/tmp/kopie.txt", "/home/a/alt.txt", "kopie.txt", "-- kopie.txt --"},
        {"bare save-as name", 0, 1, "nackt.txt", "/home/a/alt.txt", "nackt.txt", "-- nackt.txt --"},
        {"path ending in a slash", 0, 1, "/home/a/", "", "", "--  --"},
        {"neither flag", 0, 0, "/tmp/kopie.txt", "/home/a/alt.txt", "", ""},
        {"umlauts kept", 0, 1, "", "/home/ä/Grüße.txt", "Grüße.txt", "-- Grüße.txt --"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        const printing::PrintName n = printing::PrintNameFor(c.isNew, c.fromFile, u(c.saveAs), u(c.editorFile));
        EXPECT_EQ(n.name, u(c.name));
        EXPECT_EQ(n.header, u(c.header));
    }
}

TEST(PrintName, NoticeHasFourLinesEvenWithAnEmptyName) {
    EXPECT_EQ(printing::NoticeCaption(QStringLiteral("a.txt"), QStringLiteral("Laser")),
              QStringLiteral("Drucke") + CR + QStringLiteral("a.txt") + CR + QStringLiteral("auf") + CR
                  + QStringLiteral("Laser"));
    EXPECT_EQ(printing::NoticeCaption({}, {}).split(CR).size(), 4);
}

namespace {

// Each character one unit wide, ten units to a line, three lines to a page.
struct Recorder : PageWalk::Sink {
    struct Row {
        int page;
        QString text;
        double x, y;
    };
    std::vector<Row> rows;
    int page = 1;
    void newPage() override { ++page; }
    void line(QStringView text, double x, double y) override { rows.push_back({page, text.toString(), x, y}); }

    QStringList texts() const {
        QStringList out;
        for (const Row& r : rows)
            out << r.text;
        return out;
    }
};

struct Walk {
    Recorder sink;
    PageWalk walk{{2, 1, 12, 31}, sink};
    int measured = 0;
    Walk() {
        walk.setFont(10, [this](QStringView c) {
            ++measured;
            return c.size() == 2 ? 2.0 : 1.0;
        });
    }
};

}  // namespace

TEST(PageWalk, LineEndsOfEveryKindStartNewLines) {
    Walk w;
    w.walk.print(u"eins\r\nzwei\rdrei\nvier\r\n\r\nsechs");
    EXPECT_EQ(w.sink.texts(), (QStringList{"eins", "zwei", "drei", "vier", "", "sechs"}));
    EXPECT_EQ(w.sink.rows[0].x, 2);
    EXPECT_EQ(w.sink.rows[0].y, 1);
    EXPECT_EQ(w.sink.rows[1].y, 11);
}

TEST(PageWalk, WideLinesBreakAtTheLastBlankOrInsideALongWord) {
    struct Case {
        const char16_t* line;
        QStringList rows;
    };
    const Case cases[] = {
        {u"genau zehn", {"genau zehn"}},
        {u"alpha beta gamma", {"alpha beta", "gamma"}},
        {u"abcdefghijklmnopqrstuvwxy", {"abcdefghij", "klmnopqrst", "uvwxy"}},
        {u"ab abcdefghijkl", {"ab", "abcdefghij", "kl"}},
        {u"  eingerückt", {"  eingerüc", "kt"}},
        // A pair of surrogates (two units wide here) is never cut in two.
        {u"abcdefghi\U0001F600z", {QStringLiteral("abcdefghi"), QString::fromUtf16(u"\U0001F600z")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.line).toStdString());
        Walk w;
        w.walk.print(c.line);
        EXPECT_EQ(w.sink.texts(), c.rows);
    }
}

TEST(PageWalk, ALineThatWouldPassTheFootStartsANewPageAtTheTop) {
    Walk w;
    w.walk.print(u"1\n2\n3\n4\n5\n6\n7");
    ASSERT_EQ(w.sink.rows.size(), 7u);
    const int pages[] = {1, 1, 1, 2, 2, 2, 3};
    const double tops[] = {1, 11, 21, 1, 11, 21, 1};
    for (std::size_t k = 0; k < 7; ++k) {
        EXPECT_EQ(w.sink.rows[k].page, pages[k]) << k;
        EXPECT_EQ(w.sink.rows[k].y, tops[k]) << k;
    }
    EXPECT_EQ(w.walk.pages(), 3);
}

TEST(PageWalk, EachCharacterIsMeasuredOnceAndALongLineStaysLinear) {
    Walk w;
    QString line;
    for (int k = 0; k < 20000; ++k)
        line += QStringLiteral("wort ");
    w.walk.print(line);
    EXPECT_EQ(w.sink.rows.size(), 10000u);
    EXPECT_EQ(w.measured, 5) << "one measurement per distinct character";
}
