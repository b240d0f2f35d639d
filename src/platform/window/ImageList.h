#pragma once

#include <QPixmap>
#include <QString>

#include <memory>
#include <vector>

namespace platform {

// A picture as a button shows it. Buttons and lists compare pictures by the
// object, never by their pixels.
using PictureRef = std::shared_ptr<const QPixmap>;

// The image list control: pictures of one size, numbered from 1. It hands out
// the same picture object for an index every time, so that a button's state
// can be read by comparing the picture it shows with the list's pictures.
class ImageList {
public:
    ImageList(int width, int height);

    // A picture of another size is refused with Failure 380.
    void add(const QPixmap& picture);

    int Count() const { return static_cast<int>(pictures_.size()); }
    int ImageWidth() const { return width_; }
    // The word painted into the pictures, for those who cannot see them
    // (a screen reader reads it as the button's name); empty for none.
    QString Caption() const { return caption_; }
    void setCaption(const QString& caption) { caption_ = caption; }
    int ImageHeight() const { return height_; }

    // Picture `index` (from 1); out of range fails with 35600, as the list
    // control does.
    PictureRef ListImages(int index) const;

private:
    int width_;
    int height_;
    QString caption_;
    std::vector<PictureRef> pictures_;
};

namespace error {
inline constexpr int IndexOutOfBounds = 35600;
}

}  // namespace platform
