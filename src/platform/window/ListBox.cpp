#include "platform/window/ListBox.h"

#include "platform/system/Failure.h"

#include <QAbstractListModel>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

// A row's text is a shared prefix and its own rest: the rows of one folder
// share the folder, and a long list is not a string of its own per row.
class TextsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    QStringList prefixes{QString()};
    QStringList rests;
    std::vector<int> prefixOf;

    qsizetype size() const { return rests.size(); }
    QString text(qsizetype row) const {
        const QString& prefix = prefixes[prefixOf[size_t(row)]];
        return prefix.isEmpty() ? rests[row] : prefix + rests[row];
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && index.isValid() && index.row() < size())
            return text(index.row());
        return {};
    }
    void addAll(const QString& prefix, const QStringList& more, qsizetype count) {
        if (count <= 0)
            return;
        if (prefix != prefixes.back())
            prefixes << prefix;
        const int row = static_cast<int>(size());
        beginInsertRows({}, row, row + static_cast<int>(count) - 1);
        rests << (count == more.size() ? more : more.first(count));
        prefixOf.insert(prefixOf.end(), size_t(count), static_cast<int>(prefixes.size() - 1));
        endInsertRows();
    }
    void clear() {
        beginResetModel();
        prefixes = QStringList{QString()};
        rests.clear();
        prefixOf.clear();
        endResetModel();
    }
};

// Every row is as wide as the extent.
class ExtentDelegate : public QStyledItemDelegate {
public:
    ExtentDelegate(const int& extent, QObject* parent) : QStyledItemDelegate(parent), extent_(extent) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {extent_, QStyledItemDelegate::sizeHint(option, index).height()};
    }

private:
    const int& extent_;
};

}  // namespace

ListBox::ListBox(QWidget* parent) : QListView(parent), model_(new TextsModel(this)) {
    setModel(model_);
    setItemDelegate(new ExtentDelegate(extent_, this));
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

ListBox::~ListBox() = default;

void ListBox::AddItem(const QString& text) { AddItems({}, QStringList{text}); }

void ListBox::AddItems(const QStringList& texts) { AddItems({}, texts); }

void ListBox::AddItems(const QString& prefix, const QStringList& rests) {
    auto* model = static_cast<TextsModel*>(model_);
    const qsizetype room = MaxCount - model->size();
    model->addAll(prefix, rests, std::min(rests.size(), std::max<qsizetype>(0, room)));
    if (rests.size() > room)
        platform::raise(error::OutOfMemory);
}

void ListBox::Clear() { static_cast<TextsModel*>(model_)->clear(); }

int ListBox::ListCount() const { return static_cast<int>(static_cast<TextsModel*>(model_)->size()); }

QString ListBox::List(int index) const {
    const auto* model = static_cast<TextsModel*>(model_);
    if (index < 0 || index >= model->size())
        platform::raise(381, QStringLiteral("Ungültiger Index für Eigenschaftenfeld"));
    return model->text(index);
}

std::pair<const QString&, const QString&> ListBox::ListParts(int index) const {
    const auto* model = static_cast<TextsModel*>(model_);
    if (index < 0 || index >= model->size())
        platform::raise(381, QStringLiteral("Ungültiger Index für Eigenschaftenfeld"));
    return {model->prefixes[model->prefixOf[size_t(index)]], model->rests[index]};
}

int ListBox::ListIndex() const {
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() : -1;
}

void ListBox::setListIndex(int index) {
    if (index < -1 || index >= ListCount())
        platform::raise(error::InvalidPropertyValue);
    if (index < 0) {
        selectionModel()->clear();
        return;
    }
    const QModelIndex at = model_->index(index, 0);
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    scrollTo(at);
}

void ListBox::setHorizontalExtent(int pixels) {
    pixels = std::max(0, pixels);
    if (pixels == extent_)
        return;
    extent_ = pixels;
    // The rows' size is cached from the first row: lay them out afresh.
    doItemsLayout();
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QListView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        emit DblClick();
}

}  // namespace platform
