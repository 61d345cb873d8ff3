#include "DesktopShell.h"

#include <exdisp.h>
#include <shldisp.h>
#include <shlguid.h>

#include "ComObj.h"
#include "SysUtils.h"

namespace vcl {

namespace {

// A string in COM's own form (a BSTR), lent to the calls that take one and
// freed when the owner goes.
class TBStr {
public:
    explicit TBStr(const std::string& text) : text_(SysAllocString(platform::Wide(text).c_str())) {}
    ~TBStr() { SysFreeString(text_); }
    TBStr(const TBStr&) = delete;
    TBStr& operator=(const TBStr&) = delete;
    BSTR Get() const { return text_; }

private:
    BSTR text_;
};

VARIANT Variant(VARTYPE type) {
    VARIANT value;
    VariantInit(&value);
    value.vt = type;
    return value;
}

VARIANT IntegerVariant(LONG number) {
    VARIANT value = Variant(VT_I4);
    value.lVal = number;
    return value;
}

// A variant that lends a string the owner keeps.
VARIANT StringVariant(const TBStr& text) {
    VARIANT value = Variant(VT_BSTR);
    value.bstrVal = text.Get();
    return value;
}

// The application object of the shell that runs the desktop: the desktop's
// window among the shell's windows, its top-level browser, the browser's
// active view, the view's background object, and that folder view's
// application. False when any step fails.
bool FindDesktopShell(TComPtr<IShellDispatch2>& shell) {
    TComPtr<IShellWindows> windows;
    if (FAILED(platform::services().CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_ALL, IID_IShellWindows,
                                                     windows.Out())))
        return false;
    VARIANT desktop = IntegerVariant(CSIDL_DESKTOP), noRoot = Variant(VT_EMPTY);
    LONG window = 0;
    TComPtr<IDispatch> desktopWindow;
    // S_FALSE, and no object, when no window shows the desktop.
    if (windows->FindWindowSW(&desktop, &noRoot, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, desktopWindow.OutPtr()) !=
            S_OK ||
        !desktopWindow.Get())
        return false;
    TComPtr<IServiceProvider> services;
    TComPtr<IShellBrowser> browser;
    TComPtr<IShellView> view;
    TComPtr<IDispatch> background, application;
    TComPtr<IShellFolderViewDual> folderView;
    return SUCCEEDED(desktopWindow->QueryInterface(IID_IServiceProvider, services.Out())) &&
           SUCCEEDED(services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.Out())) &&
           SUCCEEDED(browser->QueryActiveShellView(view.OutPtr())) &&
           SUCCEEDED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.Out())) &&
           SUCCEEDED(background->QueryInterface(IID_IShellFolderViewDual, folderView.Out())) &&
           SUCCEEDED(folderView->get_Application(application.OutPtr())) &&
           SUCCEEDED(application->QueryInterface(IID_IShellDispatch2, shell.Out()));
}

// Asks the desktop's shell to start the program; false when it cannot.
bool ExecuteOnDesktop(const std::string& program, int show) {
    TComPtr<IShellDispatch2> shell;
    if (!FindDesktopShell(shell)) return false;
    const TBStr file(program), directory(GetCurrentDir());
    return SUCCEEDED(shell->ShellExecute(file.Get(), Variant(VT_EMPTY), StringVariant(directory), Variant(VT_EMPTY),
                                         IntegerVariant(show)));
}

}  // namespace

void StartAsDesktopUser(const std::string& program, int show) {
    if (!ExecuteOnDesktop(program, show)) platform::StartCommandLine(program, show);
}

}  // namespace vcl
