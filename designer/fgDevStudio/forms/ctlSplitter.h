#pragma once
// The splitter bar: a user control that stretches across its container and that the user drags
// up and down (horizontal bar) or left and right (vertical bar) with the mouse captured and the
// cursor confined. Top, Left, Width and Height are in twips of the container.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "shell/SubClassClient.h"

class PropertyBag;

enum ESplitterOrientation : int32_t {
  esoHorizontal = 1,
  esoVertical = 2,
};

class ctlSplitter : public QWidget {
 public:
  // The drag rectangle in screen pixels; a handler may shrink it, and clearing bSplit cancels.
  using DoSplitHandler = std::function<void(int32_t& LeftX, int32_t& TopY, int32_t& RightX, int32_t& BottomY, bool& bSplit)>;
  using Handler = std::function<void()>;

  explicit ctlSplitter(QWidget* container);
  ~ctlSplitter() override;

  int32_t Orientation() const { return orientation_; }
  void setOrientation(int32_t orientation);
  int32_t BorderSize() const { return borderSize_; }
  void setBorderSize(int32_t twips) { borderSize_ = twips; }
  bool ShowShadow() const { return showShadow_; }
  void setShowShadow(bool show) { showShadow_ = show; }

  float Top() const;
  void setTop(float twips);
  float Left() const;
  void setLeft(float twips);
  float Width() const;
  void setWidth(float twips);
  float Height() const;
  void setHeight(float twips);
  std::string name() const;
  void setName(const std::string& name);
  QWidget* Parent() const { return window(); }
  QWidget* Container() const { return parentWidget(); }

  // The saved properties: the defaults, and reading and writing them on the form.
  void InitProperties();
  void ReadProperties(const PropertyBag& bag);
  void WriteProperties(PropertyBag& bag) const;

  // Listeners of the bar's events, called in the order they were added; the number given back
  // takes one away again.
  int32_t addDoSplit(DoSplitHandler handler);
  int32_t addSplitComplete(Handler handler);
  int32_t addSplitterMoved(Handler handler);
  void removeListener(int32_t id);

  bool dragging() const { return dragging_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  template <class H>
  struct Listener {
    int32_t id;
    H handler;
  };
  MsgResponseEnum responseFor(uint32_t message) const;
  int32_t windowProc(uint32_t message);
  // The event handlers of the control, each tracing its entry and its failure.
  void guarded(const char* handler, const std::function<void()>& body) const;
  void applyOrientation();
  void stretchAcrossContainer();
  // Where the mouse is, in twips from the bar's top left corner.
  QPointF twipsOf(QPointF pixels) const;
  void endDrag(double along);
  void setPainted(bool shadow);

  int32_t orientation_ = esoHorizontal;
  int32_t borderSize_ = 0;
  bool showShadow_ = true;
  bool dragging_ = false;
  bool shadowPainted_ = false;
  int32_t dragOffset_ = 0;
  bool registered_ = false;
  platform::WindowHandle containerWindow_ = 0;
  int32_t nextListener_ = 1;
  std::vector<Listener<DoSplitHandler>> doSplit_;
  std::vector<Listener<Handler>> splitComplete_;
  std::vector<Listener<Handler>> splitterMoved_;
  SubClassClient client_;
};
