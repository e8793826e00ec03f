#pragma once
// The running application as the form storage sees it.
#include "settings/FormStorageHost.h"

namespace tovrin::app {

class ApplicationFormHost final : public settings::FormStorageHost {
public:
    [[nodiscard]] settings::ScreenSize PrimaryScreenSize() const override;
    [[nodiscard]] int StartupPixelsPerInch() const override;
    [[nodiscard]] bool IsMainForm(const ui::TForm& form) const override;
    [[nodiscard]] bool ProgramMinimized() const override;
    void MinimizeProgramAfterShow() override;
};

}  // namespace tovrin::app
