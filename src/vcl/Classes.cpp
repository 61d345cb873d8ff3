/*
 * Gives the streams and the string list their working parts. ReadBuffer and WriteBuffer are built
 * on the virtual Read and Write, which report a short transfer by their count; the buffer calls
 * turn a shortfall into an exception. Resource bytes are read in place from the loaded module,
 * while file data goes straight to a Windows handle with no buffer between.
 */
#include "Classes.h"

#include <algorithm>
#include <cstring>

#include "SysUtils.h"

namespace vcl {

TResourceBytes LoadOwnResource(const char* name) {
    const platform::Services& os = platform::services();
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC info = os.FindResourceW(module, platform::Wide(name).c_str(), RT_RCDATA);
    // Each step runs only if the one before succeeded, so a failure anywhere ends as a null data
    // pointer and one exception.
    HGLOBAL loaded = info ? os.LoadResource(module, info) : nullptr;
    const void* data = loaded ? os.LockResource(loaded) : nullptr;
    if (!data) throw EResNotFound(Format("Resource %s not found", name));
    return {static_cast<const unsigned char*>(data), os.SizeofResource(module, info)};
}

void TStream::ReadBuffer(void* buffer, std::size_t count) {
    if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
    if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

std::size_t TResourceStream::Read(void* buffer, std::size_t count) {
    // position_ never passes the size, so the subtraction cannot wrap: with 10 bytes, position 8
    // and count 5, this takes 2, and the next call 0.
    std::size_t taken = std::min(count, resource_.size - position_);
    std::memcpy(buffer, resource_.data + position_, taken);
    position_ += taken;
    return taken;
}

TFileStream::TFileStream(const std::string& fileName, TFileMode) {
    handle_ = platform::services().CreateFileW(platform::Wide(fileName).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                               nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Throwing here means the destructor does not run, so the invalid handle is never closed.
    if (handle_ == INVALID_HANDLE_VALUE)
        throw EFCreateError(Format("Cannot create file %s", fileName.c_str()));
}

TFileStream::~TFileStream() {
    if (owned_) platform::services().CloseHandle(handle_);
}

// The system transfers at most 4 GiB - 1 bytes per call.
constexpr std::size_t MaxTransfer = 0xFFFFFFFFu;

// Nothing is ever read back: the stream only writes on from its position, and
// nobody else may write to the file.
std::size_t TFileStream::Read(void*, std::size_t) { return 0; }

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
    DWORD done = 0;
    if (!platform::services().WriteFile(handle_, buffer,
                                        static_cast<DWORD>(std::min(count, MaxTransfer)), &done, nullptr))
        return 0;
    return done;
}

void TFileStream::SetSize(std::uint64_t size) {
    LARGE_INTEGER end, position, none = {};
    end.QuadPart = static_cast<LONGLONG>(size);
    // SetEndOfFile cuts or extends at the file pointer, so the current position is saved first, by
    // a move of 0, and restored last.
    if (!SetFilePointerEx(handle_, none, &position, FILE_CURRENT) ||
        !SetFilePointerEx(handle_, end, nullptr, FILE_BEGIN) || !platform::services().SetEndOfFile(handle_) ||
        !SetFilePointerEx(handle_, position, nullptr, FILE_BEGIN))
        throw EWriteError("Stream write error");
}

void TFileStream::FlushBuffers() {
    if (!platform::services().FlushFileBuffers(handle_)) throw EWriteError("Stream write error");
}

const std::string& TStringList::operator[](int index) const {
    if (index < 0 || index >= Count())
        throw EStringListError(Format("List index out of bounds (%d)", index));
    return items_[static_cast<size_t>(index)];
}

void TStringList::SetText(const std::string& text) {
    items_.clear();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        items_.push_back(text.substr(pos, end - pos));
        // "a\r\n\nb" gives "a", "" and "b": CR and LF together are skipped as one ending, the
        // second LF ends an empty line.
        pos = end;
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
    }
}

}  // namespace vcl
