// Lists of strings and the streams the installer reads and writes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vcl {

// A read-only view of a raw-data (RT_RCDATA) resource of the program's own
// module, found by name; EResNotFound "Resource %s not found" when it is
// missing or cannot be loaded.
struct TResourceBytes {
    const unsigned char* data;
    std::size_t size;
};
TResourceBytes LoadOwnResource(const char* name);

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
