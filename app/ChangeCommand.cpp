/*
 * Reads the user's command and starts it when an address moves on. Take notes the latest address
 * of a side, and StartDue starts a run for the first side whose latest address is not the one
 * told. While a run goes on, further addresses only overwrite latest; LookForEnd, called by the
 * timer, lets the ended run go and calls StartDue again. SetFailure passes on how the starts went.
 */
#include "app/ChangeCommand.h"

#include <vector>

#include "base/IpAddressText.h"
#include "base/TextTrim.h"
#include "settings/SettingsStore.h"

namespace tovrin::app {

std::optional<std::string> ReadChangeCommand(const std::optional<SettingsLocation>& settings) noexcept {
    if (!settings) return std::nullopt;
    try {
        const settings::SettingsStore store(settings->file, settings->applicationKey);
        std::string line = store.ReadString("", kOnChangeCommandValue, "");
        if (Trim(line).empty()) return std::nullopt;
        return line;
    } catch (...) {
        return std::nullopt;
    }
}

std::string CommandFailureLine(const std::optional<std::string>& reason) {
    if (!reason) return {};
    return std::string(kCommandCannotStartLine) + ShownAddress(*reason, kCommandReasonBytes);
}

ChangeNoticeText CommandFailureNotice(std::string_view reason) {
    return {std::string(kCommandCannotStartTitle), ShownAddress(reason, kCommandReasonBytes)};
}

std::string_view FamilyOf(std::string_view address) noexcept {
    return address.find(':') != std::string_view::npos ? kIPv6Family : kIPv4Family;
}

ChangeCommand::ChangeCommand(std::string commandLine, FailureChanged failureChanged)
    : commandLine_(std::move(commandLine)), failureChanged_(std::move(failureChanged)), endPoll_([this] { LookForEnd(); }) {}

ChangeCommand::~ChangeCommand() = default;

void ChangeCommand::Take(AddressSide side, std::string_view address) noexcept {
    if (!platform::IsIpAddressText(address)) return;
    address = Trim(address);
    Side& s = sides_[static_cast<std::size_t>(side)];
    try {
        s.latest = address;
        // The first address is both told and latest, so StartDue finds nothing due.
        if (!s.told) s.told = s.latest;
    } catch (...) {
        return;
    }
    // Without a timer from the system the end of a run is seen here.
    if (running_ && running_->Ended()) running_.reset();
    StartDue();
}

void ChangeCommand::StartDue() noexcept {
    if (running_) return;
    for (Side& s : sides_) {
        // With B told, a move to C and back to B during a run leaves nothing due.
        if (!s.told || s.latest == *s.told) continue;
        try {
            // Put together before told is overwritten, as it carries the old address.
            const std::vector<std::string> extra{s.latest, *s.told, std::string(FamilyOf(s.latest))};
            // Each change is tried once, whether or not the command starts.
            s.told = s.latest;
            try {
                running_ = std::make_unique<platform::DetachedProcess>(commandLine_, extra);
            } catch (const Exception& e) {
                SetFailure(e.Message());
                continue;
            }
            SetFailure(std::nullopt);
        } catch (...) {
            // Out of memory, or the report of the failure failed: this change stays untold.
        }
        // Asked outside the try: the callback in SetFailure may throw after the run has started,
        // and its end must still be looked for.
        if (running_) {
            (void)endPoll_.FireAt(ui::TimerClock::now() + kCommandEndPoll);
            return;
        }
    }
}

void ChangeCommand::SetCommandLine(std::string commandLine) {
    commandLine_ = std::move(commandLine);
    SetFailure(std::nullopt);
}

void ChangeCommand::LookForEnd() noexcept {
    if (!running_) return;
    if (!running_->Ended()) {
        (void)endPoll_.FireAt(ui::TimerClock::now() + kCommandEndPoll);
        return;
    }
    // StartDue does nothing while running_ is set, so the ended run goes first.
    running_.reset();
    StartDue();
}

void ChangeCommand::SetFailure(std::optional<std::string> reason) {
    const bool wasFailing = failure_.has_value();
    failure_ = std::move(reason);
    // failure_ is stored before the call, so that a callback asking StartFailure gets the new
    // state. A second failure in a row replaces the reason without a call.
    if (wasFailing != failure_.has_value() && failureChanged_) failureChanged_(failure_);
}

}  // namespace tovrin::app
