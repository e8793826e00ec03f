#include "ui/Application.h"

#include "platform/TerminationRequest.h"
#include "ui/Form.h"
#include "ui/NativeApplication.h"
#include "ui/UiTestSeam.h"

namespace tovrin::ui {
namespace {

using platform::TerminationRequest;

TApplication* gInstance = nullptr;

}  // namespace

TApplication::TApplication(int& argc, char** argv) {
    gInstance = this;
    native_.emplace(*this, argc, argv);
}

TApplication::~TApplication() {
    native_.reset();
    gInstance = nullptr;
}

TApplication* TApplication::Instance() noexcept { return gInstance; }

void TApplication::SetTitle(std::string_view title) { title_ = native_->SetTitle(title); }
const std::string& TApplication::Title() const noexcept { return title_; }

void TApplication::SetMainForm(TForm& form) {
    native_->MainFormChanged();
    mainForm_ = &form;
    mainFormClosed_ = false;
    form.OnClosed = [this] {
        mainFormClosed_ = true;
        native_->EndLoop();
    };
}

TForm* TApplication::MainForm() const noexcept { return mainForm_; }

int TApplication::Run() {
    // A termination requested before this point, or during the show (which
    // then leaves the window hidden), ends the run without its loop.
    if (mainForm_ != nullptr && !TerminationRequest::Requested()) native_->ShowMainForm(*mainForm_);
    if (!TerminationRequest::Requested()) native_->RunLoop();
    // The loop ended for a termination request: the window closes the way
    // its close box closes it, once.
    if (TerminationRequest::Requested() && mainForm_ != nullptr && !mainFormClosed_) mainForm_->Close();
    native_->RunEnded();
    return 0;
}

void TApplication::PostMinimize() { native_->PostMinimize(); }
bool TApplication::Minimized() const { return native_->Minimized(); }
void TApplication::CloseOnTerminationSignals() { native_->CloseOnTerminationSignals(); }

void ForTesting::ClearMainForm() noexcept {
    TApplication* application = TApplication::Instance();
    if (application == nullptr) return;
    application->native_->MainFormChanged();
    application->mainForm_ = nullptr;
}

void ForTesting::ApplicationProbe::Minimize(TApplication& application) { application.native_->Minimize(); }

}  // namespace tovrin::ui
