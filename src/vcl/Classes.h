// Lists of strings and the streams the installer reads and writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace vcl {

// A read-only view of a raw-data (RT_RCDATA) resource of the program's own
// module, found by name; EResNotFound "Resource %s not found" when it is
// missing or cannot be loaded.
struct TResourceBytes {
    const unsigned char* data;
    std::size_t size;
};
TResourceBytes LoadOwnResource(const char* name);

// A sequence of bytes that can be read or written from its current position.
class TStream {
public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream() = default;

    // Transfers up to count bytes and returns how many were transferred.
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;

    // Reads exactly count bytes or raises EReadError "Stream read error".
    void ReadBuffer(void* buffer, std::size_t count);
    // Writes exactly count bytes or raises EWriteError "Stream write error".
    void WriteBuffer(const void* buffer, std::size_t count);
};

// A read-only stream over an RT_RCDATA resource of the program's own module,
// read in place from the loaded module. Creating it raises EResNotFound
// "Resource %s not found" when the resource is missing or cannot be loaded.
class TResourceStream : public TStream {
public:
    explicit TResourceStream(const char* name) : resource_(LoadOwnResource(name)) {}
    std::size_t Size() const { return resource_.size; }
    // Gives the bytes asked for, or what is left.
    std::size_t Read(void* buffer, std::size_t count) override;
    // The resource is read-only: nothing is ever written.
    std::size_t Write(const void*, std::size_t) override { return 0; }

private:
    TResourceBytes resource_;
    std::size_t position_ = 0;
};

enum TFileMode { fmCreate };

// A file on disk. In create mode the file is created, or an existing one cut
// to length 0, open for reading and writing and shared with nobody until the
// stream goes; when that is refused, EFCreateError "Cannot create file %s".
// Over a handle, the stream writes to a file that the caller opened (for
// writing) and keeps: the stream does not close it.
class TFileStream : public TStream {
public:
    TFileStream(const std::string& fileName, TFileMode mode);
    explicit TFileStream(HANDLE file) : handle_(file), owned_(false) {}
    ~TFileStream() override;
    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    // Sets the file's length, which takes the disk space for it, and keeps
    // the position; EWriteError "Stream write error" when the disk cannot
    // hold it.
    void SetSize(std::uint64_t size);
    // Writes the file's data through to the disk; EWriteError "Stream write
    // error" when that fails.
    void FlushBuffers();

private:
    HANDLE handle_;
    bool owned_ = true;
};

// An unsorted list of strings; indexing outside the list raises
// EStringListError "List index out of bounds (%d)".
class TStringList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& operator[](int index) const;
    void Add(std::string item) { items_.push_back(std::move(item)); }
    // Replaces the contents by the lines of a text; a line ends at CR, LF or
    // CR LF, and a last empty line is not kept.
    void SetText(const std::string& text);

private:
    std::vector<std::string> items_;
};

}  // namespace vcl
