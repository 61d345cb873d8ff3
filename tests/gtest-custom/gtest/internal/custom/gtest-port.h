// GoogleTest's customisation point, found before its own empty one: the
// toolchain's win32 thread model has no std::mutex, the only thing GoogleTest
// wants it for is this Notification (used by threads GoogleTest starts for
// its own tests, which these tests never start), so it is given here without.
#pragma once

#include <atomic>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing {
namespace internal {

// Lets threads wait until a controlling thread notifies them.
class Notification {
public:
    Notification() = default;
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify() { notified_ = true; }
    void WaitForNotification() const {
        while (!notified_) {
        }
    }

private:
    std::atomic<bool> notified_{false};
};

}  // namespace internal
}  // namespace testing
