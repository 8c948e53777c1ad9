#pragma once
// Window subclassing kept in the window's property list: for window H and message M the names
// are H (the previous procedure), "C"H (registrations of the window), H#MC (clients of M) and
// H#M#I (the I-th client of M, from 1).
#include <string>

#include "GSubClass.h"

namespace subclasser {

std::string windowName(int32_t hwnd);
std::string windowCountName(int32_t hwnd);
std::string messageCountName(int32_t hwnd, int32_t message);
std::string clientName(int32_t hwnd, int32_t message, int32_t position);

HRESULT attachMessage(ISubClass* client, int32_t hwnd, int32_t message);
HRESULT detachMessage(ISubClass* client, int32_t hwnd, int32_t message);
int32_t currentMessage();
int32_t callOldWindowProc(int32_t hwnd, int32_t message, int32_t wParam, int32_t lParam);

}  // namespace subclasser
