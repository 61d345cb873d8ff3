// The control classes that a form definition may name. The one place that
// knows them all: a new control is added here and in its own unit.
#pragma once

#include <memory>
#include <string>

#include "Controls.h"

namespace vcl {

// A new control of the class named; EFormError "Unknown control class %s" for
// a name that is not listed.
std::unique_ptr<TControl> NewControl(const std::string& className);

}  // namespace vcl
