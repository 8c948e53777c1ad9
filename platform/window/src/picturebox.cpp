/*
 * Implements a picture box widget that can keep what is drawn on it, together with the automation
 * object through which scripts reach it. The visible result is built in layers: back color, then
 * picture, then, in persistent mode, the stored drawing. Drawing goes through a DeviceContext,
 * which paints into the stored image and asks for a repaint when it is destroyed. Size changes
 * refit that image before it is shown, handed out or drawn on. The automation object refers to the
 * widget weakly, so it may outlive the widget and then reports a disconnected error.
 */
#include "platform/picturebox.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <cmath>

#include "platform/com/dispatchtable.h"
#include "platform/window.h"

namespace platform {

namespace {

// The low byte of the translated color is red: 0xFF8040 gives red 0x40, green 0x80 and blue 0xFF.
// A negative translation result falls back to black.
QColor qColorOf(uint32_t automationColor) {
  const int32_t rgb = translateColor(automationColor);
  if (rgb < 0) return QColor(0, 0, 0);
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// ---- the automation form

constexpr uint16_t GET = DISPATCH_PROPERTYGET;
constexpr uint16_t PUT = DISPATCH_PROPERTYPUT;
const DispParam kShort[] = {{"value", VT_I2, PARAMFLAG_FIN, nullptr}};
const DispParam kSingle[] = {{"value", VT_R4, PARAMFLAG_FIN, nullptr}};
const DispParam kLong[] = {{"value", VT_I4, PARAMFLAG_FIN, nullptr}};
const DispParam kBool[] = {{"value", VT_BOOL, PARAMFLAG_FIN, nullptr}};
#define FG_M(method) dispThunk<&IPictureBox::method>
// The getter and setter of a property share a name and a dispatch number and differ in their GET
// or PUT flag. Entries with GET alone, such as ScaleWidth, are read-only. A new property needs its
// rows here as well as its methods in the class below.
const DispMember kMembers[] = {
    {"hWnd", 1, GET, {}, VT_I4, false, "", FG_M(get_hWnd)},
    {"ScaleMode", 2, GET, {}, VT_I2, false, "", FG_M(get_ScaleMode)},
    {"ScaleMode", 2, PUT, kShort, VT_EMPTY, false, "", FG_M(put_ScaleMode)},
    {"Width", 3, GET, {}, VT_R4, false, "", FG_M(get_Width)},
    {"Width", 3, PUT, kSingle, VT_EMPTY, false, "", FG_M(put_Width)},
    {"Height", 4, GET, {}, VT_R4, false, "", FG_M(get_Height)},
    {"Height", 4, PUT, kSingle, VT_EMPTY, false, "", FG_M(put_Height)},
    {"ScaleWidth", 5, GET, {}, VT_R4, false, "", FG_M(get_ScaleWidth)},
    {"ScaleHeight", 6, GET, {}, VT_R4, false, "", FG_M(get_ScaleHeight)},
    {"BackColor", 7, GET, {}, VT_I4, false, "", FG_M(get_BackColor)},
    {"BackColor", 7, PUT, kLong, VT_EMPTY, false, "", FG_M(put_BackColor)},
    {"ForeColor", 8, GET, {}, VT_I4, false, "", FG_M(get_ForeColor)},
    {"ForeColor", 8, PUT, kLong, VT_EMPTY, false, "", FG_M(put_ForeColor)},
    {"FillStyle", 9, GET, {}, VT_I2, false, "", FG_M(get_FillStyle)},
    {"FillStyle", 9, PUT, kShort, VT_EMPTY, false, "", FG_M(put_FillStyle)},
    {"FillColor", 10, GET, {}, VT_I4, false, "", FG_M(get_FillColor)},
    {"FillColor", 10, PUT, kLong, VT_EMPTY, false, "", FG_M(put_FillColor)},
    {"PersistentImage", 11, GET, {}, VT_BOOL, false, "", FG_M(get_PersistentImage)},
    {"PersistentImage", 11, PUT, kBool, VT_EMPTY, false, "", FG_M(put_PersistentImage)},
    {"Cls", 12, DISPATCH_METHOD, {}, VT_EMPTY, false, "", FG_M(Cls)},
};
#undef FG_M
const DispInterface kTable = {"PictureBox", &IID_IPictureBox, "", kMembers};

// Each method forwards to the box through read or write, which hold the shared null and lifetime
// checks. The lambdas receive a live box and need no checks of their own.
class PictureBoxObject final : public StandaloneDispatch<IPictureBox, IID_IPictureBox> {
 public:
  explicit PictureBoxObject(PictureBox* box) : StandaloneDispatch(kTable), box_(box) {}

  HRESULT get_hWnd(int32_t* handle) override {
    return read(handle, [](PictureBox& box) { return windowHandle(&box); });
  }
  HRESULT get_ScaleMode(int16_t* mode) override {
    return read(mode, [](PictureBox& box) { return box.scaleMode(); });
  }
  HRESULT put_ScaleMode(int16_t mode) override {
    return write([&](PictureBox& box) { return box.setScaleMode(mode) ? S_OK : E_INVALIDARG; });
  }
  HRESULT get_Width(float* twips) override {
    return read(twips, [](PictureBox& box) { return static_cast<float>(box.widthTwips()); });
  }
  HRESULT put_Width(float twips) override {
    // The height goes through twips and back unchanged, since it is a whole number of pixels
    // before the conversion. The comma expression runs the setter and then yields S_OK.
    return write([&](PictureBox& box) { return (box.setSizeTwips(twips, box.heightTwips()), S_OK); });
  }
  HRESULT get_Height(float* twips) override {
    return read(twips, [](PictureBox& box) { return static_cast<float>(box.heightTwips()); });
  }
  HRESULT put_Height(float twips) override {
    return write([&](PictureBox& box) { return (box.setSizeTwips(box.widthTwips(), twips), S_OK); });
  }
  HRESULT get_ScaleWidth(float* width) override {
    return read(width, [](PictureBox& box) { return static_cast<float>(box.scaleWidth()); });
  }
  HRESULT get_ScaleHeight(float* height) override {
    return read(height, [](PictureBox& box) { return static_cast<float>(box.scaleHeight()); });
  }
  HRESULT get_BackColor(int32_t* color) override {
    return read(color, [](PictureBox& box) { return static_cast<int32_t>(box.backColor()); });
  }
  HRESULT put_BackColor(int32_t color) override {
    return write([&](PictureBox& box) { return (box.setBackColor(static_cast<uint32_t>(color)), S_OK); });
  }
  HRESULT get_ForeColor(int32_t* color) override {
    return read(color, [](PictureBox& box) { return static_cast<int32_t>(box.foreColor()); });
  }
  HRESULT put_ForeColor(int32_t color) override {
    return write([&](PictureBox& box) { return (box.setForeColor(static_cast<uint32_t>(color)), S_OK); });
  }
  HRESULT get_FillStyle(int16_t* style) override {
    return read(style, [](PictureBox& box) { return box.fillStyle(); });
  }
  HRESULT put_FillStyle(int16_t style) override {
    return write([&](PictureBox& box) { return box.setFillStyle(style) ? S_OK : E_INVALIDARG; });
  }
  HRESULT get_FillColor(int32_t* color) override {
    return read(color, [](PictureBox& box) { return static_cast<int32_t>(box.fillColor()); });
  }
  HRESULT put_FillColor(int32_t color) override {
    return write([&](PictureBox& box) { return (box.setFillColor(static_cast<uint32_t>(color)), S_OK); });
  }
  HRESULT get_PersistentImage(VARIANT_BOOL* on) override {
    // Automation represents true as -1, with all bits set, not as 1.
    return read(on, [](PictureBox& box) { return static_cast<VARIANT_BOOL>(box.persistentImage() ? -1 : 0); });
  }
  HRESULT put_PersistentImage(VARIANT_BOOL on) override {
    return write([&](PictureBox& box) { return (box.setPersistentImage(on != 0), S_OK); });
  }
  HRESULT Cls() override {
    return write([](PictureBox& box) { return (box.clear(), S_OK); });
  }

 private:
  template <class T, class Getter>
  HRESULT read(T* out, Getter getter) {
    // A null result pointer is reported before a missing box, and in both failures nothing is
    // written to the output.
    if (out == nullptr) return E_POINTER;
    if (box_.isNull()) return RPC_E_DISCONNECTED;
    *out = getter(*box_);
    return S_OK;
  }
  template <class Setter>
  HRESULT write(Setter setter) {
    if (box_.isNull()) return RPC_E_DISCONNECTED;
    return setter(*box_);
  }

  // Becomes null by itself when the widget is destroyed, which turns later calls into
  // RPC_E_DISCONNECTED.
  QPointer<PictureBox> box_;
};

}  // namespace

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
  // The box paints every pixel itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

PictureBox::~PictureBox() {
  // Gives up the box's own reference only; the object lives on while callers still hold theirs.
  if (object_ != nullptr) object_->Release();
}

bool PictureBox::setScaleMode(int16_t mode) {
  if (mode != kScaleTwips && mode != kScalePixels) return false;
  scaleMode_ = mode;
  return true;
}

// Rounds to the nearest whole pixel and turns negative sizes into 0. At 15 twips per pixel, 1510
// twips is 100.67 pixels and becomes 101, so reading the width back gives 1515.
void PictureBox::setSizeTwips(double width, double height) {
  const int w = std::max(0, static_cast<int>(std::lround(width / twipsPerPixelX())));
  const int h = std::max(0, static_cast<int>(std::lround(height / twipsPerPixelY())));
  resize(w, h);
}

double PictureBox::widthTwips() const { return static_cast<double>(width()) * twipsPerPixelX(); }
double PictureBox::heightTwips() const { return static_cast<double>(height()) * twipsPerPixelY(); }

double PictureBox::scaleWidth() const {
  return scaleMode_ == kScalePixels ? width() : widthTwips();
}

double PictureBox::scaleHeight() const {
  return scaleMode_ == kScalePixels ? height() : heightTwips();
}

// Converts a distance in the current scale mode to pixels: at 15 twips per pixel, 150 becomes 10
// in twips mode and stays 150 in pixel mode.
int32_t PictureBox::toPixelsX(double distance) const {
  return static_cast<int32_t>(std::lround(scaleMode_ == kScalePixels ? distance : distance / twipsPerPixelX()));
}

int32_t PictureBox::toPixelsY(double distance) const {
  return static_cast<int32_t>(std::lround(scaleMode_ == kScalePixels ? distance : distance / twipsPerPixelY()));
}

// Changing the back color also discards the stored drawing, because clear repaints the image from
// the background up.
void PictureBox::setBackColor(uint32_t color) {
  backColor_ = color;
  clear();
}

bool PictureBox::setFillStyle(int16_t style) {
  if (style != kFillSolid && style != kFillTransparent) return false;
  fillStyle_ = style;
  return true;
}

void PictureBox::setPicture(const QImage& picture) {
  picture_ = picture;
  // The resize comes before clear so that the fresh drawing is made at the picture's size.
  if (autoSize_ && !picture_.isNull()) resize(picture_.size());
  clear();
}

void PictureBox::setAutoSize(bool on) {
  autoSize_ = on;
  // Unlike setPicture this keeps the stored drawing. Turning auto-size off leaves the current size
  // as it is.
  if (autoSize_ && !picture_.isNull()) resize(picture_.size());
}

void PictureBox::setPersistentImage(bool on) {
  // Setting the mode it already has must return early, or it would wipe the drawing.
  if (on == persistent_) return;
  persistent_ = on;
  drawing_ = QImage();
  clear();
}

void PictureBox::paintBackground(QPainter& painter, const QRect& area) const {
  painter.fillRect(area, qColorOf(backColor_));
  if (!picture_.isNull()) painter.drawImage(0, 0, picture_);
}

void PictureBox::clear() {
  if (persistent_) {
    // At least one pixel each way, since an image with a zero side is null and cannot be painted
    // on.
    drawing_ = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    QPainter painter(&drawing_);
    paintBackground(painter, drawing_.rect());
  }
  update();
}

// Without persistence there is no stored drawing, so the result shows only the back color and
// picture.
QImage PictureBox::image() {
  fitDrawing();
  if (persistent_ && !drawing_.isNull()) return drawing_;
  QImage shown(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
  QPainter painter(&shown);
  paintBackground(painter, shown.rect());
  return shown;
}

void PictureBox::paintEvent(QPaintEvent* event) {
  fitDrawing();
  QPainter painter(this);
  paintBackground(painter, event->rect());
  // The drawing has the widget's coordinates, so the same rectangle serves as source and target.
  // It is opaque and covers the background wherever it reaches.
  if (persistent_ && !drawing_.isNull()) painter.drawImage(event->rect(), drawing_, event->rect());
}

void PictureBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitDrawing();
}

// Brings the stored drawing to the widget's size. Growing from 100 to 120 pixels wide keeps
// columns 0 to 99 and fills 100 to 119 with background; shrinking cuts off the rest for good. A
// widget with a zero side keeps the old drawing untouched.
void PictureBox::fitDrawing() {
  if (!persistent_ || drawing_.size() == size() || width() <= 0 || height() <= 0) return;
  // A resized image keeps the drawing; a new part shows the background.
  QImage fitted(width(), height(), QImage::Format_RGB32);
  QPainter painter(&fitted);
  paintBackground(painter, fitted.rect());
  if (!drawing_.isNull()) painter.drawImage(0, 0, drawing_);
  painter.end();
  drawing_ = fitted;
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  // Releasing outside the box cancels the click, and an unset callback is skipped.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && clicked) clicked();
}

// Creates the automation object on first use and keeps one reference for the box. The caller
// receives a further reference and must release it.
IPictureBox* PictureBox::object() {
  if (object_ == nullptr) object_ = new PictureBoxObject(this);
  object_->AddRef();
  return object_;
}

// Opens a painter on the stored drawing, or none at all when the box is not persistent. While the
// context lives the box must not be cleared or resized, because both replace the image under the
// painter. Font and colors are taken now; later changes to the box do not reach this painter.
PictureBox::DeviceContext::DeviceContext(PictureBox& box) : box_(box) {
  if (!box.persistent_) return;
  // A hidden box hears of its new size only when shown.
  box.fitDrawing();
  // fitDrawing makes no image for a box with a zero side; clear then supplies one of at least one
  // pixel.
  if (box.drawing_.isNull()) box.clear();
  painter_ = std::make_unique<QPainter>(&box.drawing_);
  painter_->setFont(box.font());
  painter_->setPen(qColorOf(box.foreColor_));
  if (box.fillStyle_ == kFillSolid) {
    painter_->setBrush(qColorOf(box.fillColor_));
  } else {
    painter_->setBrush(Qt::NoBrush);
  }
}

PictureBox::DeviceContext::~DeviceContext() {
  if (!painter_) return;
  painter_->end();
  box_.update();
}

// Finds the widget behind an automation object by way of its window handle. The result is null for
// a foreign object, a box already destroyed or a handle of another kind of widget. The returned
// pointer carries no reference.
PictureBox* pictureBoxOf(IUnknown* object) {
  if (object == nullptr) return nullptr;
  IPictureBox* box = nullptr;
  if (FAILED(object->QueryInterface(IID_IPictureBox, reinterpret_cast<void**>(&box))) || box == nullptr) return nullptr;
  int32_t handle = 0;
  const HRESULT hr = box->get_hWnd(&handle);
  box->Release();
  if (FAILED(hr)) return nullptr;
  return dynamic_cast<PictureBox*>(windowWidget(handle));
}

}  // namespace platform
