#pragma once
// The image-list control of the forms: pictures by position (from 1) or key, kept in the window
// layer's list behind hImageList, so a tool bar, a list view or the graph view given that handle
// draws these very pictures. The pictures' size is the one set before the first picture, or else
// the first picture's own (16 x 16 when the handle is asked for first).
#include <cstdint>
#include <stdexcept>
#include <string>

#include <QPixmap>

#include "platform/imagelist.h"

class ImageList;

// One picture of the list, as the list holds it now.
class ListImage {
 public:
  int32_t Index() const { return index_; }
  std::string Key() const;
  QPixmap Picture() const;

 private:
  friend class ImageList;
  ListImage(platform::ImageListHandle list, int32_t index) : list_(list), index_(index) {}
  platform::ImageListHandle list_;
  int32_t index_;
};

class ImageList {
 public:
  ImageList() = default;
  ~ImageList();
  ImageList(const ImageList&) = delete;
  ImageList& operator=(const ImageList&) = delete;

  // In pixels; fixed while the list holds pictures (std::logic_error). Changing the size of an
  // empty list gives it a new handle.
  int32_t ImageWidth() const { return width_; }
  int32_t ImageHeight() const { return height_; }
  void setImageWidth(int32_t pixels);
  void setImageHeight(int32_t pixels);

  // The handle of the window layer's list; made on first use, kept while the list lives.
  platform::ImageListHandle hImageList();

  // The list's pictures. Positions count from 1; keys compare without regard to letter case. A
  // position or key the list does not have, a key already taken and a null picture throw
  // std::invalid_argument.
  class Images {
   public:
    int32_t Count() const;
    // Appends the picture under the key (empty: none).
    ListImage Add(const std::string& key, const QPixmap& picture);
    ListImage Add(const QPixmap& picture) { return Add(std::string(), picture); }
    ListImage Item(int32_t index) const;
    ListImage Item(const std::string& key) const;
    ListImage operator()(int32_t index) const { return Item(index); }
    ListImage operator()(const std::string& key) const { return Item(key); }
    void Remove(int32_t index);
    void Clear();

   private:
    friend class ImageList;
    explicit Images(ImageList& owner) : owner_(owner) {}
    ImageList& owner_;
  };
  Images& ListImages() { return images_; }
  const Images& ListImages() const { return images_; }

 private:
  void reset();
  int32_t width_ = 0;
  int32_t height_ = 0;
  platform::ImageListHandle handle_ = 0;
  Images images_{*this};
};
