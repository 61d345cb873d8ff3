// The fonts a form draws its texts with.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Handles.h"
#include "platform/Unicode.h"

namespace vcl {

// The characters a face has, as ranges of UTF-16 units, first and last.
class TCoverage {
public:
    TCoverage() = default;
    explicit TCoverage(std::vector<std::pair<wchar_t, wchar_t>> ranges) : ranges_(std::move(ranges)) {}
    // A surrogate, half of a character beyond the 16-bit range, is listed by
    // no face's glyph set: every face counts as having it, and a text is
    // judged by its other characters.
    bool Has(wchar_t unit) const;
    bool HasAll(const wchar_t* first, const wchar_t* last) const;

private:
    std::vector<std::pair<wchar_t, wchar_t>> ranges_;
};

// A font and the characters it has.
class TCoveringFont {
public:
    TCoveringFont(const wchar_t* face, int height);
    HFONT Get() const { return font_.Get(); }
    const TCoverage& Coverage() const { return coverage_; }
    // Whether the system gave a bitmap font of another size than asked for.
    bool IsBitmapOfOtherSize() const { return otherBitmap_; }
    // The height of a line of the font, and the part above its base line, in
    // pixels.
    int LineHeight() const { return lineHeight_; }
    int Ascent() const { return ascent_; }

private:
    platform::GdiObject<HFONT> font_;
    TCoverage coverage_;
    bool otherBitmap_ = false;
    int lineHeight_ = 0;
    int ascent_ = 0;
};

// A part of a text and the font that draws it.
struct TTextRun {
    const TCoveringFont* font;
    std::size_t start;
    std::size_t length;
};

// A form's face at its height, and faces for texts that it cannot draw (a
// folder named in Chinese, say): Tahoma, the face that the system's own
// dialogs use in place of MS Sans Serif, for the scripts it has (Cyrillic,
// Greek, ...); for others, an installed face that has their characters and
// whose line the controls can show (a mathematical face's line, tall enough
// for its operators, would set the letters below an edit's or a label's box).
//
// A control that draws its text with one font (the edit) takes the first such
// face that has every character of the text, else one that has those the
// form's face lacks: the system draws the others from its own fallback faces.
// The controls that draw their texts themselves (the labels, the directory
// list) draw each part in a face that has it: a script's own face (Devanagari,
// Thai) often has no Latin letters, as a path has around it.
//
// A bitmap face has a few sizes only: at any other height (a display scaled
// to 150 %, say), the outline face of the same design takes its place, rather
// than a bitmap of another size, too small or stretched.
class TFormFont {
public:
    TFormFont(const std::string& face, int height);
    ~TFormFont();
    TFormFont(const TFormFont&) = delete;
    TFormFont& operator=(const TFormFont&) = delete;

    HFONT Face() const { return face_->Get(); }
    // The font for a control that draws the text with one font.
    HFONT For(const std::string& text) const;
    // Draws the text on one line in the box, part after part on a common base
    // line, from the box's top or, with DT_VCENTER, centred in its height;
    // DT_NOPREFIX shows ampersands as they are. Nothing is drawn outside the
    // box.
    void Draw(HDC dc, const RECT& box, const std::string& text, UINT format) const;
    // The width and height of the text drawn so.
    SIZE Extent(HDC dc, const std::string& text, UINT format) const;

private:
    struct TInstalledFace;
    // The text in parts, each with a font that has its characters: the
    // form's face wherever it has them; the whole text in one part where one
    // face has it all. A combining mark stays with the letter before it.
    std::vector<TTextRun> Runs(const platform::WideText& text) const;
    // The face, among Tahoma, those found before and the installed faces that
    // fit the controls, that has the most of the characters from first on,
    // up to last: the first that has them all when one does. Reached tells
    // how far it goes (first when none has even the first character).
    const TCoveringFont& FaceReaching(const wchar_t* first, const wchar_t* last, const wchar_t** reached) const;
    // The face that has every character from first to last; none when no
    // face has them all.
    const TCoveringFont* FaceCovering(const wchar_t* first, const wchar_t* last) const;
    // The installed outline faces that fit the controls, measured once.
    const std::vector<TInstalledFace>& InstalledFaces() const;

    int height_;
    std::unique_ptr<TCoveringFont> face_;
    TCoveringFont fallback_;
    // The faces found for texts that neither of the others could draw, kept
    // while the form lives: controls may still be drawing with any of them.
    mutable std::vector<std::unique_ptr<TCoveringFont>> found_;
    mutable std::unique_ptr<std::vector<TInstalledFace>> installed_;
};

}  // namespace vcl
