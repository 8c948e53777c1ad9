// The application's activation, told to its top-level windows.
#include "window_state.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace platform {

using namespace windowing;

namespace {

bool g_applicationActive = false;
bool g_activationCheckPending = false;

// Active while Qt says so and one of the application's windows is the active window: the
// offscreen platform never reports the application inactive, it only loses its active window.
bool applicationActive() {
  return QGuiApplication::applicationState() == Qt::ApplicationActive && QApplication::activeWindow() != nullptr;
}

}  // namespace

namespace windowing {

// Activation moving between two windows of the application passes through none for a moment;
// looking once the events at hand are handled keeps that from reading as a change.
void scheduleActivationCheck() {
  auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (application == nullptr || g_activationCheckPending) return;
  g_activationCheckPending = true;
  QTimer::singleShot(0, application, [] {
    g_activationCheckPending = false;
    const bool active = applicationActive();
    if (active == g_applicationActive) return;
    g_applicationActive = active;
    std::vector<WindowHandle> topLevel;
    for (const auto& [handle, state] : windows()) {
      if (!state->widgetDying && state->widget->isWindow()) topLevel.push_back(handle);
    }
    std::sort(topLevel.begin(), topLevel.end());
    // Qt does not say which application takes or gives up the activation: lParam is 0.
    for (WindowHandle window : topLevel) {
      if (isWindow(window)) sendMessage(window, WM_ACTIVATEAPP, active ? 1 : 0, 0);
    }
  });
}

void watchActivation() {
  static QPointer<QApplication> watched;
  auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (application == nullptr || watched == application) return;
  watched = application;
  g_activationCheckPending = false;
  g_applicationActive = applicationActive();
  QObject::connect(application, &QGuiApplication::applicationStateChanged, application, scheduleActivationCheck);
  QObject::connect(application, &QGuiApplication::focusWindowChanged, application, scheduleActivationCheck);
}

}  // namespace windowing

}  // namespace platform
