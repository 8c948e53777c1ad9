#pragma once
// The interface every window-message client implements, and how it answers for a message.
#include "platform/com/dispatch.h"

enum MsgResponseEnum : int32_t {
  emrConsume = 0,      // the client alone answers; the window's previous procedure never sees it
  emrPostProcess = 1,  // the previous procedure runs after the client, and its answer counts
  emrPreprocess = 2,   // the previous procedure runs before the client
};

// Interface _ISubClass.
inline constexpr IID IID_ISubClass = {0x967ECB38, 0x58EB, 0x47F5, {0x9D, 0xE0, 0x88, 0x0A, 0xA3, 0x9E, 0xAE, 0x9F}};
// The component's own class of that interface (not creatable).
inline constexpr CLSID CLSID_ISubClass = {0x88920F87, 0x7FF3, 0x4D00, {0x8C, 0x76, 0x24, 0x1F, 0x0C, 0xB3, 0xC1, 0x8A}};
inline constexpr GUID GUID_MsgResponseEnum = {0x576B64BD, 0x282D, 0x4397, {0xA2, 0xBC, 0x15, 0x53, 0xE4, 0xC2, 0x36, 0x67}};

class ISubClass : public IDispatch {
 public:
  // Asked with GSubClass::CurrentMessage naming the message.
  virtual HRESULT get_MsgResponse(int32_t* response) = 0;
  virtual HRESULT put_MsgResponse(int32_t response) = 0;
  virtual HRESULT WindowProc(int32_t hwnd, int32_t iMsg, int32_t wParam, int32_t lParam, int32_t* result) = 0;
};
