/*
 * Looks up a system size by its index, taking it from the primary screen's geometry, a pixel
 * metric of the application's style, Qt's drag distance or a constant. Nothing is cached, so a
 * changed screen or style shows in the next call. Zero stands both for an index not in the switch
 * and for a missing screen or style.
 */
#include "platform/systemmetrics.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>


namespace platform {

namespace {

int32_t styleMetric(QStyle::PixelMetric metric) {
  QStyle* style = QApplication::style();
  return style != nullptr ? style->pixelMetric(metric) : 0;
}

}  // namespace

int32_t systemMetric(int32_t index) {
  QScreen* screen = QGuiApplication::primaryScreen();
  switch (index) {
    case SM_CXSCREEN:
      return screen != nullptr ? screen->geometry().width() : 0;
    case SM_CYSCREEN:
      return screen != nullptr ? screen->geometry().height() : 0;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return styleMetric(QStyle::PM_ScrollBarExtent);
    case SM_CYCAPTION:
      return styleMetric(QStyle::PM_TitleBarHeight);
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXFRAME:
    case SM_CYFRAME:
      // The sizing frame: as thick as the style's own sizing handles.
      return styleMetric(QStyle::PM_SplitterWidth);
    case SM_CXDRAG:
    case SM_CYDRAG:
      return QApplication::startDragDistance();
    default:
      return 0;
  }
}

}  // namespace platform
