#pragma once
// The window system's sizes and the message beep. User-interface thread only.
#include <cstdint>
#include <functional>

namespace platform {

constexpr int32_t SM_CXSCREEN = 0;
constexpr int32_t SM_CYSCREEN = 1;
constexpr int32_t SM_CXVSCROLL = 2;
constexpr int32_t SM_CYHSCROLL = 3;
constexpr int32_t SM_CYCAPTION = 4;
constexpr int32_t SM_CXBORDER = 5;
constexpr int32_t SM_CYBORDER = 6;
constexpr int32_t SM_CXFRAME = 32;
constexpr int32_t SM_CYFRAME = 33;
constexpr int32_t SM_CXDRAG = 68;
constexpr int32_t SM_CYDRAG = 69;

// In pixels, from the primary screen and the application's style; 0 for an index not listed.
int32_t systemMetric(int32_t index);

constexpr uint32_t MB_BEEP_SIMPLE = 0xFFFFFFFF;  // the plain beep
constexpr uint32_t MB_BEEP_ERROR = 0x10;         // the sound of a message box's icon
constexpr uint32_t MB_BEEP_QUESTION = 0x20;
constexpr uint32_t MB_BEEP_EXCLAMATION = 0x30;
constexpr uint32_t MB_BEEP_INFORMATION = 0x40;

// Plays the sound of the kind (the window system has one beep for all of them).
void messageBeep(uint32_t kind);
// Where beeps go instead (tests record them); an empty function restores the beep.
void setBeepSink(std::function<void(uint32_t kind)> sink);

}  // namespace platform
