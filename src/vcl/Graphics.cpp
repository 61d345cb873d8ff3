#include "Graphics.h"

#include <algorithm>
#include <iterator>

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

bool IsCombiningMark(wchar_t unit) {
    WORD type = 0;
    return GetStringTypeW(CT_CTYPE3, &unit, 1, &type) && (type & C3_NONSPACING);
}

// The end of the character at first and the combining marks after it.
const wchar_t* ClusterEnd(const wchar_t* first, const wchar_t* last) {
    const wchar_t* end = first + 1;
    while (end < last && IsCombiningMark(*end)) ++end;
    return end;
}

// How far from first, character by character, a face has the text (or,
// with had false, lacks it).
const wchar_t* Span(const TCoverage& coverage, const wchar_t* first, const wchar_t* last, bool had = true) {
    while (first < last) {
        const wchar_t* next = ClusterEnd(first, last);
        if (coverage.HasAll(first, next) != had) break;
        first = next;
    }
    return first;
}

void Append(std::vector<TTextRun>& runs, const TCoveringFont& font, std::size_t start, std::size_t end) {
    if (!runs.empty() && runs.back().font == &font)
        runs.back().length = end - runs.back().start;
    else
        runs.push_back({&font, start, end - start});
}

// The line that every part of a text shares: the tallest part above the base
// line and the deepest below it.
struct TTextLine {
    int ascent;
    int height;
};

TTextLine LineOf(const std::vector<TTextRun>& runs, const TCoveringFont& face) {
    int ascent = face.Ascent(), descent = face.LineHeight() - face.Ascent();
    for (const TTextRun& run : runs) {
        ascent = std::max(ascent, run.font->Ascent());
        descent = std::max(descent, run.font->LineHeight() - run.font->Ascent());
    }
    return {ascent, ascent + descent};
}

int RunWidth(HDC dc, const platform::WideText& text, const TTextRun& run, UINT format) {
    platform::SelectedObject font(dc, run.font->Get());
    RECT box = {0, 0, 0, 0};
    DrawTextW(dc, text.c_str() + run.start, static_cast<int>(run.length), &box,
              DT_CALCRECT | DT_SINGLELINE | (format & DT_NOPREFIX));
    return box.right;
}

}  // namespace

bool TCoverage::Has(wchar_t unit) const {
    if (unit >= 0xD800 && unit <= 0xDFFF) return true;
    return std::any_of(ranges_.begin(), ranges_.end(),
                       [unit](const std::pair<wchar_t, wchar_t>& range) { return unit >= range.first && unit <= range.second; });
}

bool TCoverage::HasAll(const wchar_t* first, const wchar_t* last) const {
    return std::all_of(first, last, [this](wchar_t unit) { return Has(unit); });
}

TCoveringFont::TCoveringFont(const wchar_t* face, int height) : font_(NewFont(face, height)) {
    platform::WindowDC screen(nullptr);
    platform::SelectedObject selected(screen.Get(), font_.Get());
    TEXTMETRICW metrics = {};
    GetTextMetricsW(screen.Get(), &metrics);
    const int charHeight = height < 0 ? -height : metrics.tmHeight;
    otherBitmap_ = IsBitmap(metrics) && metrics.tmHeight - metrics.tmInternalLeading != charHeight;
    lineHeight_ = metrics.tmHeight;
    ascent_ = metrics.tmAscent;
    coverage_ = TCoverage(CoveredRanges(screen.Get(), metrics));
}

// An installed face that fits the controls: its name and what it has.
struct TFormFont::TInstalledFace {
    platform::WideText name;
    TCoverage coverage;
};

TFormFont::TFormFont(const std::string& face, int height)
    : height_(height), face_(FaceAtHeight(face, height)), fallback_(FallbackFace, height) {}

TFormFont::~TFormFont() = default;

HFONT TFormFont::For(const std::string& text) const {
    const platform::WideText units = platform::Wide(text);
    const wchar_t* const first = units.c_str();
    const wchar_t* const last = first + units.size();
    if (face_->Coverage().HasAll(first, last)) return face_->Get();
    if (const TCoveringFont* whole = FaceCovering(first, last)) return whole->Get();
    std::vector<wchar_t> lacking;
    std::copy_if(first, last, std::back_inserter(lacking), [this](wchar_t unit) { return !face_->Coverage().Has(unit); });
    const TCoveringFont* rest = FaceCovering(lacking.data(), lacking.data() + lacking.size());
    return (rest ? *rest : fallback_).Get();
}

std::vector<TTextRun> TFormFont::Runs(const platform::WideText& text) const {
    const wchar_t* const first = text.c_str();
    const wchar_t* const last = first + text.size();
    // A text that one face has whole is drawn whole in it, as the system lays
    // out a line: in one design, and in the order of its directions (a folder
    // named in Hebrew among Latin ones).
    if (!face_->Coverage().HasAll(first, last))
        if (const TCoveringFont* whole = FaceCovering(first, last)) return {{whole, 0, text.size()}};
    std::vector<TTextRun> runs;
    for (const wchar_t* at = first; at < last;) {
        const wchar_t* end = Span(face_->Coverage(), at, last);
        const TCoveringFont* font = face_.get();
        if (*at == L' ' && !runs.empty() && runs.back().font->Coverage().Has(L' ')) {
            // Words of another script keep the spacing of their own face.
            font = runs.back().font;
            end = at + 1;
        } else if (end == at) {
            // A face for what the form's face lacks from here; where no face
            // has the next character, it is drawn as Tahoma draws it.
            font = &FaceReaching(at, Span(face_->Coverage(), at, last, false), &end);
            if (end == at) end = ClusterEnd(at, last);
        }
        Append(runs, *font, static_cast<std::size_t>(at - first), static_cast<std::size_t>(end - first));
        at = end;
    }
    return runs;
}

void TFormFont::Draw(HDC dc, const RECT& box, const std::string& text, UINT format) const {
    const platform::WideText units = platform::Wide(text);
    const std::vector<TTextRun> runs = Runs(units);
    const TTextLine line = LineOf(runs, *face_);
    const int top = (format & DT_VCENTER) ? box.top + (box.bottom - box.top - line.height) / 2 : box.top;
    platform::ClippedDC clip(dc, box);
    int left = box.left;
    for (const TTextRun& run : runs) {
        platform::SelectedObject font(dc, run.font->Get());
        RECT place = {left, top + line.ascent - run.font->Ascent(), box.right, box.bottom};
        DrawTextW(dc, units.c_str() + run.start, static_cast<int>(run.length), &place,
                  DT_SINGLELINE | DT_NOCLIP | (format & DT_NOPREFIX));
        left += RunWidth(dc, units, run, format);
    }
}

SIZE TFormFont::Extent(HDC dc, const std::string& text, UINT format) const {
    const platform::WideText units = platform::Wide(text);
    const std::vector<TTextRun> runs = Runs(units);
    SIZE extent = {0, LineOf(runs, *face_).height};
    for (const TTextRun& run : runs) extent.cx += RunWidth(dc, units, run, format);
    return extent;
}

const TCoveringFont& TFormFont::FaceReaching(const wchar_t* first, const wchar_t* last,
                                             const wchar_t** reached) const {
    const TCoveringFont* best = &fallback_;
    *reached = Span(fallback_.Coverage(), first, last);
    for (const auto& found : found_) {
        const wchar_t* reach = Span(found->Coverage(), first, last);
        if (reach > *reached) {
            best = found.get();
            *reached = reach;
        }
    }
    if (*reached == last) return *best;
    const TInstalledFace* bestInstalled = nullptr;
    for (const TInstalledFace& installed : InstalledFaces()) {
        const wchar_t* reach = Span(installed.coverage, first, last);
        if (reach > *reached) {
            bestInstalled = &installed;
            *reached = reach;
        }
    }
    if (!bestInstalled) return *best;
    found_.push_back(std::make_unique<TCoveringFont>(bestInstalled->name.c_str(), height_));
    return *found_.back();
}

const TCoveringFont* TFormFont::FaceCovering(const wchar_t* first, const wchar_t* last) const {
    const wchar_t* reached = first;
    const TCoveringFont& font = FaceReaching(first, last, &reached);
    return reached == last ? &font : nullptr;
}

const std::vector<TFormFont::TInstalledFace>& TFormFont::InstalledFaces() const {
    if (installed_) return *installed_;
    installed_ = std::make_unique<std::vector<TInstalledFace>>();
    for (const platform::WideText& name : InstalledOutlineFaces()) {
        const TCoveringFont candidate(name.c_str(), height_);
        if (FitsControls(candidate, *face_)) installed_->push_back({name, candidate.Coverage()});
    }
    return *installed_;
}

}  // namespace vcl
