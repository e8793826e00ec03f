#include "ui/Form.h"

#include "platform/TerminationRequest.h"
#include "ui/Dispatch.h"
#include "ui/NativeForm.h"

namespace tovrin::ui {

TForm::TForm()
    : native_({.closeAsked = [this] { return CloseAsked(); },
               .sessionEnding = [this] { SessionEnding(); },
               .sessionEnded = [this](bool ending) { SessionEnded(ending); }}) {}

TForm::~TForm() { Destroy(); }

void TForm::SetCaption(std::string_view caption) { native_.SetCaption(caption); }
std::string TForm::Caption() const { return native_.Caption(); }
void TForm::SetPosition(int left, int top) { native_.SetPosition(left, top); }
void TForm::SetClientSize(int width, int height) { native_.SetClientSize(width, height); }
int TForm::Left() const { return native_.Frame().left; }
int TForm::Top() const { return native_.Frame().top; }
int TForm::Width() const { return native_.Frame().Width(); }
int TForm::Height() const { return native_.Frame().Height(); }
int TForm::ClientWidth() const { return native_.ClientWidth(); }
int TForm::ClientHeight() const { return native_.ClientHeight(); }
WindowState TForm::State() const { return native_.State(); }
void TForm::SetState(WindowState state) { native_.SetState(state); }
bool TForm::Visible() const { return native_.Visible(); }
bool TForm::Enabled() const { return native_.Enabled(); }
WindowPlacement TForm::GetPlacement() const { return native_.GetPlacement(); }
void TForm::SetPlacement(const WindowPlacement& placement) { native_.SetPlacement(placement); }
NativeWidget TForm::Widget() const noexcept { return native_.Widget(); }

void TForm::Show() {
    if (stage_ == Stage::New) {
        stage_ = Stage::Shown;
        Dispatch(this, OnShow);
        // The program was asked to end while the show event ran (its fetch
        // or its box): the window is closed from hidden, not shown first.
        if (platform::TerminationRequest::Requested()) return;
    }
    native_.Show();
}

void TForm::Close() { native_.AskToClose(); }

void TForm::Destroy() {
    if (stage_ == Stage::Destroyed) return;
    stage_ = Stage::Destroyed;
    Dispatch(this, OnDestroy);
}

bool TForm::RunCloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) Dispatch(this, [&] { OnCloseQuery(canClose); });
    return canClose;
}

bool TForm::CloseAsked() {
    if (!sessionCloseAllowed_ && !RunCloseQuery()) return false;
    if (OnClosed) OnClosed();
    return true;
}

// Log-off and shutdown ask first: the close query runs now (the settings
// are saved), whatever comes of the session.
void TForm::SessionEnding() { sessionCloseAllowed_ = RunCloseQuery(); }

void TForm::SessionEnded(bool ending) {
    if (!ending) {
        sessionCloseAllowed_ = false;  // called off: the program goes on
    } else if (sessionCloseAllowed_ && OnClosed) {
        OnClosed();  // closed already by the query; no second close query
    }
}

}  // namespace tovrin::ui
