// Reads the windows of another program as an accessibility tool would, for
// the end-to-end tests: where a control is, what the windows show, which
// control has the focus.
//
//   wintool rect TITLE TEXT   screen rectangle "x y w h" of the control TEXT
//   wintool dump TITLE        one line per control: class|text|flags
//   wintool focus TITLE       text of the control that has the keyboard focus
//   wintool visible TITLE     exit code 0 when a visible window has the title
//   wintool foreground        title of the window that takes the keyboard input
//   wintool close TITLE       asks the window to close, as its close button does
//   wintool hold FILE         keeps FILE open, shared with nobody, until killed
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct TitleSearch {
    std::string title;
    HWND found;
};

BOOL CALLBACK MatchTitle(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<TitleSearch*>(parameter);
    char text[512] = {};
    GetWindowTextA(window, text, sizeof text);
    RECT box;
    // The application's own window is visible but has no size: skip it.
    if (search->title == text && IsWindowVisible(window) && GetWindowRect(window, &box) &&
        !IsRectEmpty(&box)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindTopLevel(const std::string& title) {
    TitleSearch search{title, nullptr};
    EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

BOOL CALLBACK CollectControl(HWND window, LPARAM parameter) {
    reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(window);
    return TRUE;
}

std::vector<HWND> Controls(HWND top) {
    std::vector<HWND> result;
    EnumChildWindows(top, CollectControl, reinterpret_cast<LPARAM>(&result));
    return result;
}

// Asks the control itself: an edit's text is not the window caption that
// GetWindowText reads across processes.
std::string TextOf(HWND window) {
    char text[1024] = {};
    DWORD_PTR length = 0;
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000,
                        &length);
    return text;
}

std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

HWND FocusOf(HWND top) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &info);
    return info.hwndFocus;
}

std::string Flags(HWND window, HWND focus) {
    std::string flags;
    if (ClassOf(window) == "Button" && SendMessageA(window, BM_GETCHECK, 0, 0) == BST_CHECKED) flags += " checked";
    if (window == focus) flags += " focused";
    if (!IsWindowEnabled(window)) flags += " disabled";
    if (!IsWindowVisible(window)) flags += " hidden";
    return flags;
}

int Fail(const char* what, const std::string& name) {
    std::fprintf(stderr, "wintool: %s: %s\n", what, name.c_str());
    return 1;
}

}  // namespace

int Hold(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Fail("cannot open", path);
    std::printf("holding\n");
    std::fflush(stdout);
    Sleep(INFINITE);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "foreground") {
        std::printf("%s\n", TextOf(GetForegroundWindow()).c_str());
        return 0;
    }
    if (argc < 3) return Fail("usage", "rect|dump|focus|visible|close TITLE [TEXT], hold FILE or foreground");
    std::string command = argv[1];
    if (command == "hold") return Hold(argv[2]);
    HWND top = FindTopLevel(argv[2]);
    if (command == "visible") return top ? 0 : 1;
    if (!top) return Fail("no visible window titled", argv[2]);
    if (command == "close") return PostMessageA(top, WM_SYSCOMMAND, SC_CLOSE, 0) ? 0 : 1;
    HWND focus = FocusOf(top);
    if (command == "focus") {
        std::printf("%s\n", focus ? TextOf(focus).c_str() : "");
        return 0;
    }
    for (HWND control : Controls(top)) {
        if (command == "dump") {
            std::printf("%s|%s|%s\n", ClassOf(control).c_str(), TextOf(control).c_str(),
                        Flags(control, focus).c_str());
        } else if (command == "rect" && argc > 3 && TextOf(control) == argv[3]) {
            RECT box;
            GetWindowRect(control, &box);
            std::printf("%ld %ld %ld %ld\n", box.left, box.top, box.right - box.left, box.bottom - box.top);
            return 0;
        }
    }
    return command == "dump" ? 0 : Fail("no control with the text", argc > 3 ? argv[3] : "");
}
