#include "app/CommandTrial.h"

#include <memory>
#include <vector>

#include "app/ChangeCommand.h"
#include "base/IpAddressText.h"
#include "base/TextTrim.h"
#include "platform/DetachedProcess.h"

namespace tovrin::app {
namespace {

// The runs started here that had not ended when last asked: each is let go
// of once it has ended, so that only those still running are held.
std::vector<std::unique_ptr<platform::DetachedProcess>>& Running() {
    static std::vector<std::unique_ptr<platform::DetachedProcess>> running;
    return running;
}

void ForgetEnded() noexcept {
    auto& running = Running();
    std::erase_if(running, [](const std::unique_ptr<platform::DetachedProcess>& run) { return run->Ended(); });
}

}  // namespace

std::string RunCommandNow(std::string_view commandLine, const std::optional<std::string>& address) {
    ForgetEnded();
    if (!address || !platform::IsIpAddressText(*address)) return std::string(kNoAddressToRunWith);
    const std::string shown(Trim(*address));
    try {
        Running().push_back(std::make_unique<platform::DetachedProcess>(
            commandLine, std::vector<std::string>{shown, shown, std::string(FamilyOf(shown))}));
    } catch (const Exception& e) {
        return e.Message();
    }
    return std::string(kCommandStarted);
}

}  // namespace tovrin::app
