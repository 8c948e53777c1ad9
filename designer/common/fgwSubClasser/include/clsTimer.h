#pragma once
// A thread timer without a window: raises ThatTime every Interval milliseconds through the
// creating thread's event loop.
#include "platform/com/dispatch.h"

inline constexpr CLSID CLSID_clsTimer = {0xD418ADD1, 0xC4F9, 0x499B, {0x80, 0x43, 0x63, 0xF3, 0xFF, 0xC5, 0x8D, 0x01}};
// Interface _clsTimer.
inline constexpr IID IID_clsTimer = {0x32FBB2C5, 0xED5F, 0x4B8D, {0x9F, 0xFD, 0xB9, 0xBD, 0x53, 0xC4, 0xC2, 0x02}};
// Event interface __clsTimer: ThatTime, DISPID 1, no arguments.
inline constexpr IID DIID_clsTimerEvents = {0x7DA81488, 0xF574, 0x4718, {0x83, 0x66, 0x7A, 0x20, 0xCB, 0x51, 0x87, 0x74}};
inline constexpr GUID GUID_EErrorTimer = {0xB2F8CE5E, 0xC275, 0x427C, {0x9D, 0x5C, 0x20, 0x3A, 0xD1, 0x9F, 0xF6, 0x15}};
constexpr DISPID DISPID_ThatTime = 1;

enum EErrorTimer : int32_t {
  eeBaseTimer = 13650,
  eeTooManyTimers = 13651,
  eeCantCreateTimer = 13652,
};

class clsTimer : public IDispatch {
 public:
  // Any value the client keeps with the timer; the timer never reads it.
  virtual HRESULT get_Item(VARIANT* item) = 0;
  virtual HRESULT put_Item(VARIANT item) = 0;
  virtual HRESULT putref_Item(VARIANT item) = 0;
  virtual HRESULT get_Interval(int32_t* interval) = 0;
  // 0 or less stops the timer; another value restarts it with that period.
  virtual HRESULT put_Interval(int32_t* interval) = 0;
  virtual HRESULT PulseTimer() = 0;
};
