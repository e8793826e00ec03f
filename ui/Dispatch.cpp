#include "ui/Dispatch.h"

#include <string>
#include <utility>

#include "base/Exception.h"
#include "ui/MessageBox.h"

namespace tovrin::ui {
namespace {

void ShowBareMessage(const void*, std::exception_ptr failure) {
    std::string message;
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const Exception& e) {
        message = e.Message();
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
    }
    ShowModalBox(message, {}, kErrorBoxFlags);
}

FailureReporter& Reporter() {
    static FailureReporter reporter = ShowBareMessage;
    return reporter;
}

}  // namespace

void SetFailureReporter(FailureReporter reporter) {
    Reporter() = reporter ? std::move(reporter) : FailureReporter(ShowBareMessage);
}

void ReportFailure(const void* sender, std::exception_ptr failure) noexcept {
    try {
        Reporter()(sender, std::move(failure));
    } catch (...) {
        // A failing display has nobody left to tell.
    }
}

void Dispatch(const void* sender, const std::function<void()>& handler) noexcept {
    try {
        if (handler) handler();
    } catch (...) {
        ReportFailure(sender, std::current_exception());
    }
}

}  // namespace tovrin::ui
