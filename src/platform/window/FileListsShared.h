#pragma once

// What the sources of the file lists share: the pattern matcher, the rows
// model of a list view and its helpers.

#include "platform/system/Failure.h"
#include "platform/files/FileLists.h"
#include "platform/window/Form.h"
#include "platform/files/NamePattern.h"
#include "platform/window/Twips.h"

#include <QAbstractListModel>
#include <QIcon>
#include <QListView>
#include <QString>
#include <QStringList>

#include <vector>

namespace platform::lists {

inline const QString BadIndexText = QStringLiteral("Ungültiger Index für Eigenschaftenfeld");

[[noreturn]] inline void fail(int number, const QString& reason) { throw Failure(number, reason); }

class RowsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setRows(QStringList texts, std::vector<QIcon> icons = {}) {
        beginResetModel();
        texts_ = std::move(texts);
        icons_ = std::move(icons);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(texts_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= texts_.size())
            return {};
        if (role == Qt::DisplayRole)
            return texts_[index.row()];
        if (role == Qt::DecorationRole && index.row() < static_cast<int>(icons_.size()))
            return icons_[static_cast<size_t>(index.row())];
        return {};
    }

private:
    QStringList texts_;
    std::vector<QIcon> icons_;
};

inline void setUpListView(QListView* view, QAbstractItemModel* model) {
    view->setModel(model);
    view->setUniformItemSizes(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

inline int currentRowOf(const QListView* view) {
    const QModelIndex index = view->currentIndex();
    return index.isValid() ? index.row() : -1;
}

inline void setCurrentRow(QListView* view, int row) {
    QItemSelectionModel* selection = view->selectionModel();
    if (row < 0) {
        selection->clear();
        return;
    }
    const QModelIndex index = view->model()->index(row, 0);
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    view->scrollTo(index);
}

inline double twipsOf(double pixels) { return pixels * twips::PerPixel; }

// The loading of the list's window: a list read during an earlier one reads
// afresh when next looked at, so that a window opened again shows what is
// there now. A list outside a window is never read afresh on that account.
inline int loadingOf(const QWidget* list) {
    const auto* form = qobject_cast<const Form*>(list->window());
    return form ? form->loads() : 0;
}

// The folder that holds a path ("/" for the root itself).
inline QString parentFolder(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// Reads a folder; one that is gone gives way to its nearest ancestor that is
// there (a stick pulled, a folder removed). `path` becomes the folder read.
inline folders::Listing readNearest(QString& path) {
    folders::Listing listing = folders::readWithin(path, folders::timeout());
    while (listing.error == error::PathNotFound && path != u"/") {
        path = parentFolder(path);
        listing = folders::readWithin(path, folders::timeout());
    }
    return listing;
}

}  // namespace platform::lists
