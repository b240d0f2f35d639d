#pragma once

#include <QListView>
#include <QString>
#include <QStringList>

#include <utility>

class QAbstractItemModel;

namespace platform {

// A list box of texts in the order added. It holds at most 32,767 entries,
// as its counts are 16-bit; adding to a full list fails with 7. Rows are as
// wide as the horizontal extent (pixels), so the list scrolls sideways only
// over that width, whatever the texts' own widths.
class ListBox : public QListView {
    Q_OBJECT
public:
    static constexpr int MaxCount = 32767;

    explicit ListBox(QWidget* parent = nullptr);
    ~ListBox() override;

    void AddItem(const QString& text);
    // Adds the texts in one step, as many as fit; fails with 7 when some
    // did not.
    void AddItems(const QStringList& texts);
    // The same for texts that all begin with `prefix`, given without it.
    void AddItems(const QString& prefix, const QStringList& rests);
    void Clear();
    int ListCount() const;
    QString List(int index) const;
    // An entry as the prefix it was added with and the rest of its text.
    std::pair<const QString&, const QString&> ListParts(int index) const;
    // -1 when no row is highlighted.
    int ListIndex() const;
    void setListIndex(int index);

    int HorizontalExtent() const { return extent_; }
    void setHorizontalExtent(int pixels);

signals:
    void DblClick();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QAbstractItemModel* model_;
    int extent_ = 0;
};

}  // namespace platform
