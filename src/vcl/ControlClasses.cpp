/*
 * Maps a control's class name to a new object through a fixed table of names and factory
 * functions, searched in order.
 */
#include "ControlClasses.h"

#include "FileCtrl.h"
#include "StdCtrls.h"
#include "SysUtils.h"

namespace vcl {

namespace {

// Each instance has the same signature, so its address fits the table; T must derive from TControl
// and have a default constructor.
template <class T>
std::unique_ptr<TControl> Make() {
    return std::make_unique<T>();
}

struct ControlClass {
    const char* name;
    std::unique_ptr<TControl> (*make)();
};

const ControlClass KnownControlClasses[] = {
    {"TLabel", Make<TLabel>},
    {"TButton", Make<TButton>},
    {"TCheckBox", Make<TCheckBox>},
    {"TGroupBox", Make<TGroupBox>},
    {"TEdit", Make<TEdit>},
    {"TStaticText", Make<TStaticText>},
    {"TDirectoryListBox", Make<TDirectoryListBox>},
    {"TDriveComboBox", Make<TDriveComboBox>},
};

}  // namespace

std::unique_ptr<TControl> NewControl(const std::string& className) {
    // The match is exact, case included: "tlabel" raises the error.
    for (const ControlClass& controlClass : KnownControlClasses)
        if (className == controlClass.name) return controlClass.make();
    throw EFormError(Format("Unknown control class %s", className.c_str()));
}

}  // namespace vcl
