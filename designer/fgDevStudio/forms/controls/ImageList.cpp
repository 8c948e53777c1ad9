/*
 * Holds no pictures itself: adding, finding and removing go to the window layer's list behind one
 * handle, with positions shifted by one because that list counts from 0. The handle stays 0 until
 * the first picture or the first hImageList call, and an unset size is settled at that moment. A
 * size change drops the handle, so the next use creates a new list.
 */
#include "forms/controls/ImageList.h"

#include <QImage>

std::string ListImage::Key() const { return platform::imageListKey(list_, index_ - 1); }

// Looked up by position at each call; where the layer gives no image the result is a null pixmap.
QPixmap ListImage::Picture() const {
  const QImage* image = platform::imageListImage(list_, index_ - 1);
  return image == nullptr ? QPixmap() : QPixmap::fromImage(*image);
}

ImageList::~ImageList() { reset(); }

void ImageList::reset() {
  if (handle_ != 0) platform::imageListDestroy(handle_);
  handle_ = 0;
}

void ImageList::setImageWidth(int32_t pixels) {
  // Setting the present size again passes even with pictures in the list, and keeps the handle.
  if (pixels == width_) return;
  if (images_.Count() > 0) throw std::logic_error("Property is read-only if image list contains images");
  reset();
  width_ = pixels;
}

void ImageList::setImageHeight(int32_t pixels) {
  if (pixels == height_) return;
  if (images_.Count() > 0) throw std::logic_error("Property is read-only if image list contains images");
  reset();
  height_ = pixels;
}

platform::ImageListHandle ImageList::hImageList() {
  if (handle_ != 0) return handle_;
  if (width_ <= 0) width_ = 16;
  if (height_ <= 0) height_ = 16;
  handle_ = platform::imageListCreate(width_, height_);
  return handle_;
}

int32_t ImageList::Images::Count() const { return platform::imageListCount(owner_.handle_); }

ListImage ImageList::Images::Add(const std::string& key, const QPixmap& picture) {
  if (picture.isNull()) throw std::invalid_argument("Invalid picture");
  // Must come before hImageList, which would fill an unset size with 16: a 32 x 24 first picture
  // with the width set to 20 makes a 20 x 24 list.
  if (owner_.handle_ == 0) {
    // A list made by its first picture takes that picture's size unless one was set.
    if (owner_.width_ <= 0) owner_.width_ = picture.width();
    if (owner_.height_ <= 0) owner_.height_ = picture.height();
  }
  const int32_t index = platform::imageListAdd(owner_.hImageList(), picture.toImage(), key);
  if (index < 0) throw std::invalid_argument("Key is not unique in collection");
  return ListImage(owner_.handle_, index + 1);
}

ListImage ImageList::Images::Item(int32_t index) const {
  if (index < 1 || index > Count()) throw std::invalid_argument("Index out of bounds");
  return ListImage(owner_.handle_, index);
}

ListImage ImageList::Images::Item(const std::string& key) const {
  const int32_t index = platform::imageListIndexOfKey(owner_.handle_, key);
  if (index < 0) throw std::invalid_argument("Element not found");
  return ListImage(owner_.handle_, index + 1);
}

void ImageList::Images::Remove(int32_t index) {
  if (!platform::imageListRemove(owner_.handle_, index - 1)) throw std::invalid_argument("Index out of bounds");
}

void ImageList::Images::Clear() {
  if (owner_.handle_ != 0) platform::imageListClear(owner_.handle_);
}
