// Size limits and size-moves of top-level windows.
#include "window_state.h"

#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace platform {

using namespace windowing;

namespace {

// Records handed to a procedure through lParam, by the token that stands for them.
std::vector<std::pair<int32_t, MinMaxInfo*>>& messageRecords() {
  static std::vector<std::pair<int32_t, MinMaxInfo*>> all;
  return all;
}
int32_t g_nextRecordToken = 0x4D490000;

constexpr int kQtSizeLimit = 16777215;  // QWIDGETSIZE_MAX
constexpr int32_t kTrackSizeLimit = 32767;

// A window the user moves and sizes: top-level, not a pop-up such as a menu or a tool tip.
bool isFramedWindow(const QWidget* widget) {
  if (!widget->isWindow()) return false;
  const Qt::WindowType type = widget->windowType();
  return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen;
}

}  // namespace

namespace windowing {

// Asks a top-level window for its size limits and applies what it answers.
void queryMinMaxInfo(WindowHandle window) {
  WindowState* state = stateOf(window);
  if (state == nullptr || state->widgetDying || !isFramedWindow(state->widget)) return;
  QWidget* widget = state->widget;
  MinMaxInfo info;
  const QScreen* screen = widget->screen();
  const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, kTrackSizeLimit, kTrackSizeLimit);
  info.maxSize = Point{available.width(), available.height()};
  info.maxPosition = Point{available.left(), available.top()};
  info.minTrackSize = Point{widget->minimumWidth(), widget->minimumHeight()};
  info.maxTrackSize = Point{std::min(widget->maximumWidth(), kTrackSizeLimit), std::min(widget->maximumHeight(), kTrackSizeLimit)};
  const MinMaxInfo asked = info;
  g_nextRecordToken = g_nextRecordToken == 0x7FFFFFFF ? 0x4D490000 : g_nextRecordToken + 1;
  const int32_t token = g_nextRecordToken;
  messageRecords().emplace_back(token, &info);
  sendMessage(window, WM_GETMINMAXINFO, 0, token);
  auto& records = messageRecords();
  records.erase(std::remove_if(records.begin(), records.end(), [&](const auto& r) { return r.first == token; }),
                records.end());
  if ((state = stateOf(window)) == nullptr || state->widgetDying) return;
  auto limit = [](int32_t value) { return value >= kTrackSizeLimit ? kQtSizeLimit : std::max(value, 0); };
  if (info.minTrackSize != asked.minTrackSize)
    widget->setMinimumSize(std::max(info.minTrackSize.x, 0), std::max(info.minTrackSize.y, 0));
  if (info.maxTrackSize != asked.maxTrackSize) widget->setMaximumSize(limit(info.maxTrackSize.x), limit(info.maxTrackSize.y));
}

// A move or resize of a shown top-level window starts a size-move, or prolongs the one under way.
void noteSizeMove(WindowHandle window) {
  WindowState* state = stateOf(window);
  if (state == nullptr || state->widgetDying || !isFramedWindow(state->widget) || !state->widget->isVisible()) return;
  if (state->sizeMoveQuiet == nullptr) {
    auto* quiet = new QTimer(state->widget);
    quiet->setSingleShot(true);
    quiet->setInterval(kSizeMoveQuietMilliseconds);
    QObject::connect(quiet, &QTimer::timeout, quiet, [window] {
      WindowState* ending = stateOf(window);
      if (ending == nullptr || !ending->sizeMoving) return;
      ending->sizeMoving = false;
      sendMessage(window, WM_EXITSIZEMOVE, 0, 0);
    });
    state->sizeMoveQuiet = quiet;
  }
  state->sizeMoveQuiet->start();
  if (state->sizeMoving) return;
  state->sizeMoving = true;
  queryMinMaxInfo(window);
  if ((state = stateOf(window)) != nullptr) sendMessage(window, WM_ENTERSIZEMOVE, 0, 0);
}

}  // namespace windowing

MinMaxInfo* minMaxInfoOf(int32_t lParam) {
  for (const auto& record : messageRecords()) {
    if (record.first == lParam) return record.second;
  }
  return nullptr;
}

}  // namespace platform
