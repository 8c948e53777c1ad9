#pragma once
// The control window's two scroll bars with line and page steps: a client of the subclassing
// component for WM_HSCROLL and WM_VSCROLL that turns the user's requests into value changes and
// reports them as Change (or Scroll while a thumb is dragged). The bars are flat bars where the
// window layer has them, else the window's plain ones.
#include <functional>

#include "GSubClass.h"
#include "platform/window.h"
#include "platform/com/sinkobject.h"

namespace graphview {

constexpr int32_t efsHorizontal = 0;
constexpr int32_t efsVertical = 1;

class ScrollBars final : public platform::SinkObject<ISubClass, IID_ISubClass> {
 public:
  // onEvent(bar, scrolling): a value change of the bar, while a thumb is dragged or not.
  ScrollBars(GSubClass* subclass, std::function<void(int32_t, bool)> onEvent);
  ScrollBars(const ScrollBars&) = delete;
  ScrollBars& operator=(const ScrollBars&) = delete;

  void Create(platform::WindowHandle window);
  // Lets go of the window (before the last Release).
  void detach();

  bool Visible(int32_t bar) const { return visible_[bar]; }
  void setVisible(int32_t bar, bool state);
  bool Enabled(int32_t bar) const { return enabled_[bar]; }
  void setEnabled(int32_t bar, bool state);
  // Passed as they are to the bar's arrows; Enabled keeps its value.
  void setArrowStates(int32_t bar, uint32_t arrows);
  // 0 the horizontal bar alone, 1 the vertical bar alone, 2 both.
  int32_t Orientation() const { return orientation_; }
  void setOrientation(int32_t orientation);
  // 0 regular, 1 flat raised under the mouse, 2 flat; applied to the bars Orientation names.
  int32_t Style() const { return style_; }
  void setStyle(int32_t style);
  bool CanBeFlat() const { return !noFlatBars_; }
  int32_t Page(int32_t bar) const;
  void setPage(int32_t bar, int32_t page);
  int32_t Min(int32_t bar) const;
  void setMin(int32_t bar, int32_t min);
  int32_t Max(int32_t bar) const;
  void setMax(int32_t bar, int32_t max);
  int32_t Value(int32_t bar) const;
  void setValue(int32_t bar, int32_t value);
  int32_t SmallChange(int32_t bar) const { return smallChange_[bar]; }
  void setSmallChange(int32_t bar, int32_t step) { smallChange_[bar] = step; }
  int32_t LargeChange(int32_t bar) const { return largeChange_[bar]; }
  void setLargeChange(int32_t bar, int32_t step) { largeChange_[bar] = step; }
  bool EventsEnabled() const { return eventsEnabled_; }
  void setEventsEnabled(bool on);
  void SetInfoAndNotify(int32_t bar, const platform::ScrollInfo& info, uint32_t mask);

  // ISubClass
  HRESULT GetTypeInfoCount(uint32_t* count) override;
  HRESULT Invoke(DISPID, REFIID, LCID, uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*, uint32_t*) override {
    return E_NOTIMPL;
  }
  HRESULT get_MsgResponse(int32_t* response) override;
  HRESULT put_MsgResponse(int32_t) override { return S_OK; }
  HRESULT WindowProc(int32_t hwnd, int32_t iMsg, int32_t wParam, int32_t lParam, int32_t* result) override;

 private:
  ~ScrollBars() override;
  void reportChange(int32_t bar);
  platform::ScrollInfo info(int32_t bar, uint32_t mask) const;
  void setInfo(int32_t bar, const platform::ScrollInfo& next);

  GSubClass* subclass_;
  std::function<void(int32_t, bool)> onEvent_;
  int32_t orientation_ = 2;
  int32_t style_ = 0;
  bool subclassed_ = false;
  bool noFlatBars_ = false;
  platform::WindowHandle window_ = 0;
  int32_t smallChange_[2] = {1, 1};
  int32_t largeChange_[2] = {0, 0};
  bool enabled_[2] = {false, false};
  bool visible_[2] = {false, false};
  bool tracking_ = false;
  int32_t trackValue_ = 0;
  bool eventsEnabled_ = true;
  int32_t lastValue_[2] = {0, 0};
};

}  // namespace graphview
