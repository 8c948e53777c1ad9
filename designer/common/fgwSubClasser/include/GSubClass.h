#pragma once
// The global object of window subclassing: clients register for single messages of a window.
#include "ISubClass.h"

// Type library fgwSubClasser 1.0.
inline constexpr GUID LIBID_fgwSubClasser = {0x43C010CC, 0x2101, 0x40D6, {0x86, 0x07, 0x13, 0x14, 0x91, 0x4B, 0xB7, 0x9F}};
inline constexpr CLSID CLSID_GSubClass = {0x838DB614, 0x0923, 0x457C, {0x99, 0xE2, 0x0A, 0x6E, 0xB6, 0x2A, 0x02, 0xF2}};
// Interface _GSubClass.
inline constexpr IID IID_GSubClass = {0x8539978B, 0xB504, 0x4523, {0x93, 0x62, 0xF8, 0x91, 0xB2, 0x87, 0x15, 0x5F}};

// Errors are 0x80040000 plus these numbers, with the source "fgwSubClasser.WindowProc".
constexpr int32_t kSubClassCantSubclass = 13081;    // "Can't subclass window"
constexpr int32_t kSubClassAlreadyHandled = 13082;  // "Message already handled by another class"
constexpr int32_t kSubClassInvalidWindow = 13083;   // "Invalid window"
constexpr int32_t kSubClassExternalWindow = 13084;  // "Can't modify external window"

class GSubClass : public IDispatch {
 public:
  // A registration holds no reference on the client: it detaches before it ends.
  virtual HRESULT AttachMessage(ISubClass* iwp, int32_t hwnd, int32_t iMsg) = 0;
  virtual HRESULT DetachMessage(ISubClass* iwp, int32_t hwnd, int32_t iMsg) = 0;
  // The message most recently handed to a client on this thread.
  virtual HRESULT get_CurrentMessage(int32_t* message) = 0;
  // The previous procedure of the window whose message was last handed to a client.
  virtual HRESULT CallOldWindowProc(int32_t hwnd, int32_t iMsg, int32_t wParam, int32_t lParam, int32_t* result) = 0;
};
