#include "Graphics.h"

#include <algorithm>

#include "platform/Unicode.h"

namespace vcl {

namespace {

const wchar_t* const FallbackFace = L"Tahoma";

HFONT NewFont(const wchar_t* face, int height) {
    return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

// The characters a font has, as ranges.
std::vector<std::pair<wchar_t, wchar_t>> CoveredRanges(HFONT font) {
    platform::WindowDC screen(nullptr);
    platform::SelectedObject selected(screen.Get(), font);
    const DWORD size = GetFontUnicodeRanges(screen.Get(), nullptr);
    std::vector<std::pair<wchar_t, wchar_t>> ranges;
    if (size == 0) return ranges;
    std::vector<unsigned char> buffer(size);
    auto* glyphs = reinterpret_cast<GLYPHSET*>(buffer.data());
    if (!GetFontUnicodeRanges(screen.Get(), glyphs)) return ranges;
    for (DWORD i = 0; i < glyphs->cRanges; ++i) {
        const WCRANGE& range = glyphs->ranges[i];
        ranges.emplace_back(range.wcLow, static_cast<wchar_t>(range.wcLow + range.cGlyphs - 1));
    }
    return ranges;
}

}  // namespace

TFormFont::TFormFont(const std::string& face, int height)
    : face_(NewFont(platform::Wide(face).c_str(), height)),
      fallback_(NewFont(FallbackFace, height)),
      covered_(CoveredRanges(face_.Get())) {}

HFONT TFormFont::For(const std::string& text) const { return Covers(text) ? face_.Get() : fallback_.Get(); }

bool TFormFont::Covers(const std::string& text) const {
    const platform::WideText wide = platform::Wide(text);
    return std::all_of(wide.c_str(), wide.c_str() + wide.size(), [this](wchar_t c) {
        return std::any_of(covered_.begin(), covered_.end(),
                           [c](const std::pair<wchar_t, wchar_t>& range) { return c >= range.first && c <= range.second; });
    });
}

}  // namespace vcl
