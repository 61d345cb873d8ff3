/*
 * Tells whether a text was really drawn, by comparing pixels. Render draws the text black on white
 * in a given font and cuts it to its marks, Capture copies an area of a device context, and Holds
 * slides the first over the second until the two agree. The comparison goes by contrast with the
 * local background, so the shown text may have other colours than the rendered one.
 */
#include "DrawnText.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace drawn_text {

namespace {

// A memory device context holding a 32-bit picture.
class Canvas {
public:
    Canvas(int width, int height) : dc_(CreateCompatibleDC(nullptr)) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        // A negative height stores the rows from the top down, so that row 0 of the bits is the
        // top row of the picture.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        previous_ = SelectObject(dc_, bitmap_);
        width_ = width;
        height_ = height;
    }
    ~Canvas() {
        // A bitmap cannot be deleted properly while it is selected, so the old one goes back
        // first, then the bitmap and the context are freed.
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    HDC Dc() const { return dc_; }
    Picture Pixels() const {
        // GDI may batch its drawing; flushing makes it reach the bits before they are read
        // directly.
        GdiFlush();
        Picture picture{width_, height_, {}};
        // A pixel of the section is 0x00RRGGBB.
        for (int i = 0; i < width_ * height_; ++i)
            picture.pixels.push_back(RGB((bits_[i] >> 16) & 0xFF, (bits_[i] >> 8) & 0xFF, bits_[i] & 0xFF));
        return picture;
    }

private:
    HDC dc_;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    DWORD* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// The plain mean of the three channels, from 0 for black to 255 for white.
int Lightness(COLORREF colour) { return (GetRValue(colour) + GetGValue(colour) + GetBValue(colour)) / 3; }

// The largest difference in a single channel, so a change of hue counts even where the lightness
// stays the same.
int Distance(COLORREF a, COLORREF b) {
    return std::max({std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                     std::abs(GetBValue(a) - GetBValue(b))});
}

// Letters are the rendered text's dark pixels, ground its white ones; the
// grey edges of smoothed letters count as neither.
bool IsInk(COLORREF colour) { return Lightness(colour) < 128; }
bool IsPaper(COLORREF colour) { return Lightness(colour) > 240; }

Picture Cut(const Picture& picture, const RECT& box) {
    Picture cut{box.right - box.left, box.bottom - box.top, {}};
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) cut.pixels.push_back(picture.At(x, y));
    return cut;
}

// Whether the text stands at (left, top) of the shown pixels.
bool HoldsAt(const Picture& shown, const Picture& text, int left, int top) {
    // The background is taken to be the colour seen most often where the rendered text is white,
    // which tolerates a few stray pixels there.
    std::map<COLORREF, int> grounds;
    for (int y = 0; y < text.height; ++y)
        for (int x = 0; x < text.width; ++x)
            if (IsPaper(text.At(x, y))) ++grounds[shown.At(left + x, top + y)];
    if (grounds.empty()) return false;
    const COLORREF ground =
        std::max_element(grounds.begin(), grounds.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    int ink = 0, inkShown = 0, paper = 0, paperShown = 0;
    for (int y = 0; y < text.height; ++y)
        for (int x = 0; x < text.width; ++x) {
            const COLORREF drawn = text.At(x, y), seen = shown.At(left + x, top + y);
            if (IsInk(drawn)) {
                ++ink;
                // A letter pixel counts as shown when it stands out clearly from the background,
                // whatever its colour; a ground pixel below must stay close to it.
                inkShown += Distance(seen, ground) > 96;
            } else if (IsPaper(drawn)) {
                ++paper;
                paperShown += Distance(seen, ground) < 48;
            }
        }
    // At least 90% of the letter pixels and 95% of the ground pixels must agree: of 50 and 200,
    // that is 45 and 190. The products keep this in whole numbers.
    return ink > 0 && 10 * inkShown >= 9 * ink && 20 * paperShown >= 19 * paper;
}

}  // namespace

Picture Capture(HDC dc, const RECT& area) {
    Canvas canvas(area.right - area.left, area.bottom - area.top);
    BitBlt(canvas.Dc(), 0, 0, area.right - area.left, area.bottom - area.top, dc, area.left, area.top, SRCCOPY);
    return canvas.Pixels();
}

Picture Render(HFONT font, const std::wstring& text) {
    RECT box = {0, 0, 0, 0};
    {
        // A canvas of one pixel is enough for measuring, as DT_CALCRECT draws nothing and only
        // sets the box.
        Canvas measure(1, 1);
        const HGDIOBJ previous = SelectObject(measure.Dc(), font);
        DrawTextW(measure.Dc(), text.c_str(), static_cast<int>(text.size()), &box, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(measure.Dc(), previous);
    }
    // An empty text measures zero wide, and a bitmap needs at least one pixel each way.
    Canvas canvas(std::max<int>(box.right, 1), std::max<int>(box.bottom, 1));
    FillRect(canvas.Dc(), &box, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const HGDIOBJ previous = SelectObject(canvas.Dc(), font);
    SetBkMode(canvas.Dc(), TRANSPARENT);
    SetTextColor(canvas.Dc(), RGB(0, 0, 0));
    DrawTextW(canvas.Dc(), text.c_str(), static_cast<int>(text.size()), &box, DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(canvas.Dc(), previous);
    const Picture picture = canvas.Pixels();
    // Starts inside out, so the first mark sets all four sides; right and bottom lie one past the
    // last mark. Grey edges count as marks here and stay within the cut.
    RECT ink = {picture.width, picture.height, 0, 0};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (!IsPaper(picture.At(x, y))) {
                ink = {std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y), std::max<LONG>(ink.right, x + 1),
                       std::max<LONG>(ink.bottom, y + 1)};
            }
    // With no mark found the box is still inside out, and the empty picture returned is one that
    // Holds never finds.
    return ink.left < ink.right ? Cut(picture, ink) : Picture{};
}

bool Holds(const Picture& shown, const Picture& text) {
    if (text.width == 0) return false;
    // Tries just the places where the text fits whole: a text 4 wide in a picture 10 wide starts
    // at 0 to 6, and one larger than the picture is not found.
    for (int top = 0; top + text.height <= shown.height; ++top)
        for (int left = 0; left + text.width <= shown.width; ++left)
            if (HoldsAt(shown, text, left, top)) return true;
    return false;
}

}  // namespace drawn_text
