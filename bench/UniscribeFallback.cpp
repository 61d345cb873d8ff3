// Shows a fault of Wine's Uniscribe (Wine 8) that the edit control meets: a
// run of an Indic script that the selected font has every character of is
// drawn in another face when a backslash (or "_", "|") stands before it.
//
// ScriptStringAnalyse with SSA_FALLBACK, as Wine's edit control calls it,
// shapes each run in turn with one script cache per font. Shaping the
// backslash's run sets the cache's OpenType script to Latin; the next run's
// test for the features its script requires (Devanagari: "nukt", "akhn", ...)
// then looks for them under Latin, finds none, and the run is given the
// script's fallback face ("Mangal" for Devanagari), which draws it as
// default characters where that face is missing.
//
// The program takes a face and a run of its script (by default Noto Sans
// Devanagari and a Hindi word), analyses the run alone, after a colon and
// after a backslash, and compares the widths each analysis gives the run's
// characters: the run drawn in the selected font has the widths it has
// alone. Exit code 0 when every analysis keeps the font.
#include <windows.h>
#include <usp10.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text) {
    std::string bytes(static_cast<size_t>(text.size()) * 4 + 1, '\0');
    bytes.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                                         &bytes[0], static_cast<int>(bytes.size()), nullptr, nullptr)));
    return bytes;
}

bool FontHasEveryCharacter(HDC dc, const std::wstring& run) {
    std::vector<WORD> glyphs(run.size());
    GetGlyphIndicesW(dc, run.c_str(), static_cast<int>(run.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
    for (WORD glyph : glyphs)
        if (glyph == 0xFFFF) return false;
    return true;
}

// The widths that the edit control's analysis gives the run's characters,
// the run standing after the prefix.
std::vector<int> RunWidths(HDC dc, const std::wstring& prefix, const std::wstring& run) {
    const std::wstring text = prefix + run;
    SCRIPT_STRING_ANALYSIS analysis = nullptr;
    const int length = static_cast<int>(text.size());
    if (FAILED(ScriptStringAnalyse(dc, text.c_str(), length, length * 3 / 2 + 16, -1,
                                   SSA_LINK | SSA_FALLBACK | SSA_GLYPHS, -1, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, &analysis)))
        return {};
    std::vector<int> widths(text.size());
    ScriptStringGetLogicalWidths(analysis, widths.data());
    ScriptStringFree(&analysis);
    return std::vector<int>(widths.begin() + static_cast<long>(prefix.size()), widths.end());
}

void PrintWidths(const char* what, const std::vector<int>& widths) {
    std::printf("%-22s", what);
    for (int width : widths) std::printf(" %2d", width);
    std::printf("\n");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring face = argc > 1 ? argv[1] : L"Noto Sans Devanagari";
    const std::wstring run = argc > 2 ? argv[2] : L"\u0939\u093F\u0928\u094D\u0926\u0940";
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
    const HGDIOBJ previous = SelectObject(dc, font);
    wchar_t chosen[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, chosen);
    std::printf("font: %s; has every character of \"%s\": %s\n", Utf8(chosen).c_str(), Utf8(run).c_str(),
                FontHasEveryCharacter(dc, run) ? "yes" : "no");
    const std::vector<int> alone = RunWidths(dc, L"", run);
    PrintWidths("the run alone:", alone);
    int status = 0;
    for (const wchar_t* prefix : {L":", L"\\"}) {
        const std::vector<int> widths = RunWidths(dc, prefix, run);
        const std::string what = "after \"" + Utf8(prefix) + "\":";
        PrintWidths(what.c_str(), widths);
        if (widths != alone) {
            std::printf("  -> drawn in another face than the selected font\n");
            status = 1;
        }
    }
    SelectObject(dc, previous);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    return status;
}
