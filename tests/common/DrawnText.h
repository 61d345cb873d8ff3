// Whether a window shows a text as a font draws it: the check that a control
// draws a name in a face that has its letters, rather than as the boxes or
// bars of another face's missing characters, or not at all.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <vector>

namespace drawn_text {

// The pixels of a rectangle, row by row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
    COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The pixels that a device context shows in a rectangle.
Picture Capture(HDC dc, const RECT& area);
// The text drawn on one line in the font, black on white, cut to the box of
// its ink.
Picture Render(HFONT font, const std::wstring& text);
// Whether the text's letters stand somewhere in the shown pixels: at some
// place, nearly every pixel of the letters stands out from the ground there
// and nearly every other pixel of their box is that ground, whatever the two
// colours (dark letters on a light field, light ones on a selected item).
bool Holds(const Picture& shown, const Picture& text);

}  // namespace drawn_text
