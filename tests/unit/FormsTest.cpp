// The class library's forms: reading definitions, binding, modal results,
// dialog keys and the default error display.
#include <gtest/gtest.h>

#include <functional>

#include "TestSupport.h"
#include "vcl/Application.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"

using namespace testing_support;
using namespace vcl;

namespace {

// The form under test. Its handlers leave traces that a test can check: btThrow's click raises an
// error for the default display, and btOK's click is counted.
class TTestForm : public TForm {
public:
    // Names are registered before Load, which resolves those in the definition against them: a
    // handler name missing here makes the constructor throw, as the UNKNOWNHANDLER definition
    // shows.
    explicit TTestForm(const char* resource = "TESTFORM") : TForm(resource, *Application) {
        Bind("edName", edName);
        Bind("btOK", btOK);
        Bind("btThrow", btThrow);
        Bind("btCancel", btCancel);
        Event("btThrowClick", &TTestForm::btThrowClick);
        Event("btOKClick", &TTestForm::btOKClick);
        Load();
    }
    // The tests dereference these four without a check, so TESTFORM has to define a control under
    // each name.
    TEdit* edName = nullptr;
    TButton* btOK = nullptr;
    TButton* btThrow = nullptr;
    TButton* btCancel = nullptr;
    int okClicks = 0;

    // The message has no full stop; the one that the tests see in the box is added by the display.
    void btThrowClick(TObject*) { throw EWriteError("Stream write error"); }
    void btOKClick(TObject*) { ++okClicks; }
};

// Builds the form inside the lambda, so an error thrown by its constructor is what gets returned,
// as class name and message.
Raised LoadError(const char* resource) {
    return RaisedBy([resource] { TTestForm form(resource); });
}

}  // namespace

TEST(FormReader, ReadsNestedObjectsAndEveryKindOfValue) {
    FormObject root = ReadFormDefinition(
        "object Main: TMain\n"
        "  Caption = 'It''s %s'\n"
        "  Font.Height = -11\n"
        "  object Box: TGroupBox\n"
        "    Anchors = [akRight, akBottom]\n"
        "    object Inner: TButton\n"
        "      Default = True\n"
        "    end\n"
        "  end\n"
        "end\n");
    EXPECT_EQ(root.name, "Main");
    EXPECT_EQ(root.className, "TMain");
    // The nested object is not counted among the properties; it goes to children.
    ASSERT_EQ(root.properties.size(), 2u);
    // The doubled apostrophe is read as one, and the percent sign is plain text.
    EXPECT_EQ(root.properties[0].second.AsString("Caption"), "It's %s");
    // A dotted name stays one property name; no object named Font is made of it.
    EXPECT_EQ(root.properties[1].first, "Font.Height");
    EXPECT_EQ(root.properties[1].second.AsInteger("Font.Height"), -11);
    ASSERT_EQ(root.children.size(), 1u);
    const FormObject& box = root.children[0];
    EXPECT_EQ(box.properties[0].second.items, (std::vector<std::string>{"akRight", "akBottom"}));
    ASSERT_EQ(box.children.size(), 1u);
    EXPECT_TRUE(box.children[0].properties[0].second.AsBoolean("Default"));
}

TEST(FormReader, RejectsMalformedTextWithItsLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"object A: TA\n  Caption 'x'\nend", "Form definition, line 2: '=' expected after Caption"},
        {"object A: TA\n  Caption = 'x\nend", "Form definition, line 2: unterminated string"},
        {"object A TA\nend", "Form definition, line 1: ':' expected after the object name"},
        {"object A: TA\n  Left = 1\n", "Form definition, line 3: name expected"},
        {"object A: TA\nend\nend", "Form definition, line 3: text after the last 'end'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RaisedBy([&] { ReadFormDefinition(c.text); }), (Raised{"EFormError", c.message})) << c.text;
}

TEST(TForm, FailsLoudlyOnNamesItDoesNotKnow) {
    EXPECT_EQ(LoadError("UNKNOWNHANDLER"), (Raised{"EFormError", "UNKNOWNHANDLER: unknown event handler NoSuchHandler"}));
    EXPECT_EQ(LoadError("UNKNOWNCLASS"), (Raised{"EFormError", "Unknown control class TNoSuchControl"}));
}

TEST(TForm, MissingDefinitionIsAResourceError) {
    EXPECT_EQ(LoadError("NOSUCHFORM"), (Raised{"EResNotFound", "Resource NOSUCHFORM not found"}));
}

TEST(TForm, BuildsItsWindowAndControlsFromTheDefinition) {
    TTestForm form;
    EXPECT_EQ(form.Caption(), "It's a test");
    RECT client;
    // The client area is measured, so the caption and borders of the current theme do not matter.
    // Its left and top are 0, which makes right and bottom the width and height.
    GetClientRect(form.Handle(), &client);
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 120);
    EXPECT_EQ(GetParent(form.btOK->Handle()), form.Handle());
    EXPECT_EQ(form.btOK->Caption(), "OK");
    // The form is a top-level window, so the application's window is its owner, whereas the button
    // above is a child of the form.
    EXPECT_EQ(GetWindow(form.Handle(), GW_OWNER), Application->Handle());
}

TEST(TForm, ShowModalEndsWithTheResultOfTheKeyOrCommand) {
    const struct {
        const char* what;
        // Runs before ShowModal, so it may only set the focus and post: a message sent from here
        // would be handled before the modal loop has begun.
        void (*act)(TTestForm&);
        int result;
    } cases[] = {
        {"Enter in the edit presses the default button",
         [](TTestForm& f) { f.edName->SetFocus(); PostKeyToFocus(VK_RETURN); }, mrOk},
        {"Enter on a button presses that button",
         [](TTestForm& f) { f.btThrow->SetFocus(); PostKeyToFocus(VK_RETURN); PostKeyToFocus(VK_ESCAPE); }, mrCancel},
        {"Esc presses the cancel button", [](TTestForm&) { PostKeyToFocus(VK_ESCAPE); }, mrCancel},
        {"the close command", [](TTestForm& f) { PostMessageA(f.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); }, mrCancel},
    };
    // Takes the error box that btThrow raises in the second case, which would otherwise wait for a
    // user.
    MessageBoxRecorder boxes;
    for (const auto& c : cases) {
        TTestForm form;
        form.Show();
        Application->ProcessMessages();
        c.act(form);  // posted: the modal loop takes them
        EXPECT_EQ(form.ShowModal(), c.result) << c.what;
    }
    // In the second case the result alone proves little, since the Esc that follows gives mrCancel
    // even if Enter did nothing. The one recorded box shows that the handler ran and that the loop
    // went on after its error.
    EXPECT_EQ(boxes.Calls().size(), 1u) << "Enter on btThrow pressed it";
}

TEST(TForm, TakesTheFocusToTheFirstControlInTabOrder) {
    TTestForm form;
    form.Show();
    Application->ProcessMessages();
    EXPECT_TRUE(form.btOK->Focused());
    std::vector<std::string> names;
    for (TControl* control : form.TabOrderedControls()) names.push_back(control->Name());
    // This is not the order of the Bind calls, where edName comes first.
    EXPECT_EQ(names, (std::vector<std::string>{"btOK", "edName", "btThrow", "btCancel"}));
    PressKey(VK_TAB);
    EXPECT_TRUE(form.edName->Focused());
}

TEST(Application, ShowsAnErrorThatLeavesAHandlerAndGoesOn) {
    MessageBoxRecorder boxes;
    TTestForm form;
    form.Show();
    Application->ProcessMessages();
    // Sent, not posted: the handler throws before this call returns, so the library has to catch
    // the error inside its own message handling.
    SendMessageA(form.btThrow->Handle(), BM_CLICK, 0, 0);
    Application->ProcessMessages();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    const MessageBoxCall& call = boxes.Calls()[0];
    EXPECT_EQ(call.owner, Application->Handle());
    EXPECT_EQ(call.text, "Stream write error.");
    EXPECT_EQ(call.caption, "Setup");
    EXPECT_EQ(call.flags, static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_EQ(call.flags, 0x10u);
    EXPECT_TRUE(IsWindowEnabled(form.Handle())) << "the form takes input again";
    SendMessageA(form.btOK->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(form.okClicks, 1) << "the program goes on";
}

// The last character decides: an apostrophe, an exclamation mark and the full stop itself do not
// sort after the full stop, while digits and letters do. In UTF-8 "é" ends in the byte 0xA9, which
// would be negative as a signed char and sort before it. An empty message stays empty.
TEST(Application, AppendsAFullStopOnlyAfterCharactersThatSortAfterIt) {
    const struct {
        std::string message, shown;
    } cases[] = {
        {"Invalid destination folder", "Invalid destination folder."},
        {"Failed to set data for 'InstallDir'", "Failed to set data for 'InstallDir'"},
        {"Already ends.", "Already ends."},
        {"Bang!", "Bang!"},
        {"Code 1", "Code 1."},
        {"Accent é", "Accent é."},
        {"Ошибка", "Ошибка."},
        {"", ""},
    };
    MessageBoxRecorder boxes;
    for (const auto& c : cases) Application->ShowException(Exception(c.message));
    // Even the empty message brings up a box, so box i belongs to case i below.
    ASSERT_EQ(boxes.Calls().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(boxes.Calls()[i].text, cases[i].shown);
}

// The focus moved by the dialog keys and by clicks, through the message loop;
// after each move exactly one button wears the default frame.
TEST(TForm, GivesTheDefaultFrameToTheFocusedButtonElseToTheDefaultOne) {
    TTestForm form;
    form.Show();
    Application->ProcessMessages();
    // Joins the names of all framed buttons, so comparing with a single name also proves that no
    // other has the frame: two would give "btOKbtThrow", none an empty string.
    auto framed = [&form] {
        std::string names;
        // The button type is a number in the low bits of the style, not a flag, so it is masked
        // out and compared whole.
        for (TButton* button : {form.btOK, form.btThrow, form.btCancel})
            if ((GetWindowLongA(button->Handle(), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                names += button->Name();
        return names;
    };
    auto tab = [] { PressKey(VK_TAB); };
    auto click = [](TControl* control) {
        // Captures the pointer by value, because the returned function runs after click has
        // returned.
        return [control] {
            PostMessageA(control->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, 0);
            PostMessageA(control->Handle(), WM_LBUTTONUP, 0, 0);
            Application->ProcessMessages();
        };
    };
    // Each step starts from the focus that the one before left, so the order matters. With the
    // focus in the edit the frame falls back to btOK, and the last Tab wraps round from btCancel
    // to btOK.
    const struct {
        std::function<void()> move;
        TControl* focused;
        const char* framed;
    } steps[] = {
        {[] {}, form.btOK, "btOK"},
        {tab, form.edName, "btOK"},
        {tab, form.btThrow, "btThrow"},
        {tab, form.btCancel, "btCancel"},
        {click(form.edName), form.edName, "btOK"},
        {click(form.btCancel), form.btCancel, "btCancel"},
        {tab, form.btOK, "btOK"},
    };
    for (const auto& step : steps) {
        step.move();
        // Stops the test on a wrong focus, since the later steps would all start from the wrong
        // control.
        ASSERT_TRUE(step.focused->Focused()) << step.focused->Name();
        EXPECT_EQ(framed(), step.framed) << "focus on " << step.focused->Name();
    }
}

namespace {

// Globals, because the replacements below are plain function pointers and cannot capture a test's
// variables.
int comOpened = 0;
int comClosed = 0;
HRESULT openResult = S_OK;

HRESULT WINAPI CountingCoInitialize(LPVOID) {
    ++comOpened;
    return openResult;
}

void WINAPI CountingCoUninitialize() { ++comClosed; }

}  // namespace

namespace {

// A failed call leaves the message as it was: whatever the stack held.
BOOL WINAPI FailingGetMessage(LPMSG msg, HWND, UINT, UINT) {
    // Looks like a real quit message with a telling exit code: a loop that read it despite the
    // failure would pass 0xBAD on.
    msg->message = WM_QUIT;
    msg->wParam = 0xBAD;
    // GetMessage reports failure as -1, which a plain test for nonzero would take for a message.
    return -1;
}

}  // namespace

TEST(Application, EndsItsLoopWithoutReadingTheMessageWhenGettingOneFails) {
    platform::ScopedOverride<decltype(&::GetMessageW)> failing(&platform::Services::GetMessageW, FailingGetMessage);
    EXPECT_FALSE(Application->HandleMessage());
    MSG quit;
    // Removing the message also keeps it from ending the loop of a later test on this thread.
    ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the loops around end too";
    EXPECT_EQ(quit.wParam, 0u);
}

TEST(Application, OpensComForItsLifetimeAndClosesItOnlyWhenOpened) {
    // S_FALSE means that COM was already open on the thread; it is a success and still needs its
    // own CoUninitialize. RPC_E_CHANGED_MODE is a failure and must not be balanced by one.
    const HRESULT results[] = {S_OK, S_FALSE, RPC_E_CHANGED_MODE};
    platform::ScopedOverride<decltype(&::CoInitialize)> open(&platform::Services::CoInitialize, CountingCoInitialize);
    platform::ScopedOverride<decltype(&::CoUninitialize)> close(&platform::Services::CoUninitialize,
                                                                CountingCoUninitialize);
    TApplication* const testsApplication = Application;
    for (HRESULT result : results) {
        openResult = result;
        // Counted afresh for each result: the block below builds an application and destroys it at
        // its closing brace, so both calls have happened before the checks.
        comOpened = comClosed = 0;
        { TApplication application; }
        EXPECT_EQ(comOpened, 1);
        EXPECT_EQ(comClosed, SUCCEEDED(result) ? 1 : 0) << std::hex << result;
    }
    // Later tests use this global, so it must point to the object that outlives the loop, not to
    // one destroyed in it.
    Application = testsApplication;
}
