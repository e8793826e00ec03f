// The settings window on Windows: a modeless dialog from the program's
// resources (IDD_SETTINGS, resources/win32/tovrin.rc), owned by the main
// window, whose loop hands it its keys (ui/win32/ModelessDialogs.h). The
// template's dialog units follow the system's dialog font at the screen's
// resolution, as the main window follows it.
#include "app/SettingsWindow.h"

#include <windows.h>
#include <commctrl.h>

#include <array>
#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/AddressPage.h"
#include "app/CommandTrial.h"
#include "app/ErrorDisplay.h"
#include "app/ServiceProbe.h"
#include "app/win32/OneDialogAtATime.h"
#include "app/win32/SettingsDialogIds.h"
#include "base/Exception.h"
#include "base/TextTrim.h"
#include "platform/SystemProxy.h"
#include "platform/TerminationRequest.h"
#include "platform/win32/WideText.h"
#include "ui/Accessibility.h"
#include "ui/Application.h"
#include "ui/Dispatch.h"
#include "ui/Form.h"
#include "ui/InertText.h"
#include "ui/win32/ModelessDialogs.h"

namespace tovrin::app {
namespace {

// Each field's control and the label beside it, in SettingsField's order.
struct FieldControls {
    SettingsField field;
    int control;
    int problem;
};
constexpr std::array kFields{
    FieldControls{SettingsField::ServiceHost, IDC_SERVICE_HOST, IDC_SERVICE_HOST_PROBLEM},
    FieldControls{SettingsField::ServiceCertSha256, IDC_SERVICE_CERT, IDC_SERVICE_CERT_PROBLEM},
    FieldControls{SettingsField::ServiceHost6, IDC_SERVICE_HOST6, IDC_SERVICE_HOST6_PROBLEM},
    FieldControls{SettingsField::ServiceCert6Sha256, IDC_SERVICE_CERT6, IDC_SERVICE_CERT6_PROBLEM},
    FieldControls{SettingsField::OnChangeCommand, IDC_ON_CHANGE_COMMAND, IDC_ON_CHANGE_COMMAND_PROBLEM},
    FieldControls{SettingsField::NotifyOnChange, IDC_NOTIFY_ON_CHANGE, IDC_NOTIFY_ON_CHANGE_PROBLEM},
    FieldControls{SettingsField::TrayIcon, IDC_TRAY_ICON, IDC_TRAY_ICON_PROBLEM},
    FieldControls{SettingsField::FailuresInTray, IDC_FAILURES_IN_TRAY, IDC_FAILURES_IN_TRAY_PROBLEM},
    FieldControls{SettingsField::RefreshOnNetworkChange, IDC_REFRESH_ON_NETWORK_CHANGE,
                  IDC_REFRESH_ON_NETWORK_CHANGE_PROBLEM},
    FieldControls{SettingsField::ShowIPv6, IDC_SHOW_IPV6, IDC_SHOW_IPV6_PROBLEM},
    FieldControls{SettingsField::KeepHistory, IDC_KEEP_HISTORY, IDC_KEEP_HISTORY_PROBLEM},
    FieldControls{SettingsField::ServicesMustAgree, IDC_SERVICES_MUST_AGREE, IDC_SERVICES_MUST_AGREE_PROBLEM},
    FieldControls{SettingsField::ShowLocation, IDC_SHOW_LOCATION, IDC_SHOW_LOCATION_PROBLEM},
    FieldControls{SettingsField::StartAtLogin, IDC_START_AT_LOGIN, IDC_START_AT_LOGIN_PROBLEM},
    FieldControls{SettingsField::LocationService, IDC_LOCATION_SERVICE, IDC_LOCATION_SERVICE_PROBLEM},
    FieldControls{SettingsField::UseSystemProxy, IDC_USE_SYSTEM_PROXY, IDC_USE_SYSTEM_PROXY_PROBLEM},
};

// The buttons beside the service list.
int ListButtonId(ServiceListButton button) {
    switch (button) {
        case ServiceListButton::Add: return IDC_SERVICE_ADD;
        case ServiceListButton::Remove: return IDC_SERVICE_REMOVE;
        case ServiceListButton::MoveUp: return IDC_SERVICE_UP;
        case ServiceListButton::MoveDown: return IDC_SERVICE_DOWN;
    }
    return IDC_SERVICE_ADD;
}

const FieldControls& ControlsOf(SettingsField field) {
    for (const FieldControls& controls : kFields) {
        if (controls.field == field) return controls;
    }
    throw Exception("Not a field of the settings window");
}

// A service's buttons, its pin's field and where the outcome shows, and
// the controls shown only with its family.
struct ServiceControls {
    SettingsField service;
    int edit;
    int pin;
    int test;
    int trust;
    int outcome;
    bool ipv6;
    int selector;
    std::array<int, 8> shownWithFamily;
};
constexpr std::array kServices{
    ServiceControls{SettingsField::ServiceHost, IDC_SERVICE_HOST, IDC_SERVICE_CERT, IDC_SERVICE_HOST_TEST,
                    IDC_SERVICE_HOST_TRUST, IDC_SERVICE_HOST_OUTCOME, false, IDC_SERVICE_FAMILY4,
                    {IDC_SERVICE_HOST_CAPTION, IDC_SERVICE_HOST, IDC_SERVICE_HOST_PROBLEM, IDC_SERVICE_HOST_TEST,
                     IDC_SERVICE_HOST_TRUST, IDC_SERVICE_HOST_OUTCOME, IDC_SERVICE_CERT_CAPTION, IDC_SERVICE_CERT}},
    ServiceControls{SettingsField::ServiceHost6, IDC_SERVICE_HOST6, IDC_SERVICE_CERT6, IDC_SERVICE_HOST6_TEST,
                    IDC_SERVICE_HOST6_TRUST, IDC_SERVICE_HOST6_OUTCOME, true, IDC_SERVICE_FAMILY6,
                    {IDC_SERVICE_HOST6_CAPTION, IDC_SERVICE_HOST6, IDC_SERVICE_HOST6_PROBLEM, IDC_SERVICE_HOST6_TEST,
                     IDC_SERVICE_HOST6_TRUST, IDC_SERVICE_HOST6_OUTCOME, IDC_SERVICE_CERT6_CAPTION,
                     IDC_SERVICE_CERT6}},
};
// Shown with the family beside its pin.
constexpr std::array kPinProblems{IDC_SERVICE_CERT_PROBLEM, IDC_SERVICE_CERT6_PROBLEM};

[[nodiscard]] std::size_t Index(ServiceFamily family) { return family == ServiceFamily::IPv6 ? 1 : 0; }
[[nodiscard]] const ServiceControls& ServiceOf(ServiceFamily family) { return kServices[Index(family)]; }

const ServiceControls& ServiceOf(SettingsField service) {
    for (const ServiceControls& controls : kServices) {
        if (controls.service == service) return controls;
    }
    throw Exception("Not a service field of the settings window");
}

// The value behind a text field or a switch.
std::string* TextOf(SettingsFormValues& values, SettingsField field) {
    switch (field) {
        case SettingsField::ServiceHost: return &values.serviceHost;
        case SettingsField::ServiceCertSha256: return &values.serviceCertSha256;
        case SettingsField::ServiceHost6: return &values.serviceHost6;
        case SettingsField::ServiceCert6Sha256: return &values.serviceCert6Sha256;
        case SettingsField::OnChangeCommand: return &values.onChangeCommand;
        case SettingsField::LocationService: return &values.locationService;
        default: return nullptr;
    }
}

bool IsTextField(SettingsField field) {
    SettingsFormValues values;
    return TextOf(values, field) != nullptr;
}

bool* SwitchOf(SettingsFormValues& values, SettingsField field) {
    switch (field) {
        case SettingsField::NotifyOnChange: return &values.notifyOnChange;
        case SettingsField::TrayIcon: return &values.trayIcon;
        case SettingsField::FailuresInTray: return &values.failuresInTray;
        case SettingsField::RefreshOnNetworkChange: return &values.refreshOnNetworkChange;
        case SettingsField::ShowIPv6: return &values.showIPv6;
        case SettingsField::KeepHistory: return &values.keepHistory;
        case SettingsField::ServicesMustAgree: return &values.servicesMustAgree;
        case SettingsField::ShowLocation: return &values.showLocation;
        case SettingsField::UseSystemProxy: return &values.useSystemProxy;
        case SettingsField::StartAtLogin: return &values.startAtLogin;
        default: return nullptr;
    }
}

// The program's 8-bit text, as the "A" functions read and write it (the
// dialog's own captions are ASCII, so UTF-8 too).
std::string WindowText(HWND control) {
    const int length = GetWindowTextLengthA(control);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = GetWindowTextA(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

std::string ControlText(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }

void SetControlText(HWND dialog, int id, const std::string& text) { SetDlgItemTextA(dialog, id, text.c_str()); }

// The command's line is the UTF-8 that the launcher reads (platform/DetachedProcess.h),
// so that a path with any letters in it runs; a value that is not UTF-8 is
// shown as the system's code page reads it.
std::wstring WideOf(std::string_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0) > 0) {
        return platform::WideFromUtf8(text);
    }
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::wstring WideWindowText(HWND control) {
    const int length = GetWindowTextLengthW(control);
    if (length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

std::string Utf8Of(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

// Text from outside the program, shown as it reads and never acting.
std::string Inert(std::string_view text) { return ui::InertText(text, ui::TextReading::AnsiCodePage).text; }

// The start of a long reply, as much as the label beside the service shows.
constexpr std::size_t kShownReplyBytes = 256;
std::string ShortReply(std::string_view reply) {
    if (reply.size() <= kShownReplyBytes) return std::string(reply);
    return std::string(reply.substr(0, kShownReplyBytes)) + "...";
}

std::string BoxCaption() {
    const ui::TApplication* application = ui::TApplication::Instance();
    return application != nullptr ? application->Title() : std::string();
}

// The hourglass while the window's thread waits for a service.
class WaitCursor {
public:
    WaitCursor() : was_(SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)))) {}
    ~WaitCursor() { SetCursor(was_); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR was_;
};

// The answer a test gives to the next question in place of the user, and
// the text the window last showed for a certificate.
std::optional<bool> gScriptedAnswer;
std::string gShownCertificateText;

// `found` points at the settings window when the search starts and at its
// question box when one is found.
BOOL CALLBACK FindQuestionBox(HWND window, LPARAM found) {
    char className[16] = {};
    if (GetClassNameA(window, className, sizeof className) > 0 && std::string_view(className) == "#32770" &&
        GetWindow(window, GW_OWNER) == *reinterpret_cast<HWND*>(found)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// Runs in the question box's own loop: answers it as a click would.
void CALLBACK AnswerQuestion(HWND, UINT, UINT_PTR timer, DWORD);

class SettingsDialog;
SettingsDialog* gOpen = nullptr;

class SettingsDialog {
public:
    SettingsDialog(std::optional<SettingsLocation> settings, SettingsWindowEvents events, SettingsFormValues before)
        : settings_(std::move(settings)), events_(std::move(events)), before_(std::move(before)) {}

    [[nodiscard]] HWND Window() const noexcept { return hwnd_; }

    static INT_PTR CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
        if (message == WM_INITDIALOG) {
            auto* dialog = reinterpret_cast<SettingsDialog*>(lParam);
            SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
            dialog->hwnd_ = hwnd;
            dialog->Fill(dialog->before_);
            // The first field takes the focus, not the family choice above it.
            SetFocus(GetDlgItem(hwnd, IDC_SERVICE_HOST));
            return FALSE;
        }
        auto* dialog = reinterpret_cast<SettingsDialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
        if (dialog == nullptr) return FALSE;
        switch (message) {
            case WM_COMMAND:
                if (HIWORD(wParam) == EN_CHANGE) dialog->FollowScheme(LOWORD(wParam));
                if (HIWORD(wParam) == EN_CHANGE && LOWORD(wParam) == IDC_SERVICE_HOST) {
                    dialog->EditedService(ServiceFamily::IPv4);
                }
                if (HIWORD(wParam) == EN_CHANGE && LOWORD(wParam) == IDC_SERVICE_HOST6) {
                    dialog->EditedService(ServiceFamily::IPv6);
                }
                // Leaving the first entry shows its proxy: asking the system may take a moment.
                if (HIWORD(wParam) == EN_KILLFOCUS && LOWORD(wParam) == IDC_SERVICE_HOST) dialog->ShowProxyInUse();
                if (HIWORD(wParam) == LBN_SELCHANGE && LOWORD(wParam) == IDC_SERVICE_LIST) {
                    dialog->SelectedInList();
                    return TRUE;
                }
                if (HIWORD(wParam) == BN_CLICKED) {
                    // A click may block for a fetch or a question and the
                    // window may go meanwhile (the main window closes): it
                    // is let go of once the click is over.
                    ++dialog->busy_;
                    ui::Dispatch(dialog, [&] { dialog->Clicked(LOWORD(wParam)); });
                    --dialog->busy_;
                    if (dialog->hwnd_ == nullptr && dialog->busy_ == 0) delete dialog;
                }
                return TRUE;
            case WM_DESTROY:
                ui::win32::RemoveModelessDialog(hwnd);
                SetWindowLongPtrW(hwnd, DWLP_USER, 0);
                if (gOpen == dialog) gOpen = nullptr;
                dialog->hwnd_ = nullptr;
                if (dialog->busy_ == 0) delete dialog;
                return TRUE;
            default: return FALSE;
        }
    }

private:
    [[nodiscard]] bool Gone() const noexcept { return hwnd_ == nullptr; }

    // Only an https:// service shows a certificate to trust.
    void FollowScheme(int edit) {
        for (const ServiceControls& service : kServices) {
            if (service.edit != edit) continue;
            EnableWindow(GetDlgItem(hwnd_, service.trust), IsSecureService(ControlText(hwnd_, edit)) ? TRUE : FALSE);
        }
    }

public:
    // A family's field above the list was edited: its selected entry follows it.
    void EditedService(ServiceFamily family) {
        std::vector<std::string>& services = services_[Index(family)];
        const std::size_t selected = selected_[Index(family)];
        if (showingList_ || selected >= services.size()) return;
        services[selected] = ControlText(hwnd_, ServiceOf(family).edit);
        if (family != family_) return;
        const HWND list = GetDlgItem(hwnd_, IDC_SERVICE_LIST);
        const auto at = static_cast<WPARAM>(selected);
        SendMessageA(list, LB_DELETESTRING, at, 0);
        SendMessageA(list, LB_INSERTSTRING, at, reinterpret_cast<LPARAM>(Inert(services[selected]).c_str()));
        SendMessageA(list, LB_SETCURSEL, at, 0);
    }

    void SelectedInList() {
        const LRESULT at = SendDlgItemMessageA(hwnd_, IDC_SERVICE_LIST, LB_GETCURSEL, 0, 0);
        if (at < 0 || static_cast<std::size_t>(at) >= Services().size()) return;
        ShowList(static_cast<std::size_t>(at));
    }

    // The list, the field and the pin of `family`; the other family's keep what was typed.
    void ShowFamily(ServiceFamily family) {
        family_ = family;
        for (const ServiceControls& service : kServices) {
            const bool shown = &service == &ServiceOf(family);
            for (const int id : service.shownWithFamily) ShowWindow(GetDlgItem(hwnd_, id), shown ? SW_SHOW : SW_HIDE);
            ShowWindow(GetDlgItem(hwnd_, kPinProblems[service.ipv6 ? 1 : 0]), shown ? SW_SHOW : SW_HIDE);
            // Tab comes into the choice at the family shown.
            const HWND selector = GetDlgItem(hwnd_, service.selector);
            CheckDlgButton(hwnd_, service.selector, shown ? BST_CHECKED : BST_UNCHECKED);
            const auto style = GetWindowLongPtrW(selector, GWL_STYLE);
            SetWindowLongPtrW(selector, GWL_STYLE, shown ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP));
        }
        FillList();
    }

    [[nodiscard]] ServiceFamily Family() const noexcept { return family_; }

    // What the system names for the first service, whether or not the switch is on.
    void ShowProxyInUse() {
        const std::string line = ProxyInUseLineFor(services_[Index(ServiceFamily::IPv4)], events_.builtInService);
        if (!Gone()) SetControlText(hwnd_, IDC_PROXY_IN_USE, Inert(line));
    }

    // Of the family shown.
    [[nodiscard]] const std::vector<std::string>& Services() const noexcept { return services_[Index(family_)]; }
    [[nodiscard]] std::size_t Selected() const noexcept { return selected_[Index(family_)]; }

private:
    // The shown family's list, `select` selected and in the field above.
    void ShowList(std::size_t select) {
        selected_[Index(family_)] = select;
        FillList();
        // What a test of another entry said is not this one's.
        SetControlText(hwnd_, ServiceOf(family_).outcome, {});
    }

    void FillList() {
        const std::vector<std::string>& services = Services();
        const std::size_t select = Selected();
        showingList_ = true;
        const HWND list = GetDlgItem(hwnd_, IDC_SERVICE_LIST);
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        for (const std::string& service : services) {
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Inert(service).c_str()));
        }
        SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(select), 0);
        SetControlText(hwnd_, ServiceOf(family_).edit, services[select]);
        showingList_ = false;
        // Only what can be done is offered.
        EnableWindow(GetDlgItem(hwnd_, IDC_SERVICE_ADD), services.size() < kMostServices ? TRUE : FALSE);
        EnableWindow(GetDlgItem(hwnd_, IDC_SERVICE_REMOVE), services.size() > 1 ? TRUE : FALSE);
        EnableWindow(GetDlgItem(hwnd_, IDC_SERVICE_UP), select > 0 ? TRUE : FALSE);
        EnableWindow(GetDlgItem(hwnd_, IDC_SERVICE_DOWN), select + 1 < services.size() ? TRUE : FALSE);
    }

    void ListClicked(int id) {
        std::vector<std::string>& services = services_[Index(family_)];
        const std::size_t at = Selected();
        if (id == IDC_SERVICE_ADD && services.size() < kMostServices) {
            services.emplace_back();
            ShowList(services.size() - 1);
            SetFocus(GetDlgItem(hwnd_, ServiceOf(family_).edit));
        } else if (id == IDC_SERVICE_REMOVE && services.size() > 1) {
            services.erase(services.begin() + static_cast<std::ptrdiff_t>(at));
            ShowList(at < services.size() ? at : services.size() - 1);
        } else if (id == IDC_SERVICE_UP && at > 0) {
            std::swap(services[at], services[at - 1]);
            ShowList(at - 1);
        } else if (id == IDC_SERVICE_DOWN && at + 1 < services.size()) {
            std::swap(services[at], services[at + 1]);
            ShowList(at + 1);
        } else {
            return;
        }
        ShowProxyInUse();
    }

    void Fill(SettingsFormValues values) {
        services_ = {ServiceList(values, ServiceFamily::IPv4), ServiceList(values, ServiceFamily::IPv6)};
        ShowFamily(ServiceFamily::IPv6);
        ShowFamily(ServiceFamily::IPv4);
        // The default shows in the empty field, greyed (the system's cue banner).
        SendDlgItemMessageW(hwnd_, IDC_LOCATION_SERVICE, EM_SETCUEBANNER, FALSE,
                            reinterpret_cast<LPARAM>(platform::WideFromUtf8(kDefaultLocationService).c_str()));
        const std::string location = events_.locationNow ? events_.locationNow() : std::string();
        SetDlgItemTextW(hwnd_, IDC_LOCATION_NOW,
                        WideOf(ui::InertText(LocationNowLine(location), ui::TextReading::Utf8OrLatin1).text).c_str());
        ShowProxyInUse();
        for (const FieldControls& controls : kFields) {
            if (controls.field == SettingsField::ServiceHost || controls.field == SettingsField::ServiceHost6) {
                continue;  // the lists'
            } else if (controls.field == SettingsField::OnChangeCommand) {
                shownCommand_ = WideOf(values.onChangeCommand);
                SetDlgItemTextW(hwnd_, controls.control, shownCommand_.c_str());
            } else if (const std::string* text = TextOf(values, controls.field)) {
                SetControlText(hwnd_, controls.control, *text);
            } else if (const bool* on = SwitchOf(values, controls.field)) {
                CheckDlgButton(hwnd_, controls.control, *on ? BST_CHECKED : BST_UNCHECKED);
            }
        }
        for (const ServiceControls& service : kServices) FollowScheme(service.edit);
    }

    [[nodiscard]] SettingsFormValues Gather() const {
        // What the dialog does not show stays as it was.
        SettingsFormValues values = before_;
        SetServiceList(values, services_[Index(ServiceFamily::IPv4)], ServiceFamily::IPv4);
        SetServiceList(values, services_[Index(ServiceFamily::IPv6)], ServiceFamily::IPv6);
        for (const FieldControls& controls : kFields) {
            if (controls.field == SettingsField::ServiceHost || controls.field == SettingsField::ServiceHost6) {
                continue;  // the lists'
            } else if (controls.field == SettingsField::OnChangeCommand) {
                values.onChangeCommand = TypedCommand();
            } else if (std::string* text = TextOf(values, controls.field)) {
                *text = ControlText(hwnd_, controls.control);
            } else if (bool* on = SwitchOf(values, controls.field)) {
                *on = IsDlgButtonChecked(hwnd_, controls.control) == BST_CHECKED;
            }
        }
        return values;
    }

    // What the command's field holds; as it was read while it shows that
    // still, so that a value that is not UTF-8 is not written anew.
    [[nodiscard]] std::string TypedCommand() const {
        const std::wstring typed = WideWindowText(GetDlgItem(hwnd_, IDC_ON_CHANGE_COMMAND));
        return typed == shownCommand_ ? before_.onChangeCommand : Utf8Of(typed);
    }

    // The command as typed, once, with the address shown now; what came of it below.
    void RunNow() {
        const std::optional<std::string> address = events_.shownAddress ? events_.shownAddress() : std::nullopt;
        const std::string outcome = RunCommandNow(TypedCommand(), address);
        if (Gone()) return;
        const ui::InertTextResult shown = ui::InertText(outcome, ui::TextReading::Utf8OrLatin1);
        SetDlgItemTextW(hwnd_, IDC_ON_CHANGE_COMMAND_OUTCOME, WideOf(shown.text).c_str());
    }

    void Clicked(int id) {
        switch (id) {
            case IDOK: Ok(); return;
            case IDCANCEL: DestroyWindow(hwnd_); return;
            case IDC_ON_CHANGE_COMMAND_RUN: RunNow(); return;
            case IDC_SERVICE_ADD:
            case IDC_SERVICE_REMOVE:
            case IDC_SERVICE_UP:
            case IDC_SERVICE_DOWN: ListClicked(id); return;
            case IDC_SERVICE_FAMILY4: ShowFamily(ServiceFamily::IPv4); return;
            case IDC_SERVICE_FAMILY6: ShowFamily(ServiceFamily::IPv6); return;
            default: break;
        }
        for (const ServiceControls& service : kServices) {
            if (id == service.test) Test(service);
            if (id == service.trust) Trust(service);
        }
    }

    // Every problem beside its field; none saves what was typed.
    void Ok() {
        const SettingsFormValues after = Gather();
        const std::vector<SettingsProblem> problems = CheckSettingsForm(after);
        ShowProblems(problems);
        if (!problems.empty()) {
            // The family a problem is about is shown, and the entry it is about is the one the field then edits.
            const SettingsProblem& front = problems.front();
            if (const auto family = FamilyOf(front.field)) {
                ShowFamily(*family);
                if (front.field == ServiceOf(*family).service && front.entry < Services().size()) {
                    ShowList(front.entry);
                }
            }
            SetFocus(GetDlgItem(hwnd_, ControlsOf(problems.front().field).control));
            return;
        }
        const bool changed = after != before_ && settings_.has_value();
        if (changed) WriteChangedSettings(*settings_, before_, after);
        // Closed before the program hears of it, which may open it again.
        const SettingsFormValues before = before_;
        const SettingsWindowEvents events = events_;
        DestroyWindow(hwnd_);
        if (changed && events.saved) events.saved(before, after);
    }

    void ShowProblems(const std::vector<SettingsProblem>& problems) {
        for (const FieldControls& controls : kFields) {
            std::string text;
            for (const SettingsProblem& problem : problems) {
                if (problem.field != controls.field) continue;
                if (!text.empty()) text += "; ";
                text += problem.message;
            }
            const std::string shown = Inert(text);
            SetControlText(hwnd_, controls.problem, shown);
            // A screen reader on the field hears what is wrong with it too:
            // its name stays its caption's (a switch's own text).
            const HWND field = GetDlgItem(hwnd_, controls.control);
            const HWND caption = IsTextField(controls.field) ? GetWindow(field, GW_HWNDPREV) : field;
            ui::SetAccessibleText(field, WindowText(caption), shown);
        }
    }

    // One fetch from what is typed, with the pin typed beside it.
    void Test(const ServiceControls& service) {
        const std::string value = ControlText(hwnd_, service.edit);
        const std::string pin = ControlText(hwnd_, service.pin);
        SetControlText(hwnd_, service.outcome, {});
        const ServiceTestOutcome outcome = [&] {
            const WaitCursor waiting;
            return TestService(value, service.ipv6, pin);
        }();
        if (Gone()) return;
        // The line break most services end the address with is no part of it.
        SetControlText(hwnd_, service.outcome,
                       Inert(outcome.ok ? "The service answered: " + ShortReply(Trim(outcome.text))
                                        : "It failed: " + outcome.text));
    }

    // The certificate the service shows now, for the user to pin or not.
    void Trust(const ServiceControls& service) {
        const std::string value = ControlText(hwnd_, service.edit);
        SetControlText(hwnd_, service.outcome, {});
        gShownCertificateText.clear();
        std::optional<ShownCertificate> certificate;
        try {
            const WaitCursor waiting;
            certificate = FetchShownCertificate(value, service.ipv6);
        } catch (...) {
            // What a refresh would have said, beside the service; a fetch
            // cut short by the program's end says nothing.
            std::optional<std::string> failure = ErrorBoxTextOf(std::current_exception());
            if (!failure.has_value()) throw;
            if (Gone()) return;
            gShownCertificateText = Inert("It failed: " + *failure);
            SetControlText(hwnd_, service.outcome, gShownCertificateText);
            return;
        }
        if (Gone()) return;
        const std::string question = "The service shows this certificate:\r\nSHA-256: " +
                                     Inert(certificate->sha256) + "\r\nSubject: " + Inert(certificate->subject) +
                                     "\r\nIssuer: " + Inert(certificate->issuer) + "\r\nValid from " +
                                     Inert(certificate->notBefore) + " to " + Inert(certificate->notAfter) +
                                     "\r\n\r\nTrust it? Its hash goes in the pin field, saved with OK.";
        gShownCertificateText = question;
        if (!Ask(question) || Gone()) return;
        SetControlText(hwnd_, service.pin, certificate->sha256);
    }

    // Yes or No, in a box owned by this window.
    bool Ask(const std::string& question) {
        // Once the program is asked to end, nobody is left to answer.
        if (platform::TerminationRequest::Requested()) return false;
        if (gScriptedAnswer.has_value()) SetTimer(nullptr, 0, 0, AnswerQuestion);
        const std::string caption = BoxCaption();
        // No unless the user says otherwise: Enter trusts nothing.
        return MessageBoxA(hwnd_, question.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) ==
               IDYES;
    }

    HWND hwnd_ = nullptr;
    // Clicks being handled now: the object outlives its window until they end.
    int busy_ = 0;
    std::optional<SettingsLocation> settings_;
    SettingsWindowEvents events_;
    SettingsFormValues before_;
    // The command's field as Fill showed it.
    std::wstring shownCommand_;
    // Each family's service list: the entries as typed, the one its field
    // edits; the family shown, and whether a field is being filled from the
    // list (not typed in).
    std::array<std::vector<std::string>, 2> services_{};
    std::array<std::size_t, 2> selected_{};
    ServiceFamily family_ = ServiceFamily::IPv4;
    bool showingList_ = false;
};

void CALLBACK AnswerQuestion(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = gOpen != nullptr ? gOpen->Window() : nullptr;
    if (box == nullptr) {
        KillTimer(nullptr, timer);
        return;
    }
    EnumThreadWindows(GetCurrentThreadId(), FindQuestionBox, reinterpret_cast<LPARAM>(&box));
    if (box == gOpen->Window()) return;  // not made yet: the next tick looks again
    KillTimer(nullptr, timer);
    const bool yes = gScriptedAnswer.value_or(false);
    gScriptedAnswer.reset();
    SendMessageA(box, WM_COMMAND, yes ? IDYES : IDNO, 0);
}

HWND OpenWindow() {
    if (gOpen == nullptr || gOpen->Window() == nullptr) throw Exception("The settings window is not open");
    return gOpen->Window();
}

void Click(int id) { win32::ClickAsUser(OpenWindow(), id); }

}  // namespace

void ShowSettingsWindow(ui::TForm& owner, const std::optional<SettingsLocation>& settings,
                        SettingsWindowEvents events) {
    if (gOpen != nullptr) {
        ui::win32::BringDialogToFront(gOpen->Window());
        return;
    }
    win32::OpenDialog(gOpen, new SettingsDialog(settings, std::move(events), ReadSettingsForm(settings)), IDD_SETTINGS, owner.Widget());
}

bool SettingsWindowOpen() { return gOpen != nullptr; }

void CloseSettingsWindow() {
    if (gOpen != nullptr) DestroyWindow(gOpen->Window());
}

namespace ForTesting {

// A field of a family's is typed in, and its buttons clicked, with its family shown, as a user must.
void ShowFamilyOf(SettingsField field) {
    if (const auto family = FamilyOf(field)) SettingsWindowProbe::ShowFamily(*family);
}

void SettingsWindowProbe::ShowFamily(ServiceFamily family) { Click(ServiceOf(family).selector); }

ServiceFamily SettingsWindowProbe::ShownFamily() {
    (void)OpenWindow();
    return gOpen->Family();
}

void SettingsWindowProbe::SetText(SettingsField field, const std::string& text) {
    ShowFamilyOf(field);
    if (field == SettingsField::OnChangeCommand) {
        SetDlgItemTextW(OpenWindow(), IDC_ON_CHANGE_COMMAND, platform::WideFromUtf8(text).c_str());
        return;
    }
    SetControlText(OpenWindow(), ControlsOf(field).control, text);
}

void SettingsWindowProbe::SetChecked(SettingsField field, bool on) {
    // A click, as the user would change it.
    if (Checked(field) != on) Click(ControlsOf(field).control);
}

std::string SettingsWindowProbe::Text(SettingsField field) {
    if (field == SettingsField::OnChangeCommand) return Utf8Of(WideWindowText(GetDlgItem(OpenWindow(), IDC_ON_CHANGE_COMMAND)));
    return ControlText(OpenWindow(), ControlsOf(field).control);
}

bool SettingsWindowProbe::Checked(SettingsField field) {
    return IsDlgButtonChecked(OpenWindow(), ControlsOf(field).control) == BST_CHECKED;
}

std::string SettingsWindowProbe::Problem(SettingsField field) {
    return ControlText(OpenWindow(), ControlsOf(field).problem);
}

void SettingsWindowProbe::ClickTest(SettingsField service) {
    ShowFamilyOf(service);
    Click(ServiceOf(service).test);
}

std::string SettingsWindowProbe::TestOutcome(SettingsField service) {
    return ControlText(OpenWindow(), ServiceOf(service).outcome);
}

std::string SettingsWindowProbe::ClickTrust(SettingsField service, bool confirm) {
    ShowFamilyOf(service);
    gScriptedAnswer = confirm;
    gShownCertificateText.clear();
    Click(ServiceOf(service).trust);
    gScriptedAnswer.reset();
    return gShownCertificateText;
}

std::vector<std::string> SettingsWindowProbe::Services() {
    (void)OpenWindow();
    return gOpen->Services();
}

std::size_t SettingsWindowProbe::SelectedService() {
    (void)OpenWindow();
    return gOpen->Selected();
}

void SettingsWindowProbe::SelectService(std::size_t entry) {
    // As a click in the list: the selection, then the list's notice of it.
    const HWND dialog = OpenWindow();
    SendDlgItemMessageA(dialog, IDC_SERVICE_LIST, LB_SETCURSEL, static_cast<WPARAM>(entry), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_SERVICE_LIST, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_SERVICE_LIST)));
}

void SettingsWindowProbe::ClickList(ServiceListButton button) { Click(ListButtonId(button)); }

bool SettingsWindowProbe::ListEnabled(ServiceListButton button) {
    return IsWindowEnabled(GetDlgItem(OpenWindow(), ListButtonId(button))) != FALSE;
}

std::string SettingsWindowProbe::LocationNow() {
    return Utf8Of(WideWindowText(GetDlgItem(OpenWindow(), IDC_LOCATION_NOW)));
}

std::string SettingsWindowProbe::ProxyInUse() { return ControlText(OpenWindow(), IDC_PROXY_IN_USE); }

void SettingsWindowProbe::ClickRunNow() { Click(IDC_ON_CHANGE_COMMAND_RUN); }

std::string SettingsWindowProbe::RunNowOutcome() {
    return Utf8Of(WideWindowText(GetDlgItem(OpenWindow(), IDC_ON_CHANGE_COMMAND_OUTCOME)));
}

void SettingsWindowProbe::ClickOk() { Click(IDOK); }
void SettingsWindowProbe::ClickCancel() { Click(IDCANCEL); }

}  // namespace ForTesting

}  // namespace tovrin::app
