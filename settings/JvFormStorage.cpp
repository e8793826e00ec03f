#include "settings/JvFormStorage.h"

#include <algorithm>
#include <array>

#include "platform/ScopeGuard.h"
#include "platform/TextTrim.h"
#include "platform/WholeNumber.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dispatch.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Form.h"
#include "settings/PlacementText.h"

namespace tovrin::settings {
namespace {

constexpr const char* kFormVersion = "FormVersion";
constexpr const char* kFlags = "Flags";
constexpr const char* kShowCmd = "ShowCmd";
constexpr const char* kPixelsPerInch = "PixelsPerInch";
constexpr const char* kMinMaxPos = "MinMaxPos";
constexpr const char* kNormPos = "NormPos";
constexpr const char* kVisible = "Visible";

// No screen reaches this far; stored positions beyond it (a hand-edited or
// hostile file) are brought back within it before any arithmetic on them.
constexpr int kFarthestCoordinate = 1 << 20;

std::array<int, 4> WithinReach(std::array<int, 4> numbers) {
    for (int& number : numbers) number = std::clamp(number, -kFarthestCoordinate, kFarthestCoordinate);
    return numbers;
}

// The screen's resolution as the program found it at start-up.
int StartupPixelsPerInch() {
    static const int pixelsPerInch = ui::ScreenPixelsPerInch();
    return pixelsPerInch;
}

bool IsMainForm(const ui::TForm& form) {
    const ui::TApplication* application = ui::TApplication::Instance();
    return application == nullptr || application->MainForm() == nullptr || application->MainForm() == &form;
}

}  // namespace

TJvFormStorage::TJvFormStorage(ui::TForm& form, std::filesystem::path file, std::string applicationKey,
                               std::string section, std::vector<StoredProperty> storedProps)
    : form_(form), file_(std::move(file)), applicationKey_(std::move(applicationKey)), section_(std::move(section)) {
    // A property line is "Component.Property"; lines that do not resolve are dropped.
    for (auto& property : storedProps) {
        const auto dot = property.path.find('.');
        if (dot == std::string::npos || !property.get || !property.set) continue;
        const std::string_view component = Trim(std::string_view(property.path).substr(0, dot));
        const std::string_view name = Trim(std::string_view(property.path).substr(dot + 1));
        if (component.empty() || name.empty()) continue;
        properties_.push_back(
            {std::string(component) + "_" + std::string(name), std::move(property.get), std::move(property.set)});
    }

    auto previousShow = std::move(form_.OnShow);
    form_.OnShow = [this, previousShow] {
        ui::Dispatch(this, [this] { RestoreSettings(); });
        if (previousShow) previousShow();
    };
    auto previousCloseQuery = std::move(form_.OnCloseQuery);
    form_.OnCloseQuery = [this, previousCloseQuery](bool& canClose) {
        if (previousCloseQuery) previousCloseQuery(canClose);
        if (canClose) ui::Dispatch(this, [this] { SaveSettings(); });
    };
    auto previousDestroy = std::move(form_.OnDestroy);
    form_.OnDestroy = [this, previousDestroy] {
        if (!hasSaved_) {
            savingAtDestroy_ = true;
            const platform::ScopeGuard notSaving([this] { savingAtDestroy_ = false; });
            ui::Dispatch(this, [this] { SaveSettings(); });
        }
        if (previousDestroy) previousDestroy();
    };
}

void TJvFormStorage::OpenStore() {
    store_.emplace(file_, applicationKey_);
    store_->OpenApplicationKey();
}

std::string TJvFormStorage::ReadString(std::string_view name, std::string_view fallback) {
    return store_->ReadString(section_, name, fallback);
}

std::int32_t TJvFormStorage::ReadInteger(std::string_view name, std::int32_t fallback) {
    return WholeNumberOr(ReadString(name, std::to_string(fallback)), fallback);
}

void TJvFormStorage::WriteString(std::string_view name, std::string_view value) {
    store_->WriteString(section_, name, value);
}

void TJvFormStorage::WriteInteger(std::string_view name, std::int32_t value) {
    WriteString(name, std::to_string(value));
}

std::string TJvFormStorage::Suffixed(std::string_view name) const {
    return std::string(name) + ResolutionSuffix(ui::TApplication::ScreenWidth(), ui::TApplication::ScreenHeight());
}

void TJvFormStorage::RestoreSettings() {
    hasSaved_ = false;
    {
        // Opened for a restore too: from the first show on, the application key exists.
        const platform::ScopeGuard closeStore([this] { store_.reset(); });
        OpenStore();
        if (ReadInteger(kFormVersion, 0) >= kVersion) {
            ReadPlacement();
            ReadState();
            hasRestored_ = true;
            ReadProperties();
        }
        hasRestored_ = true;
    }
    SetMaximizedPosition();
}

void TJvFormStorage::ReadPlacement() {
    ui::WindowPlacement placement = form_.GetPlacement();
    if (!form_.Visible()) placement.showCmd = ui::kShowHide;
    placement.flags = static_cast<unsigned>(ReadInteger(kFlags, static_cast<std::int32_t>(placement.flags)));

    bool found = false;
    std::string minMax = ReadString(Suffixed(kMinMaxPos), "");
    if (minMax.empty()) minMax = ReadString(kMinMaxPos, "");
    if (!minMax.empty()) {
        const auto numbers = WithinReach(ReadFourNumbers(minMax, {0, 0, 0, 0}));
        placement.minPosition = {numbers[0], numbers[1]};
        placement.maxPosition = {numbers[2], numbers[3]};
        found = true;
    }
    std::string normal = ReadString(Suffixed(kNormPos), "");
    if (normal.empty()) normal = ReadString(kNormPos, "");
    if (!normal.empty()) {
        const int left = form_.Left();
        const int top = form_.Top();
        const auto numbers =
            WithinReach(ReadFourNumbers(normal, {left, top, left + form_.Width(), top + form_.Height()}));
        placement.normalPosition = {numbers[0], numbers[1], numbers[2], numbers[3]};
        found = true;
    }
    if (ReadInteger(kPixelsPerInch, StartupPixelsPerInch()) != StartupPixelsPerInch()) found = false;
    if (!found) return;

    // The window's border is fixed: only its top-left corner comes from the settings.
    ui::Rect& rect = placement.normalPosition;
    rect.right = rect.left + form_.Width();
    rect.bottom = rect.top + form_.Height();
    if (rect.right > rect.left) form_.SetPlacement(placement);
}

void TJvFormStorage::ReadState() {
    const auto stored = StateForShowCommand(ReadInteger(kShowCmd, 0));
    const ui::WindowState state = stored.value_or(ui::WindowState::Normal);
    if (state == ui::WindowState::Minimized && IsMainForm(form_)) {
        // The whole program minimizes once the show has finished.
        form_.SetState(ui::WindowState::Normal);
        if (ui::TApplication* application = ui::TApplication::Instance()) application->PostMinimize();
        return;
    }
    form_.SetState(state);
}

void TJvFormStorage::ReadProperties() {
    for (const auto& property : properties_) {
        // The stored text is taken as it is; a failure to read or set it is no failure of the restore.
        try {
            const std::string current = property.get();
            property.set(Trim(ReadString(property.valueName, current)));
        } catch (...) {
        }
    }
}

void TJvFormStorage::SetMaximizedPosition() {
    ui::WindowPlacement placement = form_.GetPlacement();
    if (!form_.Visible()) placement.showCmd = ui::kShowHide;
    placement.maxPosition = {-ui::kBorderWidth, -ui::kBorderHeight};
    form_.SetPlacement(placement);
}

void TJvFormStorage::SaveSettings() {
    if (!hasRestored_) return;
    const platform::ScopeGuard closeStore([this] { store_.reset(); });
    OpenStore();
    WriteInteger(kFormVersion, kVersion);
    WritePlacement();
    WriteString(kVisible, savingAtDestroy_ ? "1" : "0");
    WriteProperties();
    hasSaved_ = true;
}

void TJvFormStorage::WritePlacement() {
    ui::WindowPlacement placement = form_.GetPlacement();
    const ui::TApplication* application = ui::TApplication::Instance();
    if (IsMainForm(form_) && application != nullptr && application->Minimized()) {
        placement.showCmd = ui::kShowMinimized;
    }
    WriteInteger(kFlags, static_cast<std::int32_t>(placement.flags));
    WriteInteger(kShowCmd, placement.showCmd);
    WriteInteger(kPixelsPerInch, StartupPixelsPerInch());
    const std::string minMax = FourNumbers(placement.minPosition.x, placement.minPosition.y,
                                           placement.maxPosition.x, placement.maxPosition.y);
    WriteString(Suffixed(kMinMaxPos), minMax);
    WriteString(kMinMaxPos, minMax);
    const ui::Rect& rect = placement.normalPosition;
    const std::string normal = FourNumbers(rect.left, rect.top, rect.right, rect.bottom);
    WriteString(Suffixed(kNormPos), normal);
    WriteString(kNormPos, normal);
}

void TJvFormStorage::WriteProperties() {
    for (const auto& property : properties_) WriteString(property.valueName, Trim(property.get()));
}

}  // namespace tovrin::settings
