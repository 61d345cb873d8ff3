// The system's and the libraries' headers that the unit tests read, compiled
// once into the precompiled header that the test programs share
// (tests/CMakeLists.txt). The string setting comes first, as in every
// translation unit of the build; Windows' headers come in as the platform
// layer includes them. The project's own headers stay out: the precompiled
// header is read as a system header, in which the compiler reports no
// warnings.
#pragma once

#include "vcl/StdStringConfig.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>
