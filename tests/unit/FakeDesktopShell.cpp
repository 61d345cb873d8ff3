#include "FakeDesktopShell.h"

#include <exdisp.h>
#include <shldisp.h>
#include <shlguid.h>

namespace testing_support {

namespace {

// The count is one total over all the fakes, so it tells that a reference is still held but not to
// which object.
struct ShellState {
    ShellStep failing = ShellStep::None;
    int references = 0;
    std::vector<ShellExecution> executions;
    std::function<void()> onExecute;
};

// One state for each stand-in in force, the innermost last.
std::vector<ShellState>& States() {
    static std::vector<ShellState> states;
    return states;
}

ShellState& State() { return States().back(); }

// A state names a single failing step, and None matches no step that a fake asks about, so then
// every step succeeds.
bool Fails(ShellStep step) { return State().failing == step; }

// Hands out one more reference to an interface of a fake.
HRESULT HandOut(IUnknown* object, void** out) {
    // The count goes up on behalf of the caller, who owes one Release. The pointer is stored as
    // IUnknown, which has the same address as the singly inherited interface it came from; an
    // object with several bases must therefore be cast to the right one before it is passed in.
    object->AddRef();
    *out = object;
    return S_OK;
}

// COM expects the out pointer to be null after a refusal, so that callers can test it or release
// it without a stale value.
HRESULT NoInterface(void** out) {
    *out = nullptr;
    return E_NOINTERFACE;
}

// The methods that the way to the shell never calls.
#define NOT_CALLED(method, ...) \
    HRESULT STDMETHODCALLTYPE method(__VA_ARGS__) override { return E_NOTIMPL; }
// These methods are pure virtual in every interface derived from IDispatch, so a fake of such an
// interface must define them before an object of it can be made.
#define DISPATCH_NOT_CALLED                                              \
    NOT_CALLED(GetTypeInfoCount, UINT*)                                  \
    NOT_CALLED(GetTypeInfo, UINT, LCID, ITypeInfo**)                     \
    NOT_CALLED(GetIDsOfNames, REFIID, LPOLESTR*, UINT, LCID, DISPID*)    \
    NOT_CALLED(Invoke, DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
#define OLE_WINDOW_NOT_CALLED        \
    NOT_CALLED(GetWindow, HWND*)     \
    NOT_CALLED(ContextSensitiveHelp, BOOL)

// A fake's references, counted in the shared state.
template <class Interface>
class Counted : public Interface {
public:
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++State().references); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--State().references); }
};

// A null BSTR is a valid empty string in COM, so it becomes an empty string here.
std::string Text(BSTR text) { return text ? platform::Utf8(text) : std::string(); }

class FakeApplication : public Counted<IShellDispatch2> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        // Only the last interface is withheld when ShellDispatch fails. The object still answers
        // as IDispatch, so the caller gets as far as asking for IShellDispatch2.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IShellDispatch ||
            (iid == IID_IShellDispatch2 && !Fails(ShellStep::ShellDispatch)))
            return HandOut(this, out);
        return NoInterface(out);
    }
    HRESULT STDMETHODCALLTYPE ShellExecute(BSTR file, VARIANT arguments, VARIANT directory, VARIANT operation,
                                           VARIANT show) override {
        // Arguments and operation are kept as variant types only. A directory that is not a BSTR
        // is recorded as "<not a string>" and a show value that is not VT_I4 as -1, so a wrong
        // type shows up in the record instead of being read from the wrong union member.
        State().executions.push_back({Text(file), arguments.vt,
                                      directory.vt == VT_BSTR ? Text(directory.bstrVal) : "<not a string>",
                                      operation.vt, show.vt == VT_I4 ? static_cast<int>(show.lVal) : -1});
        // Runs after the call is recorded, so the action already finds it in Executions(), and
        // before the result is chosen, so a call that is set to fail is recorded and acted on as
        // well.
        if (State().onExecute) State().onExecute();
        return Fails(ShellStep::Execute) ? E_FAIL : S_OK;
    }
    DISPATCH_NOT_CALLED
    NOT_CALLED(get_Application, IDispatch**)
    NOT_CALLED(get_Parent, IDispatch**)
    NOT_CALLED(NameSpace, VARIANT, Folder**)
    NOT_CALLED(BrowseForFolder, LONG, BSTR, LONG, VARIANT, Folder**)
    NOT_CALLED(Windows, IDispatch**)
    NOT_CALLED(Open, VARIANT)
    NOT_CALLED(Explore, VARIANT)
    NOT_CALLED(MinimizeAll)
    NOT_CALLED(UndoMinimizeALL)
    NOT_CALLED(FileRun)
    NOT_CALLED(CascadeWindows)
    NOT_CALLED(TileVertically)
    NOT_CALLED(TileHorizontally)
    NOT_CALLED(ShutdownWindows)
    NOT_CALLED(Suspend)
    NOT_CALLED(EjectPC)
    NOT_CALLED(SetTime)
    NOT_CALLED(TrayProperties)
    NOT_CALLED(Help)
    NOT_CALLED(FindFiles)
    NOT_CALLED(FindComputer)
    NOT_CALLED(RefreshMenu)
    NOT_CALLED(ControlPanelItem, BSTR)
    NOT_CALLED(IsRestricted, BSTR, BSTR, LONG*)
    NOT_CALLED(FindPrinter, BSTR, BSTR, BSTR)
    NOT_CALLED(GetSystemInformation, BSTR, VARIANT*)
    NOT_CALLED(ServiceStart, BSTR, VARIANT, VARIANT*)
    NOT_CALLED(ServiceStop, BSTR, VARIANT, VARIANT*)
    NOT_CALLED(IsServiceRunning, BSTR, VARIANT*)
    NOT_CALLED(CanStartStopService, BSTR, VARIANT*)
    NOT_CALLED(ShowBrowserBar, BSTR, VARIANT, VARIANT*)
};

class FakeFolderView : public Counted<IShellFolderViewDual> {
public:
    explicit FakeFolderView(FakeApplication& application) : application_(application) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        // With FolderView failing, the background still exists as a plain IDispatch; just the step
        // to the folder view interface is refused.
        if (iid == IID_IUnknown || iid == IID_IDispatch ||
            (iid == IID_IShellFolderViewDual && !Fails(ShellStep::FolderView)))
            return HandOut(this, out);
        return NoInterface(out);
    }
    HRESULT STDMETHODCALLTYPE get_Application(IDispatch** application) override {
        if (Fails(ShellStep::Application)) return E_FAIL;
        return HandOut(&application_, reinterpret_cast<void**>(application));
    }
    DISPATCH_NOT_CALLED
    NOT_CALLED(get_Parent, IDispatch**)
    NOT_CALLED(get_Folder, Folder**)
    NOT_CALLED(SelectedItems, FolderItems**)
    NOT_CALLED(get_FocusedItem, FolderItem**)
    NOT_CALLED(SelectItem, VARIANT*, int)
    NOT_CALLED(PopupItemMenu, FolderItem*, VARIANT, VARIANT, BSTR*)
    NOT_CALLED(get_Script, IDispatch**)
    NOT_CALLED(get_ViewOptions, LONG*)

private:
    FakeApplication& application_;
};

class FakeView : public Counted<IShellView> {
public:
    explicit FakeView(FakeFolderView& background) : background_(background) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IOleWindow || iid == IID_IShellView) return HandOut(this, out);
        return NoInterface(out);
    }
    HRESULT STDMETHODCALLTYPE GetItemObject(UINT item, REFIID iid, void** out) override {
        // Answers only for the background item asked for as IDispatch. The caller has to query the
        // result for the folder view interface, which is a step that can fail on its own.
        if (Fails(ShellStep::Background) || item != SVGIO_BACKGROUND || iid != IID_IDispatch) return NoInterface(out);
        return HandOut(static_cast<IDispatch*>(&background_), out);
    }
    OLE_WINDOW_NOT_CALLED
    NOT_CALLED(TranslateAccelerator, MSG*)
    NOT_CALLED(EnableModeless, BOOL)
    NOT_CALLED(UIActivate, UINT)
    NOT_CALLED(Refresh)
    NOT_CALLED(CreateViewWindow, IShellView*, LPCFOLDERSETTINGS, IShellBrowser*, RECT*, HWND*)
    NOT_CALLED(DestroyViewWindow)
    NOT_CALLED(GetCurrentInfo, LPFOLDERSETTINGS)
    NOT_CALLED(AddPropertySheetPages, DWORD, LPFNSVADDPROPSHEETPAGE, LPARAM)
    NOT_CALLED(SaveViewState)
    NOT_CALLED(SelectItem, PCUITEMID_CHILD, SVSIF)

private:
    FakeFolderView& background_;
};

class FakeBrowser : public Counted<IShellBrowser> {
public:
    explicit FakeBrowser(FakeView& view) : view_(view) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IOleWindow || iid == IID_IShellBrowser) return HandOut(this, out);
        return NoInterface(out);
    }
    HRESULT STDMETHODCALLTYPE QueryActiveShellView(IShellView** view) override {
        // The view is handed out directly as IShellView, without a QueryInterface, so this is the
        // one place where the View step can fail.
        if (Fails(ShellStep::View)) return E_FAIL;
        return HandOut(&view_, reinterpret_cast<void**>(view));
    }
    OLE_WINDOW_NOT_CALLED
    NOT_CALLED(InsertMenusSB, HMENU, LPOLEMENUGROUPWIDTHS)
    NOT_CALLED(SetMenuSB, HMENU, HOLEMENU, HWND)
    NOT_CALLED(RemoveMenusSB, HMENU)
    NOT_CALLED(SetStatusTextSB, LPCWSTR)
    NOT_CALLED(EnableModelessSB, BOOL)
    NOT_CALLED(TranslateAcceleratorSB, MSG*, WORD)
    NOT_CALLED(BrowseObject, PCUIDLIST_RELATIVE, UINT)
    NOT_CALLED(GetViewStateStream, DWORD, IStream**)
    NOT_CALLED(GetControlWindow, UINT, HWND*)
    NOT_CALLED(SendControlMsg, UINT, UINT, WPARAM, LPARAM, LRESULT*)
    NOT_CALLED(OnViewWindowActive, IShellView*)
    NOT_CALLED(SetToolbarItems, LPTBBUTTONSB, UINT, UINT)

private:
    FakeView& view_;
};

// The desktop's window among the shell's windows: a dispatch object that
// offers its top-level browser as a service.
class FakeDesktopWindow : public IDispatch, public IServiceProvider {
public:
    explicit FakeDesktopWindow(FakeBrowser& browser) : browser_(browser) {}
    // Counted takes a single interface, while this class has two, each with its own IUnknown. One
    // pair of methods here overrides both.
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++State().references); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--State().references); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        // IUnknown is answered through the IDispatch base each time, since COM requires one
        // identity per object; a bare conversion of this to IUnknown would be ambiguous.
        if (iid == IID_IUnknown || iid == IID_IDispatch) return HandOut(static_cast<IDispatch*>(this), out);
        if (iid == IID_IServiceProvider && !Fails(ShellStep::ServiceProvider))
            return HandOut(static_cast<IServiceProvider*>(this), out);
        return NoInterface(out);
    }
    HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID iid, void** out) override {
        // Both the service and the interface must match, so a caller that asks for another service
        // gets no browser.
        if (Fails(ShellStep::Browser) || service != SID_STopLevelBrowser || iid != IID_IShellBrowser)
            return NoInterface(out);
        return HandOut(&browser_, out);
    }
    DISPATCH_NOT_CALLED

private:
    FakeBrowser& browser_;
};

class FakeShellWindows : public Counted<IShellWindows> {
public:
    explicit FakeShellWindows(FakeDesktopWindow& desktop) : desktop_(desktop) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IShellWindows) return HandOut(this, out);
        return NoInterface(out);
    }
    // Finds the desktop's window when asked for it, with its dispatch object.
    HRESULT STDMETHODCALLTYPE FindWindowSW(VARIANT*, VARIANT*, int windowClass, LONG* window, int options,
                                           IDispatch** found) override {
        *found = nullptr;
        // S_FALSE passes the SUCCEEDED test, so a caller has to look at the null pointer or the
        // exact result to see that no window was found. Leaving out SWFO_NEEDDISPATCH ends here
        // too.
        if (Fails(ShellStep::FindWindow) || windowClass != SWC_DESKTOP || !(options & SWFO_NEEDDISPATCH))
            return S_FALSE;
        *window = 0x10010;
        return HandOut(static_cast<IDispatch*>(&desktop_), reinterpret_cast<void**>(found));
    }
    DISPATCH_NOT_CALLED
    NOT_CALLED(get_Count, LONG*)
    NOT_CALLED(Item, VARIANT, IDispatch**)
    NOT_CALLED(_NewEnum, IUnknown**)
    NOT_CALLED(Register, IDispatch*, LONG, int, LONG*)
    NOT_CALLED(RegisterPending, LONG, VARIANT*, VARIANT*, int, LONG*)
    NOT_CALLED(Revoke, LONG)
    NOT_CALLED(OnNavigate, LONG, VARIANT*)
    NOT_CALLED(OnActivated, LONG, VARIANT_BOOL)
    NOT_CALLED(OnCreated, LONG, IUnknown*)
    NOT_CALLED(ProcessAttachDetach, VARIANT_BOOL)

private:
    FakeDesktopWindow& desktop_;
};

// The whole chain, one object of each kind.
struct FakeShell {
    // Declared from the far end of the chain to its start, because each object is initialised with
    // a reference to the one above it. Members are built in this order, so moving one would bind a
    // reference to an object not yet made.
    FakeApplication application;
    FakeFolderView background{application};
    FakeView view{background};
    FakeBrowser browser{view};
    FakeDesktopWindow desktop{browser};
    FakeShellWindows windows{desktop};
};

HRESULT WINAPI CreateFakeShellWindows(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* out) {
    if (clsid != CLSID_ShellWindows) return ::CoCreateInstance(clsid, outer, context, iid, out);
    if (Fails(ShellStep::Create)) {
        *out = nullptr;
        return REGDB_E_CLASSNOTREG;
    }
    static FakeShell shell;
    return shell.windows.QueryInterface(iid, out);
}

}  // namespace

FakeDesktopShell::FakeDesktopShell(ShellStep failing)
    : create_(&platform::Services::CoCreateInstance, CreateFakeShellWindows) {
    States().push_back({failing, 0, {}, {}});
}

FakeDesktopShell::~FakeDesktopShell() { States().pop_back(); }

void FakeDesktopShell::OnExecute(std::function<void()> action) { State().onExecute = std::move(action); }

const std::vector<ShellExecution>& FakeDesktopShell::Executions() const { return State().executions; }

int FakeDesktopShell::HeldReferences() const { return State().references; }

}  // namespace testing_support
