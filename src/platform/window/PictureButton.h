#pragma once

#include "platform/window/ImageList.h"

#include <QColor>
#include <QWidget>

namespace platform {

// A borderless picture box used as a button. Its state is the picture it
// shows and nothing else: code asks `shows(list, k)` and assigns pictures.
// Mouse events reach the owner as Windows' events with its arguments:
// button 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl, 4 Alt; x and y in
// twips relative to the control.
class PictureButton : public QWidget {
    Q_OBJECT

public:
    explicit PictureButton(QWidget* parent = nullptr);

    PictureRef Picture() const { return picture_; }
    // Null shows the background only.
    void setPicture(PictureRef picture);

    // Whether the button shows picture `index` of `list` (the same object).
    // An index out of the list's range fails as the list does.
    bool shows(const ImageList& list, int index) const;

    // When on, the control takes the size of each picture it is given.
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool on);

    // Fills what the picture leaves uncovered; black unless set.
    QColor BackColor() const { return backColor_; }
    void setBackColor(const QColor& colour);

    QSize sizeHint() const override;

signals:
    void Click();
    void DblClick();
    void MouseDown(int button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void fitToPicture();

    PictureRef picture_;
    QColor backColor_ = Qt::black;
    bool autoSize_ = false;
    // The release that ends a double click gives MouseUp but no Click.
    bool releaseEndsDoubleClick_ = false;
};

}  // namespace platform
