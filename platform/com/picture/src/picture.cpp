/*
 * Keeps each non-null image in a process-wide table keyed by an integer handle, so that code
 * holding just the number can fetch the image to draw it. Loading checks the file, decodes it and
 * passes the result to creation; the new object enters its image in the table, and its destructor
 * takes it out. Sizes are stored in pixels and converted to HIMETRIC when asked for.
 */
#include "platform/com/picture.h"

#include <QImageReader>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "platform/com/dispatchtable.h"

namespace platform {

namespace {

// Guards both the table and g_nextHandle; hold it for any use of either.
std::mutex g_imagesLock;
std::unordered_map<int32_t, QImage>& images() {
  static std::unordered_map<int32_t, QImage> all;
  return all;
}
int32_t g_nextHandle = 0x50490000;

const DispMember kPictureMembers[] = {
    {"Handle", DISPID_PICT_HANDLE, DISPATCH_PROPERTYGET, {}, VT_I4, false, "", dispThunk<&IPicture::get_Handle>},
    {"Type", DISPID_PICT_TYPE, DISPATCH_PROPERTYGET, {}, VT_I2, false, "", dispThunk<&IPicture::get_Type>},
    {"Width", DISPID_PICT_WIDTH, DISPATCH_PROPERTYGET, {}, VT_I4, false, "", dispThunk<&IPicture::get_Width>},
    {"Height", DISPID_PICT_HEIGHT, DISPATCH_PROPERTYGET, {}, VT_I4, false, "", dispThunk<&IPicture::get_Height>},
};
const DispInterface kPictureTable = {"Picture", &IID_IPicture, "", kPictureMembers};

class Picture final : public StandaloneDispatch<IPicture, IID_IPicture> {
 public:
  Picture(const QImage& image, int16_t type) : StandaloneDispatch(kPictureTable), type_(image.isNull() ? PICTYPE_NONE : type) {
    width_ = image.width();
    height_ = image.height();
    if (image.isNull()) return;
    const std::lock_guard<std::mutex> hold(g_imagesLock);
    // Steps past handles still in use. The first one given is 0x50490001, and the wrap at
    // 0x7FFFFFFF avoids signed overflow and keeps 0 free to mean no image.
    do {
      g_nextHandle = g_nextHandle == 0x7FFFFFFF ? 0x50490000 : g_nextHandle + 1;
    } while (images().count(g_nextHandle) != 0);
    handle_ = g_nextHandle;
    images()[handle_] = image;
  }
  ~Picture() {
    if (handle_ == 0) return;
    const std::lock_guard<std::mutex> hold(g_imagesLock);
    images().erase(handle_);
  }
  HRESULT get_Handle(int32_t* handle) override { return answer(handle, handle_); }
  HRESULT get_Type(int16_t* type) override { return answer(type, type_); }
  HRESULT get_Width(int32_t* himetric) override { return answer(himetric, pixelsToHimetric(width_)); }
  HRESULT get_Height(int32_t* himetric) override { return answer(himetric, pixelsToHimetric(height_)); }

 private:
  template <class T>
  static HRESULT answer(T* out, T value) {
    if (out == nullptr) return E_POINTER;
    *out = value;
    return S_OK;
  }
  int16_t type_;
  int32_t handle_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

}  // namespace

HRESULT createPicture(const QImage& image, int16_t type, IPicture** picture) {
  if (picture == nullptr) return E_POINTER;
  *picture = new Picture(image, type);
  return S_OK;
}

HRESULT loadPicture(const std::string& path, IPicture** picture) {
  if (picture == nullptr) return E_POINTER;
  *picture = nullptr;
  std::error_code error;
  // The error_code overload keeps a failed status query from throwing; such a failure, like a
  // folder, counts as file not found.
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) return CTL_E_FILENOTFOUND;
  QImageReader reader(QString::fromStdString(path));
  const bool icon = reader.format() == "ico" || reader.format() == "cur";
  QImage image = reader.read();
  if (image.isNull()) return CTL_E_INVALIDPICTURE;
  return createPicture(image, icon ? PICTYPE_ICON : PICTYPE_BITMAP, picture);
}

// Returns a QImage of its own, sharing pixels by reference count, so it stays valid if the picture
// is destroyed after the lock is released.
QImage pictureImage(int32_t handle) {
  const std::lock_guard<std::mutex> hold(g_imagesLock);
  auto found = images().find(handle);
  return found == images().end() ? QImage() : found->second;
}

// 10 pixels are 264.58, rounded to 265; back again, 265 gives 10.02 and so 10.
int32_t pixelsToHimetric(int32_t pixels) { return static_cast<int32_t>(std::lround(pixels * 2540.0 / 96.0)); }
int32_t himetricToPixels(int32_t himetric) { return static_cast<int32_t>(std::lround(himetric * 96.0 / 2540.0)); }

}  // namespace platform
