#pragma once
// The animation control of the forms: opens a clip (a clip resource of a module, or a file of
// frames Qt can read, such as an animated GIF), plays it from a frame to a frame a number of
// times or without end, stops and closes it. It answers the control's open, play and stop
// messages. Frames count from 0.
#include <cstdint>
#include <string>
#include <vector>

#include <QImage>
#include <QWidget>

#include "platform/window.h"

class QTimer;

// wParam the module instance, lParam a clip resource number (below 0x10000) or a file name
// (platform::MessageText). Answers 1 when the clip opened.
constexpr uint32_t ACM_OPEN = platform::WM_USER + 100;
// wParam the repeat count (-1 without end), lParam the first frame low, the last high (-1 last).
constexpr uint32_t ACM_PLAY = platform::WM_USER + 101;
constexpr uint32_t ACM_STOP = platform::WM_USER + 102;

class Animation : public QWidget {
 public:
  explicit Animation(QWidget* parent = nullptr);
  ~Animation() override;

  platform::WindowHandle hWnd();

  // Plays at once when a clip opens.
  bool AutoPlay() const { return autoPlay_; }
  void setAutoPlay(bool on) { autoPlay_ = on; }

  // False, with no clip open, when the file holds no frames.
  bool Open(const std::string& fileName);
  bool OpenResource(int32_t instance, int32_t resource);
  // repeat -1 plays without end; to -1 is the last frame.
  void Play(int32_t repeat = -1, int32_t from = 0, int32_t to = -1);
  void Stop();
  void Close();

  int32_t FrameCount() const { return static_cast<int32_t>(frames_.size()); }
  int32_t CurrentFrame() const { return current_; }
  bool Playing() const;

  int32_t handleMessage(uint32_t message, uint32_t wParam, int32_t lParam, bool& handled);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool opened(std::vector<QImage> frames, int32_t framesPerSecond);
  void advance();
  std::vector<QImage> frames_;
  int32_t current_ = 0;
  int32_t from_ = 0;
  int32_t to_ = 0;
  int32_t repeatsLeft_ = 0;
  bool autoPlay_ = false;
  QTimer* timer_;
};
