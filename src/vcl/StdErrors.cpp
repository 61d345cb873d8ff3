// The standard library's error reports, replaced for the size of the program.
// Each replaces all the functions of one object of the library (libstdc++.a's
// functexcept.o and vterminate.o), so that the linker never takes that object;
// the build checks that it does not (cmake/StdReplacements.cmake).
//
// The library reports its errors (a position out of range, a container grown
// past its maximum, ...) through the std::__throw_* functions. Its own
// versions build the standard exception classes, whose reference-counted
// strings bring the library's older string code into the program.
// These raise the class library's Exception with the same message instead,
// which every handler here shows as it showed the standard one; allocation
// and cast failures keep their standard classes, which hold no string.
#include <cstdarg>
#include <cstdlib>
#include <new>
#include <string>
#include <typeinfo>

#include "vcl/SysUtils.h"

namespace std {

void __throw_bad_exception() { throw bad_exception(); }
void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }

void __throw_logic_error(const char* what) { throw vcl::Exception(what); }
void __throw_domain_error(const char* what) { throw vcl::Exception(what); }
void __throw_invalid_argument(const char* what) { throw vcl::Exception(what); }
void __throw_length_error(const char* what) { throw vcl::Exception(what); }
void __throw_out_of_range(const char* what) { throw vcl::Exception(what); }
void __throw_runtime_error(const char* what) { throw vcl::Exception(what); }
void __throw_range_error(const char* what) { throw vcl::Exception(what); }
void __throw_overflow_error(const char* what) { throw vcl::Exception(what); }
void __throw_underflow_error(const char* what) { throw vcl::Exception(what); }

// The message names the failed check and the values it compared; the library
// writes sizes with C99's %zu, which the Windows C runtime spells %Iu.
void __throw_out_of_range_fmt(const char* format, ...) {
    std::string windowsFormat = format;
    for (size_t at = windowsFormat.find("%zu"); at != std::string::npos; at = windowsFormat.find("%zu", at))
        windowsFormat.replace(at, 3, "%Iu");
    va_list args;
    va_start(args, format);
    std::string message = vcl::FormatArgs(windowsFormat.c_str(), args);
    va_end(args);
    throw vcl::Exception(message);
}

}  // namespace std

// A GUI program has no console to name an escaped exception's type on, so the
// library's verbose terminate handler (and the demangler it drags in) is
// replaced by a plain end of the process.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
