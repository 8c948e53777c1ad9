/*
 * Plays a clip of images in a widget, driven by a timer and also by animation-control messages.
 * Open and OpenResource both end in opened, which replaces the frames; Play sets the range and the
 * repeats, and each timer tick runs advance, which picks the frame that paintEvent draws. Close
 * stops the timer together with dropping the frames, so no tick meets an empty clip.
 */
#include "forms/controls/Animation.h"

#include <QImageReader>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "forms/controls/ClassProcedure.h"
#include "platform/messagetext.h"
#include "resources/designerClips.h"

Animation::Animation(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
  QObject::connect(timer_, &QTimer::timeout, this, [this] { advance(); });
  controls::ClassProcedure<Animation>::Install(this);
}

Animation::~Animation() { controls::ClassProcedure<Animation>::Leave(platform::windowHandle(this)); }

platform::WindowHandle Animation::hWnd() { return platform::windowHandle(this); }

bool Animation::opened(std::vector<QImage> frames, int32_t framesPerSecond) {
  // The old clip goes first, so a failed open leaves the control empty.
  Close();
  if (frames.empty()) return false;
  frames_ = std::move(frames);
  // At least one frame per second is assumed, which also avoids a division by zero. A delay of 40
  // ms arrives as 25 and gives 40 ms again; one of 1500 ms arrives as 0 and gives 1000 ms.
  timer_->setInterval(1000 / std::max(framesPerSecond, 1));
  update();
  if (autoPlay_) Play();
  return true;
}

bool Animation::Open(const std::string& fileName) {
  QImageReader reader(QString::fromStdString(fileName));
  std::vector<QImage> frames;
  for (QImage image = reader.read(); !image.isNull(); image = reader.read()) {
    frames.push_back(image);
    // A format without animation has a single frame, so reading on is pointless.
    if (!reader.supportsAnimation()) break;
  }
  const int delay = reader.nextImageDelay() > 0 ? reader.nextImageDelay() : 100;
  return opened(std::move(frames), 1000 / delay);
}

bool Animation::OpenResource(int32_t instance, int32_t resource) {
  return opened(designerClips::Frames(instance, resource), designerClips::kFramesPerSecond);
}

void Animation::Play(int32_t repeat, int32_t from, int32_t to) {
  if (frames_.empty()) return;
  const int32_t last = FrameCount() - 1;
  from_ = std::clamp(from, 0, last);
  // A negative end means the last frame. Otherwise the end is kept from falling before the start.
  to_ = to < 0 ? last : std::clamp(to, from_, last);
  repeatsLeft_ = repeat;
  current_ = from_;
  update();
  // A repeat of 0 shows the start frame without starting the timer.
  if (repeat != 0) timer_->start();
}

void Animation::Stop() { timer_->stop(); }

void Animation::Close() {
  timer_->stop();
  frames_.clear();
  current_ = 0;
  update();
}

bool Animation::Playing() const { return timer_->isActive(); }

void Animation::advance() {
  if (current_ < to_) {
    ++current_;
  } else if (repeatsLeft_ < 0 || --repeatsLeft_ > 0) {
    current_ = from_;
  } else {
    timer_->stop();
  }
  update();
}

int32_t Animation::handleMessage(uint32_t message, uint32_t wParam, int32_t lParam, bool& handled) {
  switch (message) {
    case ACM_OPEN: {
      handled = true;
      if (const std::string* fileName = platform::messageTextOf(lParam)) return Open(*fileName) ? 1 : 0;
      // When lParam is not a known text it must be a resource number, 1 to 0xFFFF.
      if (lParam <= 0 || lParam >= 0x10000) return 0;
      return OpenResource(static_cast<int32_t>(wParam), lParam) ? 1 : 0;
    }
    case ACM_PLAY:
      handled = true;
      if (frames_.empty()) return 0;
      // The low word is the start and the high word the end, both signed, so 0xFFFF in the high
      // word is -1 and plays to the last frame.
      Play(static_cast<int32_t>(wParam), platform::loSigned(lParam), platform::hiSigned(lParam));
      return 1;
    case ACM_STOP: handled = true; Stop(); return 1;
    default: return 0;
  }
}

void Animation::paintEvent(QPaintEvent*) {
  if (frames_.empty()) return;
  QPainter painter(this);
  const QImage& image = frames_[static_cast<size_t>(current_)];
  // Centres the frame; one larger than the widget gets negative offsets and is cut on both sides.
  painter.drawImage((width() - image.width()) / 2, (height() - image.height()) / 2, image);
}
