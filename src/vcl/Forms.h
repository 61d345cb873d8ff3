// Forms built from form definitions, and the application object that owns
// them, runs the message loop and shows the errors that leave event handlers.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Controls.h"
#include "StdCtrls.h"

namespace vcl {

enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

class TApplication;

class TForm : public TObject {
public:
    ~TForm() override;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    HWND Handle() const { return handle_; }
    std::string Caption() const;
    void SetCaption(const std::string& text);
    int ClientWidth() const { return clientWidth_; }
    int ClientHeight() const { return clientHeight_; }

    TControl& FindControl(const std::string& name) const;
    TNotifyEvent EventHandler(const std::string& name) const;
    // The controls in tab order, containers' contents in place of them.
    std::vector<TControl*> TabOrderedControls() const;
    TControl* ActiveControl() const;

    void Show();
    void Hide();
    // Closes the form: a modal form ends with mrCancel unless a result is
    // set; the main form ends the application.
    void Close();
    int ShowModal();
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result) { modalResult_ = result; }

    // Enter and Esc: the focused button, else the default one; the cancel
    // button. True when the key was taken.
    bool HandleDialogKey(const MSG& msg);
    // Gives the default frame to the focused button, as Enter presses it,
    // or to the default button when no button has the focus.
    void ShowDefaultButton();

    static TForm* FromWindow(HWND window);

protected:
    // The owner's window owns the form's; without an owner, the program's
    // application object does.
    explicit TForm(std::string resourceName, TApplication* owner = nullptr);

    template <class T>
    void Bind(const char* name, T*& field) {
        fields_[name] = [&field](TControl* control) {
            field = dynamic_cast<T*>(control);
            return field != nullptr;
        };
    }

    template <class F>
    void Event(const char* name, void (F::*method)(TObject*)) {
        handlers_[name] = [this, method](TObject* sender) { (static_cast<F*>(this)->*method)(sender); };
    }

    // Builds the window and its controls from the form definition, binds the
    // fields, then fires OnCreate.
    void Load();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void SetProperty(const std::string& name, const FormValue& value);
    void CreateWindowHandle();
    void CreateControls(const FormObject& object, TControl* parent);
    void BindFields();
    void ArrangeTabOrder();
    void FocusOnActivate(bool active);
    TButton* FindButton(bool (TButton::*role)() const) const;
    TControl* ControlFromWindow(HWND window) const;

    std::string resourceName_;
    TApplication* owner_;
    HWND handle_ = nullptr;
    HFONT font_ = nullptr;
    std::string caption_;
    int clientWidth_ = 0, clientHeight_ = 0;
    bool centred_ = false;
    std::string fontName_ = "MS Sans Serif";
    int fontHeight_ = -11;
    TNotifyEvent onCreate_;
    std::vector<std::unique_ptr<TControl>> controls_;
    std::map<std::string, TNotifyEvent> handlers_;
    std::map<std::string, std::function<bool(TControl*)>> fields_;
    int modalResult_ = mrNone;
    bool modal_ = false;
    HWND lastFocus_ = nullptr;
};

// Disables the thread's other windows while a modal window is shown, and
// gives the activation back afterwards.
class TaskWindowsDisabler {
public:
    explicit TaskWindowsDisabler(HWND except);
    ~TaskWindowsDisabler();
    TaskWindowsDisabler(const TaskWindowsDisabler&) = delete;
    TaskWindowsDisabler& operator=(const TaskWindowsDisabler&) = delete;

private:
    std::vector<HWND> disabled_;
    HWND active_;
};

class TApplication : public TObject {
public:
    // Also opens COM for this thread, closed again at the end.
    TApplication();
    ~TApplication() override;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // The hidden window that owns the forms and carries the title.
    HWND Handle() const { return handle_; }
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title);

    // Creates a form the application owns; the first one is the main form.
    template <class T>
    T* CreateForm() {
        auto form = std::make_unique<T>();
        T* created = form.get();
        if (!mainForm_) mainForm_ = created;
        forms_.push_back(std::move(form));
        return created;
    }
    TForm* MainForm() const { return mainForm_; }

    // Shows the main form and dispatches messages until Terminate.
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Dispatches what is waiting, without blocking.
    void ProcessMessages();
    // Waits for one message and dispatches it; false once the loop must end.
    bool HandleMessage();
    // The default error display.
    void ShowException(const std::exception& error);
    // A message box owned by the application and captioned with its title,
    // during which the program's other windows take no input.
    int ShowMessageBox(const std::string& text, UINT flags);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Dispatch(MSG& msg);

    HWND handle_ = nullptr;
    std::string title_;
    bool comInitialized_ = false;
    bool terminated_ = false;
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
};

// The one application object of the program, while it exists.
extern TApplication* Application;

}  // namespace vcl
