// The settings window on Qt: a dialog of plain widgets beside the main
// window, not modal, so that the refreshes and the tray go on behind it.
#include "app/SettingsWindow.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <array>
#include <exception>
#include <stdexcept>
#include <utility>

#include "app/AddressPage.h"
#include "app/CommandTrial.h"
#include "app/ErrorDisplay.h"
#include "app/ServiceProbe.h"
#include "base/TextTrim.h"
#include "ui/Accessibility.h"
#include "ui/Dispatch.h"
#include "ui/Form.h"
#include "ui/InertText.h"

namespace tovrin::app {
namespace {

constexpr std::size_t kFieldCount = static_cast<std::size_t>(SettingsField::StartAtLogin) + 1;
// Of a reply, the window shows this many bytes at most: enough for any address.
constexpr std::size_t kShownReplyBytes = 256;

constexpr const char* kTrustText = "Trust the certificate it shows now";
// How this port reads the command's line (platform/DetachedProcess.h).
constexpr const char* kCommandQuoting = "Quote arguments with \"...\" as in a desktop entry; no shell.";

struct FieldFace {
    const char* label;        // beside a text field; a check box's own text
    const char* name;         // for assistive technology, which reads no layout
    const char* description;
};

constexpr std::array<FieldFace, kFieldCount> kFaces{{
    {"Address service:", "Address service",
     "The URL of the page whose body is this computer's public address; empty for the built-in one"},
    {"Its certificate's SHA-256:", "Address service's pinned certificate",
     "The SHA-256 hash of an https address service's certificate, 64 hex digits; empty for none"},
    {"IPv6 address service:", "IPv6 address service",
     "The URL of the page asked over IPv6 while the IPv6 address is shown; empty for the built-in one"},
    {"Its certificate's SHA-256:", "IPv6 address service's pinned certificate",
     "The SHA-256 hash of an https IPv6 address service's certificate, 64 hex digits; empty for none"},
    {"Command on change:", "Command on change",
     "A program run when the address changes, with the new address, the old one and the family after its own "
     "arguments; empty for none"},
    {"Change notices", "Change notices", "A desktop notice when the address changes"},
    {"Tray icon", "Tray icon", "An icon in the system tray with the address in its tooltip"},
    {"Failures in the tray", "Failures in the tray",
     "While the tray icon is shown, a failed refresh dims it and opens no box"},
    {"Refresh on network change", "Refresh on network change", "Refresh when the computer's network changes"},
    {"IPv6 address", "IPv6 address", "Also fetch the IPv6 address, for the tray and the notices"},
    {"Start at login", "Start at login", "Start Tovrin when you log in"},
}};

[[nodiscard]] std::size_t Index(SettingsField field) { return static_cast<std::size_t>(field); }

[[nodiscard]] bool IsTextField(SettingsField field) { return Index(field) <= Index(SettingsField::OnChangeCommand); }

[[nodiscard]] bool IsServiceField(SettingsField field) {
    return field == SettingsField::ServiceHost || field == SettingsField::ServiceHost6;
}

[[nodiscard]] QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

[[nodiscard]] std::string ToUtf8(const QString& text) { return text.toStdString(); }

// Text from outside, as a label shows it: inert, in the reading decided for
// it (UTF-8 or the bytes as Latin-1), one line break for CR LF.
[[nodiscard]] QString ShownText(std::string_view text) {
    const ui::InertTextResult inert = ui::InertText(text, ui::TextReading::Utf8OrLatin1);
    QString shown = inert.utf8 ? FromUtf8(inert.text)
                               : QString::fromLatin1(inert.text.data(), static_cast<qsizetype>(inert.text.size()));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

// A reply cut to what a label may show, never in the middle of a character.
[[nodiscard]] std::string ShortReply(std::string reply) {
    if (reply.size() <= kShownReplyBytes) return reply;
    std::size_t end = kShownReplyBytes;
    while (end > 0 && (static_cast<unsigned char>(reply[end]) & 0xC0) == 0x80) --end;
    reply.resize(end);
    return reply + "...";
}

[[nodiscard]] QLabel* PlainLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

class SettingsDialog;
QPointer<SettingsDialog> gOpen;
// Set by the probe: answers the certificate's question in place of the user.
std::function<bool(const std::string& question)> gConfirm;

class SettingsDialog final : public QDialog {
public:
    SettingsDialog(QWidget* owner, std::optional<SettingsLocation> settings, SettingsWindowEvents events)
        : QDialog(owner), settings_(std::move(settings)), events_(std::move(events)),
          before_(ReadSettingsForm(settings_)) {
        setWindowTitle(QStringLiteral("Tovrin settings"));
        setModal(false);
        // Ended by OK, Cancel, Escape or its close box, it goes.
        setAttribute(Qt::WA_DeleteOnClose);
        connect(this, &QDialog::finished, this, &QObject::deleteLater);
        Build();
        Fill(before_);
    }

    QLineEdit* Edit(SettingsField field) const {
        if (!IsTextField(field)) throw std::invalid_argument("not a text field");
        return edits_[Index(field)];
    }
    QCheckBox* Box(SettingsField field) const {
        if (IsTextField(field)) throw std::invalid_argument("not a switch");
        return boxes_[Index(field)];
    }
    QLabel* ProblemLabel(SettingsField field) const { return problems_[Index(field)]; }
    struct ServiceRow {
        QPushButton* test = nullptr;
        QPushButton* trust = nullptr;
        QLabel* outcome = nullptr;
    };
    const ServiceRow& Row(SettingsField service) const {
        if (!IsServiceField(service)) throw std::invalid_argument("not a service field");
        return rows_[service == SettingsField::ServiceHost6 ? 1 : 0];
    }
    QPushButton* RunNowButton() const { return runNow_; }
    QLabel* RunNowOutcome() const { return runNowOutcome_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    // What the last "Trust" showed: the question, or the failure.
    const std::string& LastTrustText() const { return lastTrustText_; }
    void ForgetTrustText() { lastTrustText_.clear(); }

private:
    void Build() {
        auto* grid = new QGridLayout;
        int row = 0;
        QWidget* previous = nullptr;
        const auto chain = [&previous](QWidget* next) {
            if (previous != nullptr) QWidget::setTabOrder(previous, next);
            previous = next;
        };
        for (std::size_t i = 0; i < kFieldCount; ++i) {
            const auto field = static_cast<SettingsField>(i);
            const FieldFace& face = kFaces[i];
            if (IsTextField(field)) {
                auto* label = new QLabel(QString::fromUtf8(face.label), this);
                auto* edit = new QLineEdit(this);
                label->setBuddy(edit);
                ui::SetAccessibleText(edit, face.name, face.description);
                edits_[i] = edit;
                grid->addWidget(label, row, 0);
                grid->addWidget(edit, row, 1);
                chain(edit);
                if (field == SettingsField::OnChangeCommand) {
                    BuildRunNow(grid, row, edit, face);
                    chain(runNow_);
                } else if (IsServiceField(field)) {
                    ServiceRow& service = rows_[field == SettingsField::ServiceHost6 ? 1 : 0];
                    service.test = new QPushButton(QStringLiteral("Test"), this);
                    service.trust = new QPushButton(QString::fromUtf8(kTrustText), this);
                    service.outcome = PlainLabel(this);
                    // Enter anywhere in the window is OK, never a fetch.
                    service.test->setAutoDefault(false);
                    service.trust->setAutoDefault(false);
                    const std::string name = face.name;
                    ui::SetAccessibleText(service.test, "Test " + name,
                                          "Fetches once from the service typed in and shows the reply or what failed");
                    ui::SetAccessibleText(service.trust, std::string(kTrustText) + ": " + name,
                                          "Reads the certificate the https service shows now and, once you confirm "
                                          "it, puts its SHA-256 hash in the pin field");
                    ui::SetAccessibleText(service.outcome, name + ": outcome", "");
                    auto* buttons = new QHBoxLayout;
                    buttons->addWidget(service.test);
                    buttons->addWidget(service.trust);
                    buttons->addStretch();
                    grid->addLayout(buttons, ++row, 1);
                    grid->addWidget(service.outcome, ++row, 1);
                    chain(service.test);
                    chain(service.trust);
                    connect(service.test, &QPushButton::clicked, this,
                            [this, field] { ui::Dispatch(this, [this, field] { Test(field); }); });
                    connect(service.trust, &QPushButton::clicked, this,
                            [this, field] { ui::Dispatch(this, [this, field] { Trust(field); }); });
                    connect(edit, &QLineEdit::textChanged, this, [this, field] { FollowScheme(field); });
                }
            } else {
                auto* box = new QCheckBox(QString::fromUtf8(face.label), this);
                ui::SetAccessibleText(box, face.name, face.description);
                boxes_[i] = box;
                grid->addWidget(box, row, 0, 1, 2);
                chain(box);
            }
            problems_[i] = PlainLabel(this);
            ui::SetAccessibleText(problems_[i], std::string(face.name) + ": what is wrong", "");
            problems_[i]->hide();
            grid->addWidget(problems_[i], ++row, 1);
            ++row;
        }

        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        ok_ = buttons->button(QDialogButtonBox::Ok);
        cancel_ = buttons->button(QDialogButtonBox::Cancel);
        ok_->setDefault(true);
        ui::SetAccessibleText(ok_, "OK", "Saves what changed and closes the window");
        ui::SetAccessibleText(cancel_, "Cancel", "Closes the window and saves nothing");
        chain(ok_);
        chain(cancel_);
        connect(buttons, &QDialogButtonBox::accepted, this, [this] { ui::Dispatch(this, [this] { Ok(); }); });
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

        auto* layout = new QVBoxLayout(this);
        layout->addLayout(grid);
        layout->addWidget(buttons);
    }

    // "Run now" beside the command's field, what it did below, and the quoting rule under that.
    void BuildRunNow(QGridLayout* grid, int& row, QLineEdit* edit, const FieldFace& face) {
        grid->removeWidget(edit);
        runNow_ = new QPushButton(QStringLiteral("Run now"), this);
        runNow_->setAutoDefault(false);
        ui::SetAccessibleText(runNow_, "Run now: " + std::string(face.name),
                              "Starts the command as typed once, with the address shown now as the new and the "
                              "old address, and shows whether it started");
        auto* line = new QHBoxLayout;
        line->addWidget(edit);
        line->addWidget(runNow_);
        grid->addLayout(line, row, 1);
        runNowOutcome_ = PlainLabel(this);
        ui::SetAccessibleText(runNowOutcome_, std::string(face.name) + ": outcome", "");
        runNowOutcome_->hide();
        grid->addWidget(runNowOutcome_, ++row, 1);
        auto* note = PlainLabel(this);
        // One line: a wrapped label in the grid was given the height of one
        // line and showed half of its second.
        note->setWordWrap(false);
        note->setText(QString::fromUtf8(kCommandQuoting));
        grid->addWidget(note, ++row, 1);
        connect(runNow_, &QPushButton::clicked, this, [this] { ui::Dispatch(this, [this] { RunNow(); }); });
    }

    void RunNow() {
        const std::optional<std::string> address = events_.shownAddress ? events_.shownAddress() : std::nullopt;
        const std::string outcome = RunCommandNow(ToUtf8(Edit(SettingsField::OnChangeCommand)->text()), address);
        runNowOutcome_->setText(ShownText(outcome));
        runNowOutcome_->show();
    }

    void Fill(const SettingsFormValues& values) {
        Edit(SettingsField::ServiceHost)->setText(FromUtf8(values.serviceHost));
        Edit(SettingsField::ServiceCertSha256)->setText(FromUtf8(values.serviceCertSha256));
        Edit(SettingsField::ServiceHost6)->setText(FromUtf8(values.serviceHost6));
        Edit(SettingsField::ServiceCert6Sha256)->setText(FromUtf8(values.serviceCert6Sha256));
        Edit(SettingsField::OnChangeCommand)->setText(FromUtf8(values.onChangeCommand));
        Box(SettingsField::NotifyOnChange)->setChecked(values.notifyOnChange);
        Box(SettingsField::TrayIcon)->setChecked(values.trayIcon);
        Box(SettingsField::FailuresInTray)->setChecked(values.failuresInTray);
        Box(SettingsField::RefreshOnNetworkChange)->setChecked(values.refreshOnNetworkChange);
        Box(SettingsField::ShowIPv6)->setChecked(values.showIPv6);
        Box(SettingsField::StartAtLogin)->setChecked(values.startAtLogin);
        FollowScheme(SettingsField::ServiceHost);
        FollowScheme(SettingsField::ServiceHost6);
    }

    [[nodiscard]] SettingsFormValues Typed() const {
        SettingsFormValues values;
        values.serviceHost = ToUtf8(Edit(SettingsField::ServiceHost)->text());
        values.serviceCertSha256 = ToUtf8(Edit(SettingsField::ServiceCertSha256)->text());
        values.serviceHost6 = ToUtf8(Edit(SettingsField::ServiceHost6)->text());
        values.serviceCert6Sha256 = ToUtf8(Edit(SettingsField::ServiceCert6Sha256)->text());
        values.onChangeCommand = ToUtf8(Edit(SettingsField::OnChangeCommand)->text());
        values.notifyOnChange = Box(SettingsField::NotifyOnChange)->isChecked();
        values.trayIcon = Box(SettingsField::TrayIcon)->isChecked();
        values.failuresInTray = Box(SettingsField::FailuresInTray)->isChecked();
        values.refreshOnNetworkChange = Box(SettingsField::RefreshOnNetworkChange)->isChecked();
        values.showIPv6 = Box(SettingsField::ShowIPv6)->isChecked();
        values.startAtLogin = Box(SettingsField::StartAtLogin)->isChecked();
        return values;
    }

    // Only an https service shows a certificate.
    void FollowScheme(SettingsField service) {
        Row(service).trust->setEnabled(IsSecureService(ToUtf8(Edit(service)->text())));
    }

    [[nodiscard]] static SettingsField PinOf(SettingsField service) {
        return service == SettingsField::ServiceHost6 ? SettingsField::ServiceCert6Sha256
                                                      : SettingsField::ServiceCertSha256;
    }

    void Test(SettingsField service) {
        const ServiceTestOutcome outcome =
            TestService(ToUtf8(Edit(service)->text()), service == SettingsField::ServiceHost6,
                        ToUtf8(Edit(PinOf(service))->text()));
        // The line break most services end the address with is no part of it.
        ShowOutcome(service, outcome.ok ? "The service answered: " + ShortReply(std::string(Trim(outcome.text)))
                                        : "It failed: " + outcome.text);
    }

    void Trust(SettingsField service) {
        ShownCertificate shown;
        try {
            shown = FetchShownCertificate(ToUtf8(Edit(service)->text()), service == SettingsField::ServiceHost6);
        } catch (...) {
            lastTrustText_ = "It failed: " + ErrorBoxTextOf(std::current_exception()).value_or("");
            ShowOutcome(service, lastTrustText_);
            return;
        }
        lastTrustText_ = "The service shows this certificate:\nSHA-256: " + shown.sha256 +
                         "\nSubject: " + shown.subject + "\nIssuer: " + shown.issuer +
                         "\nValid from " + shown.notBefore + " to " + shown.notAfter +
                         "\n\nTrust it? Its hash goes in the pin field, saved with OK.";
        ShowOutcome(service, "");
        if (Confirm(lastTrustText_)) Edit(PinOf(service))->setText(FromUtf8(shown.sha256));
    }

    [[nodiscard]] bool Confirm(const std::string& question) {
        if (gConfirm) return gConfirm(question);
        QMessageBox box(QMessageBox::Question, windowTitle(), ShownText(question), QMessageBox::Yes | QMessageBox::No,
                        this);
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::No);
        // Only the settings window waits for the answer; the main window goes on.
        box.setWindowModality(Qt::WindowModal);
        return box.exec() == QMessageBox::Yes;
    }

    void ShowOutcome(SettingsField service, const std::string& text) {
        QLabel* outcome = Row(service).outcome;
        outcome->setText(ShownText(text));
        outcome->setVisible(!text.empty());
    }

    void Ok() {
        const SettingsFormValues after = Typed();
        const std::vector<SettingsProblem> problems = CheckSettingsForm(after);
        for (QLabel* label : problems_) {
            label->clear();
            label->hide();
        }
        for (const SettingsProblem& problem : problems) {
            QLabel* label = ProblemLabel(problem.field);
            label->setText(ShownText(problem.message));
            label->show();
        }
        if (!problems.empty()) {
            QWidget* first = IsTextField(problems.front().field) ? static_cast<QWidget*>(Edit(problems.front().field))
                                                                 : Box(problems.front().field);
            first->setFocus();
            return;
        }
        if (!settings_ || after == before_) {
            accept();
            return;
        }
        WriteChangedSettings(*settings_, before_, after);
        // The window is on its way out; what the program does next needs none of it.
        const auto saved = events_.saved;
        const SettingsFormValues before = before_;
        accept();
        if (saved) saved(before, after);
    }

    std::optional<SettingsLocation> settings_;
    SettingsWindowEvents events_;
    const SettingsFormValues before_;
    std::array<QLineEdit*, kFieldCount> edits_{};
    std::array<QCheckBox*, kFieldCount> boxes_{};
    std::array<QLabel*, kFieldCount> problems_{};
    std::array<ServiceRow, 2> rows_{};
    QPushButton* runNow_ = nullptr;
    QLabel* runNowOutcome_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::string lastTrustText_;
};

// The open window, for the probe: a test without one is a test's mistake.
SettingsDialog& Open() {
    if (!SettingsWindowOpen()) throw std::logic_error("no settings window is open");
    return *gOpen;
}

}  // namespace

void ShowSettingsWindow(ui::TForm& owner, const std::optional<SettingsLocation>& settings,
                        SettingsWindowEvents events) {
    if (SettingsWindowOpen()) {
        gOpen->raise();
        gOpen->activateWindow();
        return;
    }
    gOpen = new SettingsDialog(owner.Widget(), settings, std::move(events));
    gOpen->show();
    gOpen->raise();
    gOpen->activateWindow();
}

bool SettingsWindowOpen() { return gOpen != nullptr && gOpen->isVisible(); }

void CloseSettingsWindow() {
    // One that OK or Cancel ended is on its way out already.
    if (!SettingsWindowOpen()) return;
    // Gone at once, not at the next turn of the loop: the main window may be going too.
    SettingsDialog* dialog = gOpen;
    gOpen = nullptr;
    dialog->hide();
    delete dialog;
}

namespace ForTesting {

void SettingsWindowProbe::SetText(SettingsField field, const std::string& text) {
    Open().Edit(field)->setText(FromUtf8(text));
}

void SettingsWindowProbe::SetChecked(SettingsField field, bool on) { Open().Box(field)->setChecked(on); }

std::string SettingsWindowProbe::Text(SettingsField field) { return ToUtf8(Open().Edit(field)->text()); }

bool SettingsWindowProbe::Checked(SettingsField field) { return Open().Box(field)->isChecked(); }

std::string SettingsWindowProbe::Problem(SettingsField field) {
    return ToUtf8(Open().ProblemLabel(field)->text());
}

void SettingsWindowProbe::ClickTest(SettingsField service) { Open().Row(service).test->click(); }

std::string SettingsWindowProbe::TestOutcome(SettingsField service) {
    return ToUtf8(Open().Row(service).outcome->text());
}

std::string SettingsWindowProbe::ClickTrust(SettingsField service, bool confirm) {
    SettingsDialog& dialog = Open();
    gConfirm = [confirm](const std::string&) { return confirm; };
    dialog.ForgetTrustText();
    dialog.Row(service).trust->click();
    gConfirm = nullptr;
    return dialog.LastTrustText();
}

void SettingsWindowProbe::ClickRunNow() { Open().RunNowButton()->click(); }

std::string SettingsWindowProbe::RunNowOutcome() { return ToUtf8(Open().RunNowOutcome()->text()); }

void SettingsWindowProbe::ClickOk() { Open().OkButton()->click(); }

void SettingsWindowProbe::ClickCancel() { Open().CancelButton()->click(); }

}  // namespace ForTesting

}  // namespace tovrin::app
