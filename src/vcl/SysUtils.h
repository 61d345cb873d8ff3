// Errors that carry a message, and printf-style formatting of 8-bit strings.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <exception>
#include <string>

namespace vcl {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

#define VCL_EXCEPTION_KIND(Kind, Base)   \
    class Kind : public Base {           \
    public:                              \
        using Base::Base;                \
    }

VCL_EXCEPTION_KIND(EResNotFound, Exception);
VCL_EXCEPTION_KIND(EStreamError, Exception);
VCL_EXCEPTION_KIND(EReadError, EStreamError);
VCL_EXCEPTION_KIND(EWriteError, EStreamError);
VCL_EXCEPTION_KIND(EFCreateError, EStreamError);
VCL_EXCEPTION_KIND(EZlibError, Exception);
VCL_EXCEPTION_KIND(ECompressionError, EZlibError);
VCL_EXCEPTION_KIND(EDecompressionError, EZlibError);
VCL_EXCEPTION_KIND(EIntfCastError, Exception);
VCL_EXCEPTION_KIND(EStringListError, Exception);
VCL_EXCEPTION_KIND(EFormError, Exception);

#undef VCL_EXCEPTION_KIND

// An operating-system failure with its error code.
class EOSCodeError : public Exception {
public:
    EOSCodeError(std::string message, std::uint32_t code)
        : Exception(std::move(message)), code_(code) {}
    std::uint32_t ErrorCode() const noexcept { return code_; }

private:
    std::uint32_t code_;
};

class EOleSysError : public EOSCodeError {
public:
    using EOSCodeError::EOSCodeError;
};

class EInOutError : public EOSCodeError {
public:
    using EOSCodeError::EOSCodeError;
};

// The system's text for an error code, without trailing spaces, control
// characters and full stops; empty when the system has none.
std::string SysErrorMessage(std::uint32_t code);

// The process's current directory.
std::string GetCurrentDir();

// Whether two texts are the same but for the case of their ASCII letters, as
// the registry and the file system match the names this program writes.
bool SameText(const std::string& a, const std::string& b);

// printf-style formatting into a new string, with the conversions of the
// Windows C runtime.
std::string Format(const char* format, ...) __attribute__((format(ms_printf, 1, 2)));
// The same for an argument list that the caller has started.
std::string FormatArgs(const char* format, va_list args);

}  // namespace vcl
