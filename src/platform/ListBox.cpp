#include "platform/ListBox.h"

#include "platform/Failure.h"

#include <QAbstractListModel>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace platform {

namespace {

class TextsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    QStringList texts;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(texts.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && index.isValid() && index.row() < texts.size())
            return texts[index.row()];
        return {};
    }
    void add(const QString& text) {
        const int row = static_cast<int>(texts.size());
        beginInsertRows({}, row, row);
        texts << text;
        endInsertRows();
    }
    void addAll(const QStringList& more) {
        if (more.isEmpty())
            return;
        const int row = static_cast<int>(texts.size());
        beginInsertRows({}, row, row + static_cast<int>(more.size()) - 1);
        texts << more;
        endInsertRows();
    }
    void clear() {
        beginResetModel();
        texts.clear();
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

void ListBox::AddItem(const QString& text) {
    auto* model = static_cast<TextsModel*>(model_);
    if (model->texts.size() >= MaxCount)
        platform::raise(error::OutOfMemory);
    model->add(text);
}

void ListBox::AddItems(const QStringList& texts) {
    auto* model = static_cast<TextsModel*>(model_);
    const qsizetype room = MaxCount - model->texts.size();
    model->addAll(texts.size() <= room ? texts : texts.first(std::max<qsizetype>(0, room)));
    if (texts.size() > room)
        platform::raise(error::OutOfMemory);
}

void ListBox::Clear() { static_cast<TextsModel*>(model_)->clear(); }

int ListBox::ListCount() const { return static_cast<int>(static_cast<TextsModel*>(model_)->texts.size()); }

QString ListBox::List(int index) const {
    const QStringList& texts = static_cast<TextsModel*>(model_)->texts;
    if (index < 0 || index >= texts.size())
        platform::raise(381, QStringLiteral("Ungültiger Index für Eigenschaftenfeld"));
    return texts[index];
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
