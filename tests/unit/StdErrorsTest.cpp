// The standard library's errors, raised through the program's own reporting
// functions: they reach the handlers as exceptions with the library's message.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "vcl/Application.h"

using namespace testing_support;

namespace {

// The message that the application shows for what the operation raises.
std::string ShownError(void (*operation)()) {
    MessageBoxRecorder boxes;
    try {
        operation();
        return "no error";
    } catch (const std::exception& error) {
        vcl::Application->ShowException(error);
    }
    return boxes.Calls().size() == 1 ? boxes.Calls()[0].text : "no single message box";
}

const char* volatile NullText = nullptr;

}  // namespace

TEST(StdErrors, ReachTheHandlersWithTheLibrarysMessage) {
    const struct {
        void (*operation)();
        const char* shown;
    } cases[] = {
        {[] { (void)std::string("ab").at(2); }, "basic_string::at: __n (which is 2) >= this->size() (which is 2)"},
        {[] { (void)std::string("ab").substr(3); },
         "basic_string::substr: __pos (which is 3) > this->size() (which is 2)"},
        {[] { std::vector<char>().reserve(std::vector<char>().max_size() + 1); }, "vector::reserve."},
        {[] { std::string text(NullText); }, "basic_string: construction from null is not valid."},
        // Allocation failures keep their standard classes and messages.
        {[] { (void)std::allocator<double>().allocate(SIZE_MAX / 4); }, "std::bad_array_new_length."},
        {[] { (void)std::allocator<double>().allocate(SIZE_MAX / 8 - 1); }, "std::bad_alloc."},
    };
    for (const auto& c : cases) EXPECT_EQ(ShownError(c.operation), c.shown);
}
