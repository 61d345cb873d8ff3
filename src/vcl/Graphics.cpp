#include "Graphics.h"

#include <algorithm>

#include "platform/Unicode.h"

namespace vcl {

namespace {

const wchar_t* const FallbackFace = L"Tahoma";

// The outline faces of the bitmap faces' designs.
const struct {
    const char* bitmap;
    const wchar_t* outline;
} OutlineFaces[] = {
    {"MS Sans Serif", L"Microsoft Sans Serif"},
};

std::unique_ptr<TCoveringFont> FaceAtHeight(const std::string& face, int height) {
    auto font = std::make_unique<TCoveringFont>(platform::Wide(face).c_str(), height);
    if (!font->IsBitmapOfOtherSize()) return font;
    for (const auto& twin : OutlineFaces)
        if (face == twin.bitmap) return std::make_unique<TCoveringFont>(twin.outline, height);
    return font;
}

using Ranges = std::vector<std::pair<wchar_t, wchar_t>>;

HFONT NewFont(const wchar_t* face, int height) {
    return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

// The characters of a code page, as ranges.
Ranges CodePageRanges(UINT codePage) {
    Ranges ranges;
    for (unsigned c = 1; c <= 0xFFFF; ++c) {
        const wchar_t unit = static_cast<wchar_t>(c);
        char bytes[4];
        BOOL lossy = FALSE;
        if (unit >= 0xD800 && unit <= 0xDFFF) continue;
        if (!WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, &unit, 1, bytes, sizeof bytes, nullptr, &lossy) ||
            lossy)
            continue;
        if (!ranges.empty() && ranges.back().second == unit - 1)
            ranges.back().second = unit;
        else
            ranges.emplace_back(unit, unit);
    }
    return ranges;
}

// The characters of a bitmap font: those of its character set's code page.
Ranges BitmapFontRanges(HDC dc) {
    CHARSETINFO charset = {};
    const UINT charsetId = static_cast<UINT>(GetTextCharset(dc));
    if (!TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<ULONG_PTR>(charsetId)), &charset, TCI_SRCCHARSET))
        return Ranges();
    return CodePageRanges(charset.ciACP);
}

bool IsBitmap(const TEXTMETRICW& metrics) { return !(metrics.tmPitchAndFamily & (TMPF_TRUETYPE | TMPF_VECTOR)); }

// The characters a font has, as ranges: those its glyph set lists, or for a
// bitmap font, which lists none, those of its character set.
Ranges CoveredRanges(HDC screen, const TEXTMETRICW& metrics) {
    if (IsBitmap(metrics)) return BitmapFontRanges(screen);
    const DWORD size = GetFontUnicodeRanges(screen, nullptr);
    std::vector<unsigned char> buffer(size);
    auto* glyphs = reinterpret_cast<GLYPHSET*>(buffer.data());
    if (size == 0 || !GetFontUnicodeRanges(screen, glyphs)) return Ranges();
    Ranges ranges;
    for (DWORD i = 0; i < glyphs->cRanges; ++i) {
        const WCRANGE& range = glyphs->ranges[i];
        ranges.emplace_back(range.wcLow, static_cast<wchar_t>(range.wcLow + range.cGlyphs - 1));
    }
    return ranges;
}

int CALLBACK CollectOutlineFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM names) {
    auto& faces = *reinterpret_cast<std::vector<platform::WideText>*>(names);
    const wchar_t* const name = font->lfFaceName;
    // Faces named with "@" are the vertical forms of others; a face comes once
    // for each character set it has.
    if ((type & TRUETYPE_FONTTYPE) && name[0] != L'@' &&
        std::none_of(faces.begin(), faces.end(),
                     [name](const platform::WideText& face) { return lstrcmpW(face.c_str(), name) == 0; }))
        faces.emplace_back(name);
    return TRUE;
}

std::vector<platform::WideText> InstalledOutlineFaces() {
    std::vector<platform::WideText> faces;
    LOGFONTW any = {};
    any.lfCharSet = DEFAULT_CHARSET;
    platform::WindowDC screen(nullptr);
    EnumFontFamiliesExW(screen.Get(), &any, CollectOutlineFace, reinterpret_cast<LPARAM>(&faces), 0);
    return faces;
}

// Whether the controls, made for lines of the form's face, show a font's
// letters: its line is at most half as tall again as the face's.
bool FitsControls(const TCoveringFont& font, const TCoveringFont& face) {
    return 2 * font.LineHeight() <= 3 * face.LineHeight();
}

}  // namespace

TCoveringFont::TCoveringFont(const wchar_t* face, int height) : font_(NewFont(face, height)) {
    platform::WindowDC screen(nullptr);
    platform::SelectedObject selected(screen.Get(), font_.Get());
    TEXTMETRICW metrics = {};
    GetTextMetricsW(screen.Get(), &metrics);
    const int charHeight = height < 0 ? -height : metrics.tmHeight;
    otherBitmap_ = IsBitmap(metrics) && metrics.tmHeight - metrics.tmInternalLeading != charHeight;
    lineHeight_ = metrics.tmHeight;
    ranges_ = CoveredRanges(screen.Get(), metrics);
}

// A character beyond the 16-bit range (a surrogate pair) is listed by no
// font's glyph set: the font is judged by the text's other characters.
bool TCoveringFont::Covers(const platform::WideText& text) const {
    return std::all_of(text.c_str(), text.c_str() + text.size(), [this](wchar_t c) {
        if (c >= 0xD800 && c <= 0xDFFF) return true;
        return std::any_of(ranges_.begin(), ranges_.end(),
                           [c](const std::pair<wchar_t, wchar_t>& range) { return c >= range.first && c <= range.second; });
    });
}

TFormFont::TFormFont(const std::string& face, int height)
    : height_(height), face_(FaceAtHeight(face, height)), fallback_(FallbackFace, height) {}

HFONT TFormFont::For(const std::string& text) const {
    const platform::WideText units = platform::Wide(text);
    if (face_->Covers(units)) return face_->Get();
    if (fallback_.Covers(units)) return fallback_.Get();
    for (const auto& found : found_)
        if (found->Covers(units)) return found->Get();
    for (const platform::WideText& name : InstalledOutlineFaces()) {
        auto candidate = std::make_unique<TCoveringFont>(name.c_str(), height_);
        if (!candidate->Covers(units) || !FitsControls(*candidate, *face_)) continue;
        found_.push_back(std::move(candidate));
        return found_.back()->Get();
    }
    return fallback_.Get();
}

}  // namespace vcl
