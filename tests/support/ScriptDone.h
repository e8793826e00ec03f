#pragma once
// Lets a test wait until a server script has done what it was told.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace tovrin::test {

class ScriptDone {
public:
    void Tell() { promise_.set_value(); }
    // Loopback delivers at once; the short pause only lets the kernel finish
    // with the segments in flight.
    void Await() {
        ASSERT_EQ(future_.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

private:
    std::promise<void> promise_;
    std::future<void> future_ = promise_.get_future();
};

}  // namespace tovrin::test
