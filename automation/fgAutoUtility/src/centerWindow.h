#pragma once
// Centres a window over another, kept inside the work area (top-level windows) or the client
// area of its own parent (child windows). A null parent means the window's parent or owner.
// True when the window was moved; false for a handle that names no window.
#include <cstdint>
#include <string>

bool centerWindow(int32_t child, int32_t parent);

// The caption of a window; nothing for a handle that names none.
void setWindowCaption(int32_t window, const std::string& title);
// The vertical pixels per inch of the window's screen; 0 for a handle that names no window.
int32_t windowPixelsPerInch(int32_t window);
