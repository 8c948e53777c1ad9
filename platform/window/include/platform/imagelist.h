#pragma once
// Image lists by 32-bit handle: every list holds images of one size, each with an optional key.
// The designer's image-list controls keep their pictures here and anything that draws icons (the
// graph view's nodes, a list view's rows, a tool bar's buttons) draws them from the same handle,
// so a picture changed in the control is the one every client shows. Indexes count from 0.
// User-interface thread only.
#include <cstdint>
#include <string>

class QImage;
class QPainter;

namespace platform {

using ImageListHandle = int32_t;  // 0 names no list

// A new empty list whose images are width x height pixels; 0 for a size below 1.
ImageListHandle imageListCreate(int32_t width, int32_t height);
// The handle is never given out again.
bool imageListDestroy(ImageListHandle list);
bool isImageList(ImageListHandle list);

// Appends a copy of the image, scaled to the list's size; keys compare without regard to letter
// case and a key already in the list is refused, as is a list that is no list. The new index, -1
// when refused. An empty key names nothing.
int32_t imageListAdd(ImageListHandle list, const QImage& image, const std::string& key = {});
bool imageListRemove(ImageListHandle list, int32_t index);
bool imageListClear(ImageListHandle list);
int32_t imageListCount(ImageListHandle list);
// Null for an index or a list that does not exist.
const QImage* imageListImage(ImageListHandle list, int32_t index);
std::string imageListKey(ImageListHandle list, int32_t index);
// -1 when no image has the key.
int32_t imageListIndexOfKey(ImageListHandle list, const std::string& key);
// False when the handle names no list.
bool imageListIconSize(ImageListHandle list, int32_t& width, int32_t& height);

// Draws image index with its top-left corner at (x, y), keeping its transparency; blended with
// the highlight colour by half for a selected item. False when there is no such image.
bool imageListDraw(ImageListHandle list, int32_t index, QPainter& painter, int32_t x, int32_t y,
                   bool selected = false);

}  // namespace platform
