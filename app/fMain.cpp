#include "app/fMain.h"

#include <utility>

#include "app/AddressPage.h"
#include "app/OptInSwitches.h"
#include "app/RefreshPeriod.h"
#include "app/ServiceHost.h"
#include "app/SystemProxyUse.h"
#include "base/Exception.h"
#include "ui/Accessibility.h"
#include "ui/Fonts.h"

namespace tovrin::app {
namespace {

// A property that cannot be set while the window loads fails the load under
// the name of the component and the property.
[[noreturn]] void RaiseReadError(const char* component, const char* property, const Exception& cause) {
    throw EReadError(std::string("Error reading ") + component + "." + property + ": " + cause.Message());
}

}  // namespace

TForm1::TForm1(ServiceHostSource serviceHost, std::optional<SettingsLocation> settings,
               settings::FormStorageHost* storageHost)
    : serviceHost_(std::move(serviceHost)),
      pixelsPerInch_(ui::ScreenPixelsPerInch()),
      textHeight_(ui::TextHeightAt(pixelsPerInch_)),
      Label2(*this, {110, 10, 15, 12}, "min", textHeight_, pixelsPerInch_),
      Label1(*this, {104, 0, 26, 12}, "Odśw.", textHeight_, pixelsPerInch_),
      Memo(*this, {0, 0, 97, 19}, textHeight_, pixelsPerInch_),
      OkresE(*this, {136, 0, 41, 21}, textHeight_, pixelsPerInch_) {
    const OptIns switches = ReadOptIns(settings);
    useSystemProxy_ = switches.useSystemProxy;
    servicesMustAgree_ = switches.servicesMustAgree;
    SetCaption("Tovrin");
    SetPosition(kDesignLeft, kDesignTop);
    SetClientSize(ui::ScaleCoordinate(kDesignClientWidth, textHeight_),
                  ui::ScaleCoordinate(kDesignClientHeight, textHeight_));
    Memo.SetText(kInitialMemoText);
    OkresE.SetText(kInitialPeriodText);
    // The captions are terse; a screen reader gets plain names, and both
    // labels are tied to the period box they name.
    ui::SetAccessibleText(Memo.Widget(), kMemoAccessibleName, kMemoAccessibleDescription);
    ui::SetAccessibleText(OkresE.Widget(), kPeriodAccessibleName, kPeriodAccessibleDescription);
    ui::SetLabelFor(Label1, OkresE.Widget());
    ui::SetLabelFor(Label2, OkresE.Widget());
    OnShow = [this] { FormShow(this); };
    try {
        Timer1.SetOnTimer([this] { Timer1Timer(&Timer1); });
    } catch (const EOutOfResources& e) {
        RaiseReadError("Timer1", "OnTimer", e);
    }
    // Last, once every component exists: the storage takes over show, close and destroy.
    if (settings) {
        JvFormStorage1.emplace(*this, storageHost != nullptr ? *storageHost : applicationHost_,
                               std::move(settings->file), std::move(settings->applicationKey), "TForm1",
                               std::vector<settings::StoredProperty>{
                                   {"OkresE.Text", [this] { return OkresE.Text(); },
                                    [this](std::string_view text) { OkresE.SetText(text); }},
                               });
    }
}

TForm1::~TForm1() {
    // The destroy event runs while every component still exists.
    Destroy();
}

void TForm1::FormShow(const void* /*sender*/) {
    const std::string periodText = OkresE.Text();
    try {
        Timer1.SetInterval(IntervalFor(PeriodMinutes(periodText)));
    } catch (...) {
        if (TellFailure()) return;
        throw;
    }
    FetchAndShow();
}

void TForm1::Timer1Timer(const void* /*sender*/) { FormShow(nullptr); }

void TForm1::RefreshNow() { FetchAndShow(); }

void TForm1::FetchAndShow() {
    const ServiceHostChoice service = serviceHost_();
    std::string reply;
    bool changed = false;
    askedService_ = service.host;
    try {
        ServiceAnswer answer = FetchFrom(service);
        reply = std::move(answer.body);
        askedService_ = answer.url;
        answeringService_ = std::move(answer.url);
        // An unchanged reply leaves the box alone, so a selection in it survives.
        // A new one is handed to the box whole: a reply of megabytes is held once.
        changed = !Memo.TextEquals(reply);
        if (changed) Memo.SetText(std::move(reply));
    } catch (...) {
        const bool told = TellFailure();
        if (OnExchangeDone) OnExchangeDone();
        if (told) return;
        throw;
    }
    replied_ = true;
    if (OnReply) OnReply(changed ? Memo.LastSetText() : std::string_view(reply));
    if (OnExchangeDone) OnExchangeDone();
    if (service.failure) std::rethrow_exception(service.failure);
}

ServiceAnswer TForm1::FetchFrom(const ServiceHostChoice& service) {
    if (service.services.empty()) {
        HTTP.PinCertificate(PinFor(service));
        std::string url = AddressPageUrl(service.host, kServiceHostValue);
        // Should the fetch fail, the failure is that of this URL.
        askedService_ = url;
        HTTP.ThroughProxy(ProxyForFetch(useSystemProxy_, url));
        std::string body = HTTP.Get(url);
        return {std::move(url), std::move(body)};
    }
    return listed_.Ask(service.services, servicesMustAgree_, [this](const std::string& url) {
        HTTP.PinCertificate(std::nullopt);
        HTTP.ThroughProxy(ProxyForFetch(useSystemProxy_, url));
        return HTTP.Get(url);
    }, kServiceHostsValue);
}

bool TForm1::TellFailure() const {
    return OnRefreshFailed && OnRefreshFailed(std::current_exception());
}

std::optional<std::string> TForm1::ShownReply() const {
    if (!replied_) return std::nullopt;
    return Memo.Text();
}

}  // namespace tovrin::app
