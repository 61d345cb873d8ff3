// A library planted where a program may look for a system library by its bare
// name: the test copies it under each such name. Loaded, it appends a line to
// planted.log in its own folder: its own path and the loading program's, as
// "LIBRARY|PROGRAM" in UTF-8. It exports nothing.
#include <windows.h>

namespace {

// Appends the text, in UTF-8, to the file; a failure leaves no line.
void AppendLine(const wchar_t* file, const wchar_t* text) {
    char line[4 * MAX_PATH + 4];
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, line, sizeof line, nullptr, nullptr);
    if (length <= 1) return;
    HANDLE log = CreateFileW(file, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(log, line, static_cast<DWORD>(length - 1), &written, nullptr);
    CloseHandle(log);
}

void RecordLoading(HINSTANCE self) {
    wchar_t library[MAX_PATH], program[MAX_PATH], log[MAX_PATH + 16], text[2 * MAX_PATH + 4];
    if (!GetModuleFileNameW(self, library, MAX_PATH) || !GetModuleFileNameW(nullptr, program, MAX_PATH)) return;
    lstrcpyW(log, library);
    wchar_t* name = log;
    for (wchar_t* c = log; *c; ++c)
        if (*c == L'\\') name = c + 1;
    lstrcpyW(name, L"planted.log");
    lstrcpyW(text, library);
    lstrcatW(text, L"|");
    lstrcatW(text, program);
    lstrcatW(text, L"\n");
    AppendLine(log, text);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) RecordLoading(self);
    return TRUE;
}
