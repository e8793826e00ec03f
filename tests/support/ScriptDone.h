#pragma once
// Lets a test wait until a server script has done what it was told. What the
// script did may still be on its way to the client; a test that needs it to
// have arrived waits for that on the client's socket (ClientSocket.h).
#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace tovrin::test {

class ScriptDone {
public:
    void Tell() { promise_.set_value(); }
    void Await() { ASSERT_EQ(future_.wait_for(std::chrono::seconds(10)), std::future_status::ready); }

private:
    std::promise<void> promise_;
    std::future<void> future_ = promise_.get_future();
};

}  // namespace tovrin::test
