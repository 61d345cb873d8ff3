// Included first in every C++ translation unit of the Windows builds (see
// cmake/StdReplacements.cmake). The library's explicit instantiation of
// std::string (libstdc++.a's string-inst.o) holds every member of the class,
// and a program that links it keeps them all; the library's own setting -1
// turns off its extern template declarations for basic_string only (both
// std::string and std::wstring), so each program instantiates just the
// members it calls. The other extern templates, and the library's
// assertions, stay as they are.
#pragma once

#include <bits/c++config.h>

#if !defined(_GLIBCXX_EXTERN_TEMPLATE)
#error "The standard library no longer has _GLIBCXX_EXTERN_TEMPLATE: src/vcl/StdStringConfig.h no longer fits it (see the size choices in docs/design.md)."
#endif
#undef _GLIBCXX_EXTERN_TEMPLATE
#define _GLIBCXX_EXTERN_TEMPLATE -1
