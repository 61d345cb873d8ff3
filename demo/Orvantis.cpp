// The demo product's main program: one window titled with the product's name
// that the user can close.
#include <windows.h>

#include "Product.h"

namespace {

// Shows a single window with a line of text until it is closed. WinMain registers the class,
// creates the window and pumps messages; WindowProc adds the text and, when the window is
// destroyed, posts the quit message that ends the loop. The default handling of WM_CLOSE does the
// destroying.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        CreateWindowW(L"STATIC", L"" PRODUCT_NAME " is running.", WS_CHILD | WS_VISIBLE | SS_CENTER, 20, 50, 340, 20,
                      window, nullptr, reinterpret_cast<CREATESTRUCTW*>(lParam)->hInstance, nullptr);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // System colours are passed as index plus one, so that index 0 is not taken for a null brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"OrvantisMainWindow";
    if (!RegisterClassW(&windowClass)) return 1;
    HWND window = CreateWindowW(L"OrvantisMainWindow", L"" PRODUCT_NAME, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 400, 160, nullptr, nullptr, instance, nullptr);
    if (!window) return 1;
    ShowWindow(window, show);
    MSG message;
    // GetMessageW returns 0 for WM_QUIT and -1 on error; comparing with 0 ends the loop on both.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
