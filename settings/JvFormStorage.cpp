#include "settings/JvFormStorage.h"

#include <algorithm>
#include <array>

#include "base/TextTrim.h"
#include "base/WholeNumber.h"
#include "ui/Dispatch.h"
#include "ui/Form.h"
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

// Keeps later sums such as left + width far from overflow: a stored 2000000000 comes back as
// 1048576, while ordinary positions, negative ones included, pass unchanged.
std::array<int, 4> WithinReach(std::array<int, 4> numbers) {
    for (int& number : numbers) number = std::clamp(number, -kFarthestCoordinate, kFarthestCoordinate);
    return numbers;
}

}  // namespace

// The handlers set here capture `this` and are not taken out again, so the storage has to live as
// long as the form can raise these events.
TJvFormStorage::TJvFormStorage(ui::TForm& form, FormStorageHost& host, std::string file,
                               std::string applicationKey, std::string section, std::vector<StoredProperty> storedProps)
    : form_(form),
      host_(host),
      store_(std::move(file), std::move(applicationKey)),
      section_(std::move(section)) {
    // A property line is "Component.Property"; lines that do not resolve are dropped.
    for (auto& property : storedProps) {
        // Splits at the first dot: "Panel.Font.Size" becomes component "Panel" and name
        // "Font.Size", stored as "Panel_Font.Size".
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
        // The earlier handler goes first because it may refuse the close; a refused close saves
        // nothing.
        if (previousCloseQuery) previousCloseQuery(canClose);
        if (canClose) ui::Dispatch(this, [this] { SaveSettings(); });
    };
    auto previousDestroy = std::move(form_.OnDestroy);
    form_.OnDestroy = [this, previousDestroy] {
        // Saves before the earlier destroy handler runs, so the properties are read before that
        // handler can change what they refer to.
        if (!HasSaved()) ui::Dispatch(this, [this] { Save(SavedAt::Destroy); });
        if (previousDestroy) previousDestroy();
    };
}

std::string TJvFormStorage::ReadString(std::string_view name, std::string_view fallback) const {
    return store_.ReadString(section_, name, fallback);
}

std::int32_t TJvFormStorage::ReadInteger(std::string_view name, std::int32_t fallback) const {
    // The fallback goes through as text, so a missing value and one that is not a whole number
    // both end as `fallback`.
    return WholeNumberOr(ReadString(name, std::to_string(fallback)), fallback);
}

std::string TJvFormStorage::Suffixed(std::string_view name) const {
    // Asks the host at each call, so a change of resolution during the run selects other value
    // names.
    const ScreenSize screen = host_.PrimaryScreenSize();
    return std::string(name) + ResolutionSuffix(screen.width, screen.height);
}

void TJvFormStorage::RestoreSettings() {
    // Done before anything can fail: if this restore breaks off, the destroy event still saves. A
    // first restore that breaks off leaves NotRestored standing, and saves stay blocked.
    if (stage_ == Stage::Saved) stage_ = Stage::Restored;
    // Opened for a restore too: from the first show on, the application key exists.
    store_.OpenApplicationKey();
    // A missing version reads as 0, which meets a kVersion of 0, so settings without one are
    // restored too.
    if (ReadInteger(kFormVersion, 0) >= kVersion) {
        ReadPlacement();
        ReadState();
        ReadProperties();
    }
    stage_ = Stage::Restored;
    SetMaximizedPosition();
}

void TJvFormStorage::ReadPlacement() {
    ui::WindowPlacement placement = form_.GetPlacement();
    if (!form_.Visible()) placement.showCmd = ui::kShowHide;
    // Read as a signed number because AddPlacement writes it so; the casts there and here return
    // the same bits.
    placement.flags = static_cast<unsigned>(ReadInteger(kFlags, static_cast<std::int32_t>(placement.flags)));

    bool found = false;
    std::string minMax = ReadString(Suffixed(kMinMaxPos), "");
    // The position kept for this resolution wins; the plain name, which holds the latest save at
    // any resolution, is the second choice.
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
        // A damaged number falls back to the form's present edge at that place, not to zero.
        const auto numbers =
            WithinReach(ReadFourNumbers(normal, {left, top, left + form_.Width(), top + form_.Height()}));
        placement.normalPosition = {numbers[0], numbers[1], numbers[2], numbers[3]};
        found = true;
    }
    const int pixelsPerInch = host_.StartupPixelsPerInch();
    // A missing value reads as the present one and so counts as a match. On a mismatch the stored
    // flags are dropped along with the positions.
    if (ReadInteger(kPixelsPerInch, pixelsPerInch) != pixelsPerInch) found = false;
    if (!found) return;

    // The window's border is fixed: only its top-left corner comes from the settings.
    ui::Rect& rect = placement.normalPosition;
    // Stored "100,50,500,350" on a form 300 wide and 200 high becomes 100,50,400,250.
    rect.right = rect.left + form_.Width();
    rect.bottom = rect.top + form_.Height();
    if (rect.right > rect.left) form_.SetPlacement(placement);
}

void TJvFormStorage::ReadState() {
    // Nothing stored reads as "hide", which names no state.
    const auto stored = StateForShowCommand(ReadInteger(kShowCmd, ui::kShowHide));
    // Numbers that name no state end as Normal too, so the form is not left without one.
    const ui::WindowState state = stored.value_or(ui::WindowState::Normal);
    if (state == ui::WindowState::Minimized && host_.IsMainForm(form_)) {
        // The whole program minimizes once the show has finished.
        form_.SetState(ui::WindowState::Normal);
        host_.MinimizeProgramAfterShow();
        return;
    }
    form_.SetState(state);
}

void TJvFormStorage::ReadProperties() {
    for (const auto& property : properties_) {
        // The stored text is taken as it is; a failure to read or set it is no failure of the restore.
        try {
            const std::string current = property.get();
            // With nothing stored, the setter still runs and gets the property's own current text,
            // trimmed.
            property.set(Trim(ReadString(property.valueName, current)));
        } catch (...) {
        }
    }
}

void TJvFormStorage::SetMaximizedPosition() {
    ui::WindowPlacement placement = form_.GetPlacement();
    if (!form_.Visible()) placement.showCmd = ui::kShowHide;
    // Replaces the maximized position that ReadPlacement may just have applied, so this has to
    // come after it. The negative offsets put the window's border outside the screen's top-left
    // corner.
    placement.maxPosition = {-ui::kBorderWidth, -ui::kBorderHeight};
    form_.SetPlacement(placement);
}

void TJvFormStorage::SaveSettings() { Save(SavedAt::CloseQuery); }

void TJvFormStorage::Save(SavedAt when) {
    // Without a completed restore the form may still hold its initial values, and writing those
    // would replace the user's stored ones.
    if (!HasRestored()) return;
    store_.OpenApplicationKey();
    // Every value in one save of the file, in this order.
    std::vector<NamedString> values;
    try {
        values.push_back({kFormVersion, std::to_string(kVersion)});
        AddPlacement(values);
        values.push_back({kVisible, when == SavedAt::Destroy ? "1" : "0"});
        AddProperties(values);
    } catch (...) {
        // Taking a value failed: the ones before it are saved all the same.
        // Should one of those fail to save, that failure is the one to report.
        store_.WriteStrings(section_, values);
        // `stage_` is not advanced, so when the first save after a restore fails at the close
        // query, the destroy event tries again.
        throw;
    }
    store_.WriteStrings(section_, values);
    stage_ = Stage::Saved;
}

void TJvFormStorage::AddPlacement(std::vector<NamedString>& values) const {
    ui::WindowPlacement placement = form_.GetPlacement();
    // Records the minimized program as the main form's own state; ReadState later turns this back
    // into minimizing the whole program.
    if (host_.IsMainForm(form_) && host_.ProgramMinimized()) placement.showCmd = ui::kShowMinimized;
    values.push_back({kFlags, std::to_string(static_cast<std::int32_t>(placement.flags))});
    values.push_back({kShowCmd, std::to_string(placement.showCmd)});
    values.push_back({kPixelsPerInch, std::to_string(host_.StartupPixelsPerInch())});
    const std::string minMax = FourNumbers(placement.minPosition.x, placement.minPosition.y,
                                           placement.maxPosition.x, placement.maxPosition.y);
    // Stored twice: at 1024x768 as "MinMaxPos(1024x768)", and under the plain name for resolutions
    // that have no entry yet.
    values.push_back({Suffixed(kMinMaxPos), minMax});
    values.push_back({kMinMaxPos, minMax});
    const ui::Rect& rect = placement.normalPosition;
    const std::string normal = FourNumbers(rect.left, rect.top, rect.right, rect.bottom);
    values.push_back({Suffixed(kNormPos), normal});
    values.push_back({kNormPos, normal});
}

void TJvFormStorage::AddProperties(std::vector<NamedString>& values) const {
    // Appends one at a time, so when a getter throws, the properties before it are already in the
    // list that Save writes.
    for (const auto& property : properties_) values.push_back({property.valueName, std::string(Trim(property.get()))});
}

}  // namespace tovrin::settings
