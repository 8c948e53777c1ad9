#pragma once
// The picture box of the designer's forms: a borderless window with a handle, a back colour, a
// picture at its top left, and optionally a persistent image that drawing goes to and that the
// window shows. Without the persistent image the box shows its back colour and picture only.
// Its automation form, IPictureBox, travels in a VARIANT as a dispatch object, so a member can
// tell a picture box from any other object by asking for that interface. User-interface thread
// only.
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/com/dispatch.h"

inline constexpr IID IID_IPictureBox = {0x607CC0B3, 0xB20B, 0x465D, {0x8B, 0x60, 0x5C, 0x34, 0xC9, 0x94, 0x5D, 0x56}};

// Colours are automation colours (system colours allowed). Width and Height are the outer size
// in twips; ScaleWidth and ScaleHeight the inner size in the scale mode's unit. Every call of a
// box whose window is gone fails with RPC_E_DISCONNECTED.
class IPictureBox : public IDispatch {
 public:
  virtual HRESULT get_hWnd(int32_t* handle) = 0;
  virtual HRESULT get_ScaleMode(int16_t* mode) = 0;
  // Only twips and pixels; E_INVALIDARG for another mode.
  virtual HRESULT put_ScaleMode(int16_t mode) = 0;
  virtual HRESULT get_Width(float* twips) = 0;
  virtual HRESULT put_Width(float twips) = 0;
  virtual HRESULT get_Height(float* twips) = 0;
  virtual HRESULT put_Height(float twips) = 0;
  virtual HRESULT get_ScaleWidth(float* width) = 0;
  virtual HRESULT get_ScaleHeight(float* height) = 0;
  virtual HRESULT get_BackColor(int32_t* color) = 0;
  virtual HRESULT put_BackColor(int32_t color) = 0;
  virtual HRESULT get_ForeColor(int32_t* color) = 0;
  virtual HRESULT put_ForeColor(int32_t color) = 0;
  virtual HRESULT get_FillStyle(int16_t* style) = 0;
  // Only solid and transparent; E_INVALIDARG for another style.
  virtual HRESULT put_FillStyle(int16_t style) = 0;
  virtual HRESULT get_FillColor(int32_t* color) = 0;
  virtual HRESULT put_FillColor(int32_t color) = 0;
  // On: drawing goes to an image the box keeps and shows.
  virtual HRESULT get_PersistentImage(VARIANT_BOOL* on) = 0;
  virtual HRESULT put_PersistentImage(VARIANT_BOOL on) = 0;
  // Clears the drawing to the back colour and the picture.
  virtual HRESULT Cls() = 0;
};

namespace platform {

// Scale modes: the unit of the box's inner co-ordinates.
constexpr int16_t kScaleTwips = 1;
constexpr int16_t kScalePixels = 3;
// Fill styles of the shapes drawn into the box.
constexpr int16_t kFillSolid = 0;
constexpr int16_t kFillTransparent = 1;

class PictureBox : public QWidget {
 public:
  explicit PictureBox(QWidget* parent = nullptr);
  ~PictureBox() override;

  int16_t scaleMode() const { return scaleMode_; }
  bool setScaleMode(int16_t mode);
  // Outer size in twips, rounded to whole pixels.
  void setSizeTwips(double width, double height);
  double widthTwips() const;
  double heightTwips() const;
  // Inner size in the scale mode's unit.
  double scaleWidth() const;
  double scaleHeight() const;
  // A scale-mode distance as pixels (rounded).
  int32_t toPixelsX(double distance) const;
  int32_t toPixelsY(double distance) const;

  uint32_t backColor() const { return backColor_; }
  // A new back colour clears the drawing.
  void setBackColor(uint32_t color);
  uint32_t foreColor() const { return foreColor_; }
  void setForeColor(uint32_t color) { foreColor_ = color; }
  int16_t fillStyle() const { return fillStyle_; }
  bool setFillStyle(int16_t style);
  uint32_t fillColor() const { return fillColor_; }
  void setFillColor(uint32_t color) { fillColor_ = color; }

  // Drawn at the top left under the drawing; with autoSize the box takes the picture's size.
  void setPicture(const QImage& picture);
  const QImage& picture() const { return picture_; }
  void setAutoSize(bool on);

  bool persistentImage() const { return persistent_; }
  // Turning it on starts from a cleared image; turning it off drops the drawing.
  void setPersistentImage(bool on);
  // The back colour and the picture, nothing drawn.
  void clear();
  // What the box shows now, at its pixel size.
  QImage image();

  // Drawing into the persistent image: a painter set up with the box's font, its fore colour as
  // pen and its fill as brush. The box shows the drawing when the device context ends. Without
  // the persistent image there is nothing to draw on and painter() is null.
  class DeviceContext {
   public:
    explicit DeviceContext(PictureBox& box);
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;
    QPainter* painter() { return painter_ ? painter_.get() : nullptr; }

   private:
    PictureBox& box_;
    std::unique_ptr<QPainter> painter_;
  };

  // Called when the box is clicked with the left button.
  std::function<void()> clicked;

  // The box's automation object (a new reference); it answers for the box while the box lives.
  IPictureBox* object();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void paintBackground(QPainter& painter, const QRect& area) const;
  // The persistent image at the box's size.
  void fitDrawing();
  int16_t scaleMode_ = kScaleTwips;
  uint32_t backColor_ = 0x8000000F;
  uint32_t foreColor_ = 0x80000012;
  int16_t fillStyle_ = kFillTransparent;
  uint32_t fillColor_ = 0;
  QImage picture_;
  bool autoSize_ = false;
  bool persistent_ = false;
  QImage drawing_;
  IPictureBox* object_ = nullptr;
};

// The picture box behind an object: null when the object is no picture box (it lacks
// IPictureBox) or its box is gone.
PictureBox* pictureBoxOf(IUnknown* object);

}  // namespace platform
