// The fonts a form draws its texts with.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/Handles.h"

namespace vcl {

// A form's face at its height, and the face for texts that it cannot draw
// (a folder named in Chinese, say): Tahoma, which Windows links to the fonts
// of other scripts, as it is the face that the system's own dialogs use in
// place of MS Sans Serif.
class TFormFont {
public:
    TFormFont(const std::string& face, int height);
    TFormFont(const TFormFont&) = delete;
    TFormFont& operator=(const TFormFont&) = delete;

    HFONT Face() const { return face_.Get(); }
    // The font that draws the text: the face, unless it lacks one of the
    // text's characters.
    HFONT For(const std::string& text) const;

private:
    bool Covers(const std::string& text) const;

    platform::GdiObject<HFONT> face_;
    platform::GdiObject<HFONT> fallback_;
    // The ranges of characters that the face has, first and last.
    std::vector<std::pair<wchar_t, wchar_t>> covered_;
};

}  // namespace vcl
