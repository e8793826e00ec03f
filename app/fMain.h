#pragma once
// The main window: the address text box, the period box with its two labels,
// and the components that refresh the address once per period.
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/ApplicationFormHost.h"
#include "app/ServiceHostChoice.h"
#include "app/ServicesInTurn.h"
#include "app/SettingsLocation.h"
#include "net/IdHTTP.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/Timer.h"
#include "settings/JvFormStorage.h"

namespace tovrin::app {

// The window's layout at the design resolution.
inline constexpr int kDesignLeft = 243;
inline constexpr int kDesignTop = 327;
inline constexpr int kDesignClientWidth = 181;
inline constexpr int kDesignClientHeight = 23;
inline constexpr const char* kInitialMemoText = "Memo\r\n";
inline constexpr const char* kInitialPeriodText = "5";

// What assistive technology announces for the two boxes.
inline constexpr const char* kMemoAccessibleName = "Public IP address";
inline constexpr const char* kMemoAccessibleDescription =
    "The address service's reply, fetched again once per refresh period";
inline constexpr const char* kPeriodAccessibleName = "Refresh period in minutes";
inline constexpr const char* kPeriodAccessibleDescription =
    "Minutes between two fetches of the address; 0 stops them. Takes effect at the next fetch";

class TForm1 : public ui::TForm {
public:
    // Without a settings location nothing is restored or saved. The form
    // storage learns of the screen and the program from `storageHost`, the
    // running application's when it is null.
    explicit TForm1(ServiceHostSource serviceHost, std::optional<SettingsLocation> settings = std::nullopt,
                    settings::FormStorageHost* storageHost = nullptr);
    ~TForm1() override;

    // The refresh: applies the period to the timer, fetches the address page
    // and shows its body. Runs at the first show and at every tick.
    void FormShow(const void* sender);
    void Timer1Timer(const void* sender);

    // A refresh the user asks for (F5, "Refresh now"): fetches the address
    // page and shows its body as a tick does, through the same exchange, and
    // fails the same way; the timer, its interval and its phase stay as they
    // are, so the next tick comes when it would have.
    void RefreshNow();

    // Told the reply of every refresh whose fetch succeeded, once the text
    // box holds it, as the box holds it: up to its first NUL. Empty unless
    // something beyond the window follows the address.
    std::function<void(std::string_view reply)> OnReply;
    // Told the failure of every refresh that failed, before the failure goes
    // on to its box; true when it has told the user itself, and the refresh
    // then ends without raising: no box. Empty unless something beyond the
    // window follows the address.
    std::function<bool(std::exception_ptr failure)> OnRefreshFailed;
    // Told after every refresh's exchange, whatever its outcome, once the
    // two above have been told and before a failure goes on to its box.
    // Must not raise. Empty unless something beyond the window follows the address.
    std::function<void()> OnExchangeDone;

    // The reply the text box shows now, once a refresh's fetch has
    // succeeded; none before: the box still holds its first text.
    [[nodiscard]] std::optional<std::string> ShownReply() const;
    // The URL, as fetched, of the service whose reply the text box shows;
    // empty before a refresh's fetch has succeeded.
    [[nodiscard]] std::string AnsweringService() const { return answeringService_; }
    // The service the last refresh asked: its URL, or its value where the
    // refresh failed before a URL was made of it or asked a whole list.
    [[nodiscard]] std::string AskedService() const { return askedService_; }
    // Whether the first two listed services that answer must agree (ServicesMustAgree).
    [[nodiscard]] bool ServicesMustAgree() const noexcept { return servicesMustAgree_; }
    // From the next refresh on.
    void SetServicesMustAgree(bool on) noexcept { servicesMustAgree_ = on; }
    // Whether the address services are asked through the system's proxy.
    [[nodiscard]] bool UsesSystemProxy() const noexcept { return useSystemProxy_; }
    // From the next fetch on.
    void SetUsesSystemProxy(bool on) noexcept { useSystemProxy_ = on; }

private:
    // Fetches the address page and shows its body: the refresh after the timer's part.
    void FetchAndShow();
    // Tells OnRefreshFailed of the failure being handled; true when it told the user.
    [[nodiscard]] bool TellFailure() const;

    // The body of the service a refresh asks, and the URL it came from.
    [[nodiscard]] ServiceAnswer FetchFrom(const ServiceHostChoice& service);

    ServiceHostSource serviceHost_;
    // UseSystemProxy and ServicesMustAgree, read at start-up as the other
    // switches are, and set by the menus.
    bool useSystemProxy_ = false;
    bool servicesMustAgree_ = false;
    // Listed services asked in turn, with the waits the busy ones asked for.
    ServicesInTurn listed_;
    std::string answeringService_;
    std::string askedService_;
    const int pixelsPerInch_;
    const int textHeight_;
    ApplicationFormHost applicationHost_;
    bool replied_ = false;

public:
    // In the order the window loads them; they are torn down in reverse.
    ui::TLabel Label2;
    ui::TLabel Label1;
    ui::TMemo Memo;
    ui::TEdit OkresE;
    net::TIdHTTP HTTP;
    ui::TTimer Timer1;
    std::optional<settings::TJvFormStorage> JvFormStorage1;
};

}  // namespace tovrin::app
