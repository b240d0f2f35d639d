#include "platform/window/ImageList.h"

#include "platform/system/Failure.h"

namespace platform {

ImageList::ImageList(int width, int height) : width_(width), height_(height) {
    if (width <= 0 || height <= 0)
        raise(error::InvalidPropertyValue);
}

void ImageList::add(const QPixmap& picture) {
    if (picture.width() != width_ || picture.height() != height_)
        raise(error::InvalidPropertyValue);
    pictures_.push_back(std::make_shared<const QPixmap>(picture));
}

PictureRef ImageList::ListImages(int index) const {
    if (index < 1 || index > Count())
        raise(error::IndexOutOfBounds, QStringLiteral("Index außerhalb des gültigen Bereichs"));
    return pictures_[static_cast<std::size_t>(index - 1)];
}

}  // namespace platform
