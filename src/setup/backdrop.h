// The full-screen window behind every page and stage.
#pragma once

#include <windows.h>

#include <cstdint>

// The backdrop window and the logo drawn on it; both null under /VERYSILENT.
extern HWND BackdropWnd;
extern HBITMAP LogoBitmap;

LRESULT CALLBACK BackdropWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PaintBackdrop();
// The backdrop's logo: the packed product's bitmap when it has one, otherwise the program's own.
HBITMAP LoadLogo(HINSTANCE instance);

inline uint8_t MinByte(uint8_t a, uint8_t b) { return a < b ? a : b; }
inline uint8_t MaxByte(uint8_t a, uint8_t b) { return a > b ? a : b; }
