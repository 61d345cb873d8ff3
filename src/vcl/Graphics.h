// The fonts a form draws its texts with.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Handles.h"
#include "platform/Unicode.h"

namespace vcl {

// A font and the characters it has.
class TCoveringFont {
public:
    TCoveringFont(const wchar_t* face, int height);
    HFONT Get() const { return font_.Get(); }
    bool Covers(const platform::WideText& text) const;
    // Whether the system gave a bitmap font of another size than asked for.
    bool IsBitmapOfOtherSize() const { return otherBitmap_; }
    // The height of a line of the font, in pixels.
    int LineHeight() const { return lineHeight_; }

private:
    platform::GdiObject<HFONT> font_;
    bool otherBitmap_ = false;
    int lineHeight_ = 0;
    // The ranges of characters that the font has, first and last.
    std::vector<std::pair<wchar_t, wchar_t>> ranges_;
};

// A form's face at its height, and faces for texts that it cannot draw (a
// folder named in Chinese, say): Tahoma, the face that the system's own
// dialogs use in place of MS Sans Serif, for the scripts it has (Cyrillic,
// Greek, ...); for others, the first installed face that has every character
// of the text, as the controls do not all borrow glyphs from linked fonts, and
// whose line the controls can show (a mathematical face's line, tall enough
// for its operators, would set the letters below an edit's or a label's box).
//
// A bitmap face has a few sizes only: at any other height (a display scaled
// to 150 %, say), the outline face of the same design takes its place, rather
// than a bitmap of another size, too small or stretched.
class TFormFont {
public:
    TFormFont(const std::string& face, int height);
    TFormFont(const TFormFont&) = delete;
    TFormFont& operator=(const TFormFont&) = delete;

    HFONT Face() const { return face_->Get(); }
    // The font that draws the text: the face, unless it lacks one of the
    // text's characters.
    HFONT For(const std::string& text) const;

private:
    int height_;
    std::unique_ptr<TCoveringFont> face_;
    TCoveringFont fallback_;
    // The faces found for texts that neither of the others could draw, kept
    // while the form lives: controls may still be drawing with any of them.
    mutable std::vector<std::unique_ptr<TCoveringFont>> found_;
};

}  // namespace vcl
