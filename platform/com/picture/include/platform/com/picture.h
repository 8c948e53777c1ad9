#pragma once
// The standard picture object: an image loaded from a file, its size in HIMETRIC, its type and a
// handle through which code in the same process draws it. The image lives as long as the object.
#include <string>

#include <QImage>

#include "platform/com/dispatch.h"

constexpr int16_t PICTYPE_NONE = 0;
constexpr int16_t PICTYPE_BITMAP = 1;
constexpr int16_t PICTYPE_ICON = 3;

constexpr DISPID DISPID_PICT_HANDLE = 0;
constexpr DISPID DISPID_PICT_TYPE = 3;
constexpr DISPID DISPID_PICT_WIDTH = 4;
constexpr DISPID DISPID_PICT_HEIGHT = 5;

// Errors of loading a picture: no such file, and a file that holds no picture.
constexpr HRESULT CTL_E_FILENOTFOUND = static_cast<HRESULT>(0x800A0035u);
constexpr HRESULT CTL_E_INVALIDPICTURE = static_cast<HRESULT>(0x800A01E1u);

inline constexpr IID IID_IPicture = {0x7BF80980, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

class IPicture : public IDispatch {
 public:
  // Never 0 for a picture that holds an image.
  virtual HRESULT get_Handle(int32_t* handle) = 0;
  virtual HRESULT get_Type(int16_t* type) = 0;
  virtual HRESULT get_Width(int32_t* himetric) = 0;
  virtual HRESULT get_Height(int32_t* himetric) = 0;
};

namespace platform {

// Loads the picture in the file (icons as PICTYPE_ICON, other images as bitmaps).
HRESULT loadPicture(const std::string& path, IPicture** picture);
// A picture of the image; an empty image gives a picture of type PICTYPE_NONE.
HRESULT createPicture(const QImage& image, int16_t type, IPicture** picture);
// The image behind a handle; a null image when the handle names no live picture.
QImage pictureImage(int32_t handle);
// Pixels (device-independent, 96 to the inch) as HIMETRIC and back, rounded.
int32_t pixelsToHimetric(int32_t pixels);
int32_t himetricToPixels(int32_t himetric);

}  // namespace platform
