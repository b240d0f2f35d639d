#include "platform/window/ListBox.h"

#include "support/FailureNumber.h"

#include <gtest/gtest.h>

#include <functional>

using platform::ListBox;

namespace {

QStringList texts(const ListBox& list) {
    QStringList all;
    for (int i = 0; i < list.ListCount(); ++i)
        all << list.List(i);
    return all;
}

}  // namespace

TEST(ListBoxTexts, EntriesAddedWithAPrefixReadAsWholeTextsEverywhere) {
    ListBox list;
    list.AddItem(QStringLiteral("eins"));
    list.AddItems(QStringLiteral("/a/"), {QStringLiteral("x.txt"), QStringLiteral("y.txt")});
    list.AddItems({QStringLiteral("/b/z")});
    list.AddItems(QStringLiteral("/"), {QStringLiteral("r")});
    list.AddItems(QStringLiteral("/a/"), {QStringLiteral("w")});
    const QStringList expected{"eins", "/a/x.txt", "/a/y.txt", "/b/z", "/r", "/a/w"};
    EXPECT_EQ(texts(list), expected);
    for (int row = 0; row < expected.size(); ++row)
        EXPECT_EQ(list.model()->index(row, 0).data().toString(), expected[row]) << row;
    EXPECT_EQ(list.ListParts(2).first, QStringLiteral("/a/"));
    EXPECT_EQ(list.ListParts(2).second, QStringLiteral("y.txt"));
    EXPECT_EQ(list.ListParts(3).first, QString());
    EXPECT_EQ(failureNumber([&] { list.ListParts(6); }), 381);

    list.Clear();
    EXPECT_EQ(list.ListCount(), 0);
    list.AddItems(QStringLiteral("/c/"), {QStringLiteral("n")});
    EXPECT_EQ(texts(list), QStringList{"/c/n"});
}

TEST(ListBoxTexts, AFullListTakesWhatFitsOfABatchAndFails) {
    ListBox list;
    QStringList names;
    for (int i = 0; i < ListBox::MaxCount - 1; ++i)
        names << QString::number(i);
    list.AddItems(QStringLiteral("/p/"), names);
    EXPECT_EQ(failureNumber([&] { list.AddItems(QStringLiteral("/q/"), {QStringLiteral("a"), QStringLiteral("b")}); }),
              7);
    EXPECT_EQ(list.ListCount(), ListBox::MaxCount);
    EXPECT_EQ(list.List(ListBox::MaxCount - 2), QStringLiteral("/p/32765"));
    EXPECT_EQ(list.List(ListBox::MaxCount - 1), QStringLiteral("/q/a"));
    EXPECT_EQ(failureNumber([&] { list.AddItem(QStringLiteral("c")); }), 7);
    EXPECT_EQ(list.ListCount(), ListBox::MaxCount);
}
