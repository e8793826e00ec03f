/*
 * Turns a caught failure into text and shows it in a modal box. Both reports first reduce the
 * exception to a class name, a message and a raise address, then build their text from these. The
 * ordinary report drops quiet failures and keeps its class name on a shared list while its box is
 * open, so that other code can ask whether a box of that kind is already up. The fatal report does
 * neither and returns the exit code.
 */
#include "app/ErrorDisplay.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

#include "base/ExceptionClassName.h"
#include "base/Exception.h"
#include "base/NumberText.h"
#include "platform/ProgramImage.h"
#include "base/ScopeGuard.h"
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

// Rethrows the failure to find its type. Only an Exception carries a raise address; a thrown value
// of no known class, such as an int, becomes "Exception" with an empty message.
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

// The class names of the failures whose boxes are open, oldest first. Boxes
// nest, each in the loop of the one before, so the newest closes first.
std::vector<std::string>& OpenBoxKinds() {
    static std::vector<std::string> kinds;
    return kinds;
}

}  // namespace

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    // The cast matters where char is signed: the last byte of "é" in UTF-8, 0xA9, would compare as
    // negative and get no full stop.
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
    // The cut comes last, so an overlong message loses its end, the added full stop and line break
    // included.
    if (text.size() > kMaxFatalTextLength) text.resize(kMaxFatalTextLength);
    return text;
}

std::optional<std::string> ErrorBoxTextOf(std::exception_ptr failure) {
    if (IsQuiet(failure)) return std::nullopt;
    return ErrorBoxText(FactsOf(std::move(failure)).message);
}

// Kinds are compared by class name alone, whatever the messages say.
bool ErrorBoxOpenForKindOf(std::exception_ptr failure) {
    const std::vector<std::string>& kinds = OpenBoxKinds();
    return std::find(kinds.begin(), kinds.end(), FactsOf(std::move(failure)).className) != kinds.end();
}

void ReportError(const void* /*sender*/, std::exception_ptr failure) {
    if (IsQuiet(failure)) return;
    FailureFacts facts = FactsOf(std::move(failure));
    const std::string text = ErrorBoxText(facts.message);
    const ui::TApplication* application = ui::TApplication::Instance();
    const std::string title = application != nullptr ? application->Title() : std::string();
    OpenBoxKinds().push_back(std::move(facts.className));
    // Takes the name off even if showing the box throws; as boxes nest, the last entry is this
    // call's own.
    const platform::ScopeGuard closed([] { OpenBoxKinds().pop_back(); });
    ui::ShowModalBox(text, title, ui::kErrorBoxFlags);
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
