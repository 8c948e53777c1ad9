// Window handles: the table of windows, their properties and their destruction.
#include "window_state.h"

#include <unistd.h>

#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <unordered_map>

namespace platform {

using namespace windowing;

namespace {

// Ends a window's entry in both tables. The widget map goes first because its key is read from the
// state, which the second erase frees. The widget pointer serves as a key here and is not
// dereferenced, so this works while the widget is being torn down.
void releaseState(WindowHandle window) {
  auto found = windows().find(window);
  if (found == windows().end()) return;
  if (g_capture == window) g_capture = 0;
  handlesByWidget().erase(found->second->widget);
  windows().erase(found);
}

// Runs while the widget is being torn down. widgetDying is set before WM_DESTROY goes out, so a
// handler asking windowWidget gets null instead of a half-destroyed widget. When destroyWindow
// started the deletion, destroySent is already true and no second message is sent.
void onWidgetDestroyed(WindowHandle window) {
  WindowState* state = stateOf(window);
  if (state == nullptr) return;
  state->widgetDying = true;
  scheduleActivationCheck();
  if (!state->destroySent) {
    state->destroySent = true;
    sendMessage(window, WM_DESTROY, 0, 0);
  }
  // Goes by handle, since the state pointer may no longer hold once the procedure has run.
  releaseState(window);
}

// Automatic handles run 0x10010, 0x10014, 0x10018 and so on, above the range assignWindowHandle
// accepts, so the two kinds do not collide.
constexpr WindowHandle kFirstAutomaticHandle = 0x10010;
WindowHandle g_nextHandle = kFirstAutomaticHandle;

// Numbers given out by assignWindowHandle. Entries stay after their window ends, so a fixed number
// is not assigned twice in one process.
std::unordered_map<WindowHandle, bool>& assignedHandles() {
  static std::unordered_map<WindowHandle, bool> all;
  return all;
}

// Both tables are filled before the filter and the signal are connected, because those find the
// state through the handle. The lambda captures the handle rather than the state, so it holds no
// pointer that could dangle.
WindowHandle adopt(QWidget* widget, WindowHandle window) {
  watchActivation();
  auto state = std::make_unique<WindowState>();
  state->handle = window;
  state->widget = widget;
  state->process = static_cast<int32_t>(getpid());
  handlesByWidget()[widget] = window;
  windows()[window] = std::move(state);
  widget->installEventFilter(windowEvents());
  QObject::connect(widget, &QObject::destroyed, windowEvents(), [window] { onWidgetDestroyed(window); });
  return window;
}

}  // namespace

namespace windowing {

std::unordered_map<WindowHandle, std::unique_ptr<WindowState>>& windows() {
  static std::unordered_map<WindowHandle, std::unique_ptr<WindowState>> all;
  return all;
}
std::unordered_map<const QWidget*, WindowHandle>& handlesByWidget() {
  static std::unordered_map<const QWidget*, WindowHandle> all;
  return all;
}

// The pointer survives growth of the table, as the states are held by unique_ptr, but not
// releaseState.
WindowState* stateOf(WindowHandle window) {
  auto found = windows().find(window);
  return found == windows().end() ? nullptr : found->second.get();
}

}  // namespace windowing

WindowHandle windowHandle(QWidget* widget) {
  if (widget == nullptr) return 0;
  auto found = handlesByWidget().find(widget);
  if (found != handlesByWidget().end()) return found->second;
  const WindowHandle window = g_nextHandle;
  g_nextHandle += 4;
  return adopt(widget, window);
}

// Accepts 1 to 0x1000F, and only for a widget that has no handle yet: a call to windowHandle
// beforehand makes this fail.
bool assignWindowHandle(QWidget* widget, WindowHandle wanted) {
  if (widget == nullptr || wanted <= 0 || wanted >= kFirstAutomaticHandle) return false;
  if (handlesByWidget().count(widget) != 0 || assignedHandles().count(wanted) != 0) return false;
  assignedHandles()[wanted] = true;
  adopt(widget, wanted);
  return true;
}

QWidget* windowWidget(WindowHandle window) {
  const WindowState* state = stateOf(window);
  return state == nullptr || state->widgetDying ? nullptr : state->widget;
}

bool isWindow(WindowHandle window) { return stateOf(window) != nullptr; }

int32_t windowProcessId(WindowHandle window) {
  const WindowState* state = stateOf(window);
  return state == nullptr ? 0 : state->process;
}

bool destroyWindow(WindowHandle window) {
  WindowState* state = stateOf(window);
  if (state == nullptr || state->destroySent) return false;
  state->destroySent = true;
  sendMessage(window, WM_DESTROY, 0, 0);
  // The procedure may have deleted the widget while handling WM_DESTROY, which frees the state, so
  // it is looked up again. If it is still there, the delete below leads to onWidgetDestroyed,
  // which releases it.
  if ((state = stateOf(window)) == nullptr) return true;
  delete state->widget;
  return true;
}

bool setWindowProperty(WindowHandle window, const std::string& name, int32_t value) {
  WindowState* state = stateOf(window);
  if (state == nullptr) return false;
  for (auto& property : state->properties) {
    if (property.first == name) {
      property.second = value;
      return true;
    }
  }
  state->properties.emplace_back(name, value);
  return true;
}

// A missing property and a stored 0 both give 0; hasWindowProperty tells them apart.
int32_t windowProperty(WindowHandle window, const std::string& name) {
  const WindowState* state = stateOf(window);
  if (state == nullptr) return 0;
  for (const auto& property : state->properties) {
    if (property.first == name) return property.second;
  }
  return 0;
}

bool hasWindowProperty(WindowHandle window, const std::string& name) {
  const WindowState* state = stateOf(window);
  if (state == nullptr) return false;
  return std::any_of(state->properties.begin(), state->properties.end(),
                     [&](const auto& property) { return property.first == name; });
}

int32_t removeWindowProperty(WindowHandle window, const std::string& name) {
  WindowState* state = stateOf(window);
  if (state == nullptr) return 0;
  for (auto it = state->properties.begin(); it != state->properties.end(); ++it) {
    if (it->first == name) {
      const int32_t value = it->second;
      state->properties.erase(it);
      return value;
    }
  }
  return 0;
}

// Returns a copy in order of first setting, so a caller may change properties while walking it.
std::vector<std::pair<std::string, int32_t>> windowProperties(WindowHandle window) {
  const WindowState* state = stateOf(window);
  return state == nullptr ? std::vector<std::pair<std::string, int32_t>>{} : state->properties;
}

}  // namespace platform
