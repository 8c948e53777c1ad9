// The procedure chain, sent and posted messages, and the messages made from Qt events.
#include "window_state.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPaintEvent>
#include <QPalette>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <algorithm>

namespace platform {

using namespace windowing;

namespace {

// A procedure's value is its position here plus one, which leaves 0 free for "none" and makes the
// default procedure 1. Nothing may be removed or reordered, or values already handed out would
// name other procedures.
std::vector<WindowProcedure>& procedures() {
  static std::vector<WindowProcedure> all{defaultWindowProcedure};
  return all;
}

}  // namespace

namespace windowing {

Qt::KeyboardModifiers g_inputModifiers;
bool g_haveInputModifiers = false;

// Runs the window's procedure for a Qt event and returns whether Qt should handle the event too.
// The answer starts as no and turns to yes only if the procedure hands this message on to
// defaultWindowProcedure. For an unknown window it is yes.
bool dispatchFromQt(WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam,
                    Qt::KeyboardModifiers modifiers) {
  WindowState* state = stateOf(window);
  if (state == nullptr) return true;
  Translation translation{message, true, false};
  state->translating.push_back(&translation);
  // A handler can set off another Qt event that comes through here again, so the outer event's
  // modifiers are saved and put back afterwards.
  const bool hadModifiers = g_haveInputModifiers;
  const Qt::KeyboardModifiers savedModifiers = g_inputModifiers;
  g_inputModifiers = modifiers;
  g_haveInputModifiers = true;
  state->procedure(window, message, wParam, lParam);
  g_inputModifiers = savedModifiers;
  g_haveInputModifiers = hadModifiers;
  // The procedure may have destroyed the window, so the state is fetched anew. If it still exists,
  // the entry must be popped, because it points to a local variable of this call.
  if ((state = stateOf(window)) != nullptr) state->translating.pop_back();
  return translation.passToQt;
}

ThreadMessages* threadMessages() {
  // Each thread has its own receiver. The QPointer turns null when the receiver is deleted, so a
  // later call can create another.
  thread_local QPointer<ThreadMessages> messages;
  if (messages == nullptr && QCoreApplication::instance() != nullptr) {
    messages = new ThreadMessages();
    // On the application's thread the application owns the receiver; on another thread it is
    // deleted when that thread finishes.
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
      messages->setParent(QCoreApplication::instance());
    } else {
      QObject::connect(QThread::currentThread(), &QThread::finished, messages.data(), &QObject::deleteLater);
    }
  }
  return messages;
}

}  // namespace windowing

// A procedure seen for the first time is added to the table, so asking for a value also registers
// it: the first one after the default gets 2.
int32_t procedureValue(WindowProcedure procedure) {
  if (procedure == nullptr) return 0;
  auto& all = procedures();
  auto found = std::find(all.begin(), all.end(), procedure);
  if (found == all.end()) {
    all.push_back(procedure);
    found = all.end() - 1;
  }
  return static_cast<int32_t>(found - all.begin()) + 1;
}

WindowProcedure procedureFromValue(int32_t value) {
  const auto& all = procedures();
  if (value < 1 || static_cast<size_t>(value) > all.size()) return nullptr;
  return all[static_cast<size_t>(value - 1)];
}

int32_t setWindowProcedure(WindowHandle window, WindowProcedure procedure) {
  WindowState* state = stateOf(window);
  if (state == nullptr || procedure == nullptr) return 0;
  // The old procedure's value is returned so that the new one can pass messages on to it through
  // callWindowProcedure.
  const int32_t previous = procedureValue(state->procedure);
  state->procedure = procedure;
  return previous;
}

int32_t windowProcedureValue(WindowHandle window) {
  const WindowState* state = stateOf(window);
  return state == nullptr ? 0 : procedureValue(state->procedure);
}

int32_t callWindowProcedure(int32_t value, WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam) {
  WindowProcedure procedure = procedureFromValue(value);
  return procedure == nullptr ? 0 : procedure(window, message, wParam, lParam);
}

int32_t defaultWindowProcedure(WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam) {
  (void)lParam;
  WindowState* state = stateOf(window);
  if (state == nullptr) return 0;
  // Only the innermost message counts. If it came from Qt, its default action is left to Qt and
  // merely noted here. A different message, or one that was sent by sendMessage, falls through to
  // the switch, where the action is done directly.
  if (!state->translating.empty()) {
    Translation* current = state->translating.back();
    if (current->fromQt && current->message == message) {
      current->passToQt = true;
      return 0;
    }
  }
  switch (message) {
    case WM_SETREDRAW:
      if (!state->widgetDying) state->widget->setUpdatesEnabled(wParam != 0);
      return 0;
    case WM_PAINT:
      // Handling the paint by default counts as having painted, so the pending area and the erase
      // request are both cleared.
      state->invalid = QRegion();
      state->erase = false;
      return 0;
    case WM_ERASEBKGND:
      // The background can only be filled while a paint event is in progress; at other times there
      // is no painter.
      if (state->painter != nullptr && state->paintEvent != nullptr) {
        state->painter->fillRect(state->paintEvent->rect(), state->widget->palette().color(QPalette::Window));
      }
      return 1;
    case WM_CLOSE: destroyWindow(window); return 0;
    default: return 0;
  }
}

// Calls the procedure at once and returns its result. The entry pushed here is marked as not from
// Qt, so the default procedure acts itself even when the same message is being dispatched from Qt
// further out.
int32_t sendMessage(WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam) {
  WindowState* state = stateOf(window);
  if (state == nullptr) return 0;
  Translation translation{message, false, false};
  state->translating.push_back(&translation);
  const int32_t result = state->procedure(window, message, wParam, lParam);
  if ((state = stateOf(window)) != nullptr) state->translating.pop_back();
  return result;
}

// Returns before the message is handled, so true means only that it was queued. It goes to the
// receiver of the calling thread, and Qt takes ownership of the posted event.
bool postMessage(WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam) {
  ThreadMessages* messages = threadMessages();
  if (!isWindow(window) || messages == nullptr) return false;
  QCoreApplication::postEvent(messages, new ThreadMessages::Posted(window, message, wParam, lParam));
  return true;
}

}  // namespace platform
