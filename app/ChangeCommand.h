#pragma once
// The command on change: a program of the user's, named by OnChangeCommand
// (a REG_SZ under the application key), run when the address changes, with
// the new address, the old one and the family ("IPv4" or "IPv6", of the new
// address) after the arguments its own line gives it. The first address of a
// run starts nothing. It runs apart from the program (platform/DetachedProcess.h),
// one at a time: a change while it runs waits for it to end, and then one run
// tells the latest address, its old address being the one the run (or the
// failed start) before it was given as new. Each change is tried once.
// Without the value nothing of this exists.
#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/ChangeNotice.h"
#include "app/SettingsLocation.h"
#include "platform/DetachedProcess.h"
#include "ui/OneShotTimer.h"

namespace tovrin::app {

inline constexpr std::string_view kOnChangeCommandValue = "OnChangeCommand";
// The notice, and the start of the tooltip's line, when the command cannot start.
inline constexpr std::string_view kCommandCannotStartTitle = "The command on change could not start";
inline constexpr std::string_view kCommandCannotStartLine = "command on change could not start: ";
inline constexpr std::string_view kIPv4Family = "IPv4";
inline constexpr std::string_view kIPv6Family = "IPv6";
// How often a running command is asked whether it has ended; only while one runs.
inline constexpr std::chrono::milliseconds kCommandEndPoll{200};
// Longest reason a notice shows: a long path and the system's words fit.
inline constexpr std::size_t kCommandReasonBytes = 256;

// The command line when OnChangeCommand holds one: a string value that is not
// all blanks. None for no value, a value of another type, or settings that
// cannot be read: then no command runs.
[[nodiscard]] std::optional<std::string> ReadChangeCommand(const std::optional<SettingsLocation>& settings) noexcept;

// The tooltip's line for a start that failed (empty for none), and the
// notice: the reason on one line, its control characters made blanks.
[[nodiscard]] std::string CommandFailureLine(const std::optional<std::string>& reason);
[[nodiscard]] ChangeNoticeText CommandFailureNotice(std::string_view reason);

// The family an address text is of: IPv6 when it has a colon.
[[nodiscard]] std::string_view FamilyOf(std::string_view address) noexcept;

// Which address a change is of: the window's, or the IPv6 one beside it.
enum class AddressSide { Window, IPv6 };

class ChangeCommand {
public:
    // Told when the command could not start where it had started (or not
    // been tried) before, with the reason; and again with none once it starts.
    using FailureChanged = std::function<void(const std::optional<std::string>& reason)>;

    ChangeCommand(std::string commandLine, FailureChanged failureChanged);
    ~ChangeCommand();
    ChangeCommand(const ChangeCommand&) = delete;
    ChangeCommand& operator=(const ChangeCommand&) = delete;

    // Takes the address of the latest reply of `side`; only an IP address
    // text (base/IpAddressText.h) counts, anything else is passed over.
    // Starts the command when it differs from the last one and none runs.
    void Take(AddressSide side, std::string_view address) noexcept;

    // From the next run on, `commandLine` is the one started; the addresses
    // told so far stay told, and a run under way goes on. A failure of the
    // line before is forgotten.
    void SetCommandLine(std::string commandLine);

    // Whether a run of the command has not ended yet, as last looked.
    [[nodiscard]] bool Running() const noexcept { return running_ != nullptr; }
    // Why the last start failed; none once one started.
    [[nodiscard]] const std::optional<std::string>& StartFailure() const noexcept { return failure_; }

private:
    struct Side {
        // The address the last run was given as new (at first the first address of the run).
        std::optional<std::string> told;
        // The latest address, not yet told while it differs from `told`.
        std::string latest;
    };

    // Starts the next run that is due, if no run is under way.
    void StartDue() noexcept;
    void LookForEnd() noexcept;
    void SetFailure(std::optional<std::string> reason);

    std::string commandLine_;
    FailureChanged failureChanged_;
    std::array<Side, 2> sides_;
    std::unique_ptr<platform::DetachedProcess> running_;
    std::optional<std::string> failure_;
    ui::TOneShotTimer endPoll_;
};

}  // namespace tovrin::app
