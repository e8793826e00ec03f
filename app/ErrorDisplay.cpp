#include "app/ErrorDisplay.h"

#include <typeinfo>

#include "base/ExceptionClassName.h"
#include "base/Exception.h"
#include "base/NumberText.h"
#include "platform/ProgramImage.h"
#include "ui/Application.h"
#include "ui/Dispatch.h"
#include "ui/MessageBox.h"

namespace tovrin::app {
namespace {

constexpr std::size_t kMaxFatalTextLength = 1023;
constexpr const char* kFatalCaption = "Application Error";

struct FailureFacts {
    std::string className;
    std::string message;
    const void* address = nullptr;
};

FailureFacts FactsOf(std::exception_ptr failure) {
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const Exception& e) {
        return {e.ClassName(), e.Message(), e.RaiseAddress()};
    } catch (const std::exception& e) {
        return {ExceptionClassName(typeid(e).name()), e.what(), nullptr};
    } catch (...) {
        return {"Exception", "", nullptr};
    }
}

bool IsQuiet(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const EAbort&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}

std::string FatalErrorText(std::string_view className, std::string_view moduleName, std::uint32_t moduleOffset,
                           std::string_view message) {
    const std::string address = platform::UpperHexText(moduleOffset, 8);
    std::string text = "Exception " + std::string(className) + " in module " + std::string(moduleName) + " at " +
                       address + ".\r\n" + std::string(message);
    // Here every last byte but "." gets its full stop.
    if (!message.empty() && message.back() != '.') text += '.';
    text += "\r\n";
    if (text.size() > kMaxFatalTextLength) text.resize(kMaxFatalTextLength);
    return text;
}

std::optional<std::string> ErrorBoxTextOf(std::exception_ptr failure) {
    if (IsQuiet(failure)) return std::nullopt;
    return ErrorBoxText(FactsOf(std::move(failure)).message);
}

void ReportError(const void* /*sender*/, std::exception_ptr failure) {
    const std::optional<std::string> text = ErrorBoxTextOf(std::move(failure));
    if (!text) return;
    const ui::TApplication* application = ui::TApplication::Instance();
    const std::string title = application != nullptr ? application->Title() : std::string();
    ui::ShowModalBox(*text, title, ui::kErrorBoxFlags);
}

int ReportFatalError(std::exception_ptr failure) {
    const FailureFacts facts = FactsOf(std::move(failure));
    const platform::CodeLocation where = platform::LocateCode(facts.address);
    ui::ShowModalBox(FatalErrorText(facts.className, where.moduleFileName, where.offset, facts.message), kFatalCaption,
                     ui::kFatalErrorBoxFlags);
    return 1;
}

void InstallErrorDisplay() { ui::SetFailureReporter(ReportError); }

}  // namespace tovrin::app
