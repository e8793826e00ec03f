// The settings window on Qt: a dialog of plain widgets beside the main
// window, not modal, so that the refreshes and the tray go on behind it.
#include "app/SettingsWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QWidget>

#include <array>
#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <variant>
#include <vector>
#include <stdexcept>
#include <utility>

#include "app/AddressPage.h"
#include "app/CommandTrial.h"
#include "app/ErrorDisplay.h"
#include "app/ServiceProbe.h"
#include "base/TextTrim.h"
#include "platform/SystemProxy.h"
#include "ui/Accessibility.h"
#include "ui/Dispatch.h"
#include "ui/Form.h"
#include "ui/InertText.h"

namespace tovrin::app {
namespace {

// Takes UseSystemProxy as the last enumerator. The per-field arrays are sized by this count, so a
// field added after it would index past their ends.
constexpr std::size_t kFieldCount = static_cast<std::size_t>(SettingsField::UseSystemProxy) + 1;
// Of a reply, the window shows this many bytes at most: enough for any address.
constexpr std::size_t kShownReplyBytes = 256;

// Serves both as the button's text and as the start of its accessible name, so the two stay in
// step.
constexpr const char* kTrustText = "Trust the certificate it shows now";
// How this port reads the command's line (platform/DetachedProcess.h).
constexpr const char* kCommandQuoting = "Quote arguments with \"...\" as in a desktop entry; no shell.";

struct FieldFace {
    const char* label;        // beside a text field; a check box's own text
    const char* name;         // for assistive technology, which reads no layout
    const char* description;
};

// Looked up by the numeric value of SettingsField, so the rows must stand in the enum's order. A
// row too many fails to compile, but a missing one leaves null strings in the last row, and a
// swapped pair puts the wrong label beside a field.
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
    {"Keep a history of addresses", "Keep a history of addresses",
     "Write each address seen, and each span without one, to a history file"},
    {"The first two services must agree", "The first two services must agree",
     "With more than one service listed, take an address only once the first two that answer give it"},
    {"Show where the address is", "Show where the address is",
     "Ask the location service where each new address is"},
    {"Start at login", "Start at login", "Start Tovrin when you log in"},
    {"Location service:", "Location service",
     "The http or https URL asked where the address is; empty for the default one"},
    {"Use the system's proxy", "Use the system's proxy", "Ask the services through the proxy the system names"},
}};

// The order here is the order on screen, left to right in two columns, and also the tab order.
// UseSystemProxy is left out because Build puts it in the Proxy group, under the line it acts on.
constexpr std::array kSwitchFields{SettingsField::NotifyOnChange,   SettingsField::TrayIcon,
                                   SettingsField::FailuresInTray,   SettingsField::RefreshOnNetworkChange,
                                   SettingsField::ShowIPv6,         SettingsField::KeepHistory,
                                   SettingsField::ServicesMustAgree, SettingsField::ShowLocation,
                                   SettingsField::StartAtLogin};

struct ListButtonFace {
    ServiceListButton button;
    const char* text;
    const char* name;
};
// The order here gives the buttons' order from top to bottom. The enum values themselves index
// listButtons_, which is sized by this table, so they must run from 0 to 3.
constexpr std::array kListButtons{
    ListButtonFace{ServiceListButton::Add, "Add", "Add a service"},
    ListButtonFace{ServiceListButton::Remove, "Remove", "Remove the selected service"},
    ListButtonFace{ServiceListButton::MoveUp, "Move up", "Move the selected service up"},
    ListButtonFace{ServiceListButton::MoveDown, "Move down", "Move the selected service down"},
};

[[nodiscard]] std::size_t Index(SettingsField field) { return static_cast<std::size_t>(field); }
// IPv4 is 0 and IPv6 is 1 in the arrays kept per family: rows_, services_, selected_,
// familyButtons_ and familyWidgets_.
[[nodiscard]] std::size_t Index(ServiceFamily family) { return family == ServiceFamily::IPv6 ? 1 : 0; }

// The selector above the list, one per family.
struct FamilyFace {
    ServiceFamily family;
    const char* text;
    const char* description;
};
constexpr std::array kFamilyFaces{
    FamilyFace{ServiceFamily::IPv4, "IPv4 services", "The list, the field and its pin below edit the IPv4 services"},
    FamilyFace{ServiceFamily::IPv6, "IPv6 services",
               "The list, the field and its pin below edit the services asked over IPv6"},
};

// The host field is the line edit that edits the family's selected list entry. The pin is a
// separate field, found with PinOf.
[[nodiscard]] SettingsField HostField(ServiceFamily family) {
    return family == ServiceFamily::IPv6 ? SettingsField::ServiceHost6 : SettingsField::ServiceHost;
}

[[nodiscard]] bool IsTextField(SettingsField field) {
    // Relies on the enum's order: the values up to OnChangeCommand are the text fields, and
    // LocationService is the one text field that comes later. A new text field placed elsewhere
    // must be named here, or Edit throws for it.
    return Index(field) <= Index(SettingsField::OnChangeCommand) || field == SettingsField::LocationService;
}

[[nodiscard]] bool IsServiceField(SettingsField field) {
    return field == SettingsField::ServiceHost || field == SettingsField::ServiceHost6;
}

[[nodiscard]] QString FromUtf8(std::string_view text) {
    // The length is passed along, so the view needs no terminating null and may be part of a
    // longer string.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

[[nodiscard]] std::string ToUtf8(const QString& text) { return text.toStdString(); }

// Text from outside, as a label shows it: inert, in the reading decided for
// it (UTF-8 or the bytes as Latin-1), one line break for CR LF.
[[nodiscard]] QString ShownText(std::string_view text) {
    const ui::InertTextResult inert = ui::InertText(text, ui::TextReading::Utf8OrLatin1);
    // The inert text comes back as bytes with a flag for their reading, and decoding has to follow
    // that flag. Latin-1 maps each byte to one character, so text that is not valid UTF-8 still
    // shows something.
    QString shown = inert.utf8 ? FromUtf8(inert.text)
                               : QString::fromLatin1(inert.text.data(), static_cast<qsizetype>(inert.text.size()));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

// A reply cut to what a label may show, never in the middle of a character.
[[nodiscard]] std::string ShortReply(std::string reply) {
    // A reply of exactly 256 bytes passes whole. Past this line the size is at least 257, which is
    // what makes reading reply[256] below valid.
    if (reply.size() <= kShownReplyBytes) return reply;
    // Steps back while the first byte to be dropped is a UTF-8 continuation byte (10xxxxxx). If a
    // three-byte character starts at byte 255, then byte 256 is a continuation and end moves to
    // 255, so the whole character goes and 255 bytes plus the dots remain. Text made of nothing
    // but continuation bytes ends at 0 and leaves just the dots.
    std::size_t end = kShownReplyBytes;
    while (end > 0 && (static_cast<unsigned char>(reply[end]) & 0xC0) == 0x80) --end;
    reply.resize(end);
    return reply + "...";
}

[[nodiscard]] QLabel* PlainLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    // Qt would otherwise guess the format and could render a service's reply or a certificate's
    // name as rich text. Plain text shows tags as they are.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

class SettingsDialog;
// Becomes null by itself when the dialog is destroyed, which matters because the dialog deletes
// itself after OK or Cancel. It can still point to a hidden dialog that waits for that delete, so
// openness is asked through SettingsWindowOpen.
QPointer<SettingsDialog> gOpen;
// Set by the probe: answers the certificate's question in place of the user.
std::function<bool(const std::string& question)> gConfirm;

// Builds its widgets, fills them from before_, and keeps what is typed until OK. The service lists
// live in services_, because one line edit per family stands for whichever entry is selected; the
// edits' textChanged handlers copy typing back into that entry at once. The other values are read
// from their widgets by Typed when OK is pressed. Ok then checks the form, writes what differs
// from before_, closes the window and reports the change. A member function that changes selected_
// or family_ must do so before it sets a field's text.
class SettingsDialog final : public QDialog {
public:
    // before_ is read from the member settings_, not from the parameter, which has been moved from
    // by then. That works because members are initialised in the order they are declared, with
    // settings_ ahead of before_.
    SettingsDialog(QWidget* owner, std::optional<SettingsLocation> settings, SettingsWindowEvents events)
        : QDialog(owner), settings_(std::move(settings)), events_(std::move(events)),
          before_(ReadSettingsForm(settings_)) {
        setWindowTitle(QStringLiteral("Tovrin settings"));
        setModal(false);
        // Ended by OK, Cancel, Escape or its close box, it goes.
        setAttribute(Qt::WA_DeleteOnClose);
        // accept and reject both emit finished, and deleteLater waits for the event loop. Ok can
        // therefore still run on after its call to accept. A second deferred delete, from the
        // attribute above, does no harm.
        connect(this, &QDialog::finished, this, &QObject::deleteLater);
        Build();
        // Comes after Build because it sets texts whose change handlers reach into the list, the
        // labels and the buttons.
        Fill(before_);
        // The first field takes the focus, not the family choice above it.
        Edit(SettingsField::ServiceHost)->setFocus();
    }

    QLineEdit* Edit(SettingsField field) const {
        // The index of a switch is within the array too, but its slot holds null. The throw
        // reports the mistake here instead of at a later null dereference.
        if (!IsTextField(field)) throw std::invalid_argument("not a text field");
        return edits_[Index(field)];
    }
    QCheckBox* Box(SettingsField field) const {
        if (IsTextField(field)) throw std::invalid_argument("not a switch");
        return boxes_[Index(field)];
    }
    // Holds a label for each field, text field or switch, since AddTextField and AddSwitch both
    // create one.
    QLabel* ProblemLabel(SettingsField field) const { return problems_[Index(field)]; }
    struct ServiceRow {
        QPushButton* test = nullptr;
        QPushButton* trust = nullptr;
        QLabel* outcome = nullptr;
    };
    const ServiceRow& Row(SettingsField service) const {
        // Rows exist per family and belong to the two host fields. The check keeps a pin field or
        // a field without a family from reaching the lookup below.
        if (!IsServiceField(service)) throw std::invalid_argument("not a service field");
        return rows_[Index(*FamilyOf(service))];
    }
    QPushButton* RunNowButton() const { return runNow_; }
    QLabel* RunNowOutcome() const { return runNowOutcome_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    // What the last "Trust" showed: the question, or the failure.
    const std::string& LastTrustText() const { return lastTrustText_; }
    // Lets the probe tell a Trust click that did nothing from one that repeated the previous text.
    void ForgetTrustText() { lastTrustText_.clear(); }

    QListWidget* ServiceListWidget() const { return list_; }
    QPushButton* ListButton(ServiceListButton button) const { return listButtons_[static_cast<std::size_t>(button)]; }
    QRadioButton* FamilyButton(ServiceFamily family) const { return familyButtons_[Index(family)]; }
    ServiceFamily ShownFamily() const { return family_; }
    // Of the family shown.
    const std::vector<std::string>& Services() const { return services_[Index(family_)]; }
    std::size_t Selected() const { return selected_[Index(family_)]; }
    QLabel* LocationNowLabel() const { return locationNow_; }
    QLabel* ProxyInUseLabel() const { return proxyInUse_; }

private:
    using Chain = std::function<void(QWidget*)>;

    void Build() {
        QWidget* previous = nullptr;
        // Each call puts its widget after the one before it in the tab order, so the order of the
        // Build steps is the order of the Tab key. It holds a reference to a local of Build and
        // must not be kept beyond it, for instance in a signal handler.
        const Chain chain = [&previous](QWidget* next) {
            if (previous != nullptr) QWidget::setTabOrder(previous, next);
            previous = next;
        };
        auto* services = new QGroupBox(QStringLiteral("Services"), this);
        auto* servicesGrid = new QGridLayout(services);
        int row = 0;
        BuildFamilySelector(servicesGrid, row, chain);
        // Each family's field and pin in the same place: only the shown family's are there.
        const int hostRow = row;
        AddTextField(servicesGrid, row, SettingsField::ServiceHost, chain);
        // The selector takes row 0, so both host fields start at row 1: edit in 1, buttons in 2,
        // outcome in 3, problem in 4. Each call leaves row at 5, where the list goes. The two
        // fields must keep using the same number of rows, or the list would land on one of them.
        row = hostRow;
        AddTextField(servicesGrid, row, SettingsField::ServiceHost6, chain);
        BuildServiceList(servicesGrid, row, chain);
        const int pinRow = row;
        AddTextField(servicesGrid, row, SettingsField::ServiceCertSha256, chain);
        // The same overlay for the pins: the list took row 5, so both pins sit in row 6 with their
        // problem labels in row 7.
        row = pinRow;
        AddTextField(servicesGrid, row, SettingsField::ServiceCert6Sha256, chain);

        auto* command = new QGroupBox(QStringLiteral("On change"), this);
        auto* commandGrid = new QGridLayout(command);
        row = 0;
        AddTextField(commandGrid, row, SettingsField::OnChangeCommand, chain);

        auto* switches = new QGroupBox(QStringLiteral("Switches"), this);
        auto* switchesGrid = new QGridLayout(switches);
        for (std::size_t i = 0; i < kSwitchFields.size(); ++i) {
            // Each pair of switches takes two grid rows, the boxes above and their problem labels
            // below. Switch 3 gives at = 2 and column = 1, with its problem in row 3; switch 8
            // stands alone in row 8, with its problem in row 9.
            const int at = static_cast<int>(i / 2) * 2;
            const int column = static_cast<int>(i % 2);
            QCheckBox* box = AddSwitch(switches, kSwitchFields[i], chain);
            switchesGrid->addWidget(box, at, column);
            switchesGrid->addWidget(problems_[Index(kSwitchFields[i])], at + 1, column);
        }

        auto* location = new QGroupBox(QStringLiteral("Location"), this);
        auto* locationGrid = new QGridLayout(location);
        row = 0;
        AddTextField(locationGrid, row, SettingsField::LocationService, chain);
        // An empty field stands for the default service, and the placeholder shows which one that
        // is without becoming a typed value.
        Edit(SettingsField::LocationService)->setPlaceholderText(QString::fromUtf8(kDefaultLocationService.data(), qsizetype(kDefaultLocationService.size())));
        locationNow_ = PlainLabel(this);
        ui::SetAccessibleText(locationNow_, "Where the address is", "");
        locationGrid->addWidget(new QLabel(QStringLiteral("Where the address is:"), this), row, 0);
        locationGrid->addWidget(locationNow_, row, 1);
        locationGrid->setColumnStretch(1, 1);
        // Wide enough that a country, a city and a network read on one or two lines.
        const int readable = fontMetrics().averageCharWidth() * 36;
        Edit(SettingsField::LocationService)->setMinimumWidth(readable);
        locationNow_->setMinimumWidth(readable);

        auto* proxy = new QGroupBox(QStringLiteral("Proxy"), this);
        auto* proxyGrid = new QGridLayout(proxy);
        proxyInUse_ = PlainLabel(this);
        ui::SetAccessibleText(proxyInUse_, "Proxy in use", "The proxy the system names for the first service");
        proxyGrid->addWidget(new QLabel(QStringLiteral("Proxy in use:"), this), 0, 0);
        proxyGrid->addWidget(proxyInUse_, 0, 1);
        proxyGrid->setColumnStretch(1, 1);
        proxyInUse_->setMinimumWidth(readable);
        // The switch right under the line it acts on.
        QCheckBox* useProxy = AddSwitch(proxy, SettingsField::UseSystemProxy, chain);
        proxyGrid->addWidget(useProxy, 1, 0, 1, 2);
        proxyGrid->addWidget(problems_[Index(SettingsField::UseSystemProxy)], 2, 0, 1, 2);

        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        ok_ = buttons->button(QDialogButtonBox::Ok);
        cancel_ = buttons->button(QDialogButtonBox::Cancel);
        // Makes Enter press OK. The other push buttons created in this window turn autoDefault off
        // so that they do not take Enter over when they have the focus.
        ok_->setDefault(true);
        ui::SetAccessibleText(ok_, "OK", "Saves what changed and closes the window");
        ui::SetAccessibleText(cancel_, "Cancel", "Closes the window and saves nothing");
        chain(ok_);
        chain(cancel_);
        connect(buttons, &QDialogButtonBox::accepted, this, [this] { ui::Dispatch(this, [this] { Ok(); }); });
        // Cancel ends in reject without calling Typed or writing anything, so edits kept in
        // services_ go away with the dialog.
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

        auto* layout = new QVBoxLayout(this);
        layout->addWidget(services);
        layout->addWidget(command);
        auto* lower = new QHBoxLayout;
        lower->addWidget(switches);
        auto* right = new QVBoxLayout;
        right->addWidget(location);
        right->addWidget(proxy);
        right->addStretch();
        lower->addLayout(right);
        layout->addLayout(lower);
        layout->addWidget(buttons);
    }

    // A labelled line edit, with what belongs beside it, and its problem label below.
    void AddTextField(QGridLayout* grid, int& row, SettingsField field, const Chain& chain) {
        // On return, row is the first free row below the field. A plain field uses two rows, a
        // host field four, and the command field four, since BuildRunNow adds its outcome and the
        // quoting note before the problem label.
        const std::size_t i = Index(field);
        const FieldFace& face = kFaces[i];
        auto* label = new QLabel(QString::fromUtf8(face.label), this);
        auto* edit = new QLineEdit(this);
        label->setBuddy(edit);
        ui::SetAccessibleText(edit, face.name, face.description);
        edits_[i] = edit;
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        chain(edit);
        // These widgets are shown and hidden as a block by ShowFamily. The outcome and problem
        // labels are left out on purpose: their visibility also depends on having text, which
        // FollowFamilyLabels looks after.
        if (const auto family = FamilyOf(field)) {
            familyWidgets_[Index(*family)].push_back(label);
            familyWidgets_[Index(*family)].push_back(edit);
        }
        if (field == SettingsField::OnChangeCommand) {
            // Called after the edit was chained, so Tab goes from the command to its button. It
            // moves row on by two.
            BuildRunNow(grid, row, edit, face);
            chain(runNow_);
        } else if (IsServiceField(field)) {
            ServiceRow& service = rows_[Index(*FamilyOf(field))];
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
            familyWidgets_[Index(*FamilyOf(field))].push_back(service.test);
            familyWidgets_[Index(*FamilyOf(field))].push_back(service.trust);
            connect(service.test, &QPushButton::clicked, this,
                    [this, field] { ui::Dispatch(this, [this, field] { Test(field); }); });
            connect(service.trust, &QPushButton::clicked, this,
                    [this, field] { ui::Dispatch(this, [this, field] { Trust(field); }); });
            // Fires for setText as well as for typing, so choosing another list entry also updates
            // whether Trust is enabled.
            connect(edit, &QLineEdit::textChanged, this, [this, field] { FollowScheme(field); });
        }
        problems_[i] = ProblemLabelFor(face);
        grid->addWidget(problems_[i], ++row, 1);
        ++row;
    }

    // Creates the box and its problem label but places neither. The caller must put both the
    // returned box and problems_[i] in its grid.
    QCheckBox* AddSwitch(QWidget* parent, SettingsField field, const Chain& chain) {
        const std::size_t i = Index(field);
        const FieldFace& face = kFaces[i];
        auto* box = new QCheckBox(QString::fromUtf8(face.label), parent);
        ui::SetAccessibleText(box, face.name, face.description);
        boxes_[i] = box;
        chain(box);
        problems_[i] = ProblemLabelFor(face);
        return box;
    }

    QLabel* ProblemLabelFor(const FieldFace& face) {
        QLabel* label = PlainLabel(this);
        ui::SetAccessibleText(label, std::string(face.name) + ": what is wrong", "");
        // Starts hidden and without text; Ok fills and shows it when a check fails.
        label->hide();
        return label;
    }

    // Which family's list the list, the field and the pin edit.
    void BuildFamilySelector(QGridLayout* grid, int& row, const Chain& chain) {
        auto* group = new QButtonGroup(this);
        auto* line = new QHBoxLayout;
        for (const FamilyFace& face : kFamilyFaces) {
            auto* button = new QRadioButton(QString::fromUtf8(face.text), this);
            ui::SetAccessibleText(button, face.text, face.description);
            group->addButton(button);
            line->addWidget(button);
            chain(button);
            familyButtons_[Index(face.family)] = button;
            // Checked before it is heard: the list is not there yet.
            button->setChecked(face.family == family_);
            const ServiceFamily family = face.family;
            // One click on the selector makes both buttons emit, the old one with off and the new
            // one with on. Acting on the on signal alone runs ShowFamily once.
            connect(button, &QRadioButton::toggled, this, [this, family](bool on) {
                if (on) ShowFamily(family);
            });
        }
        line->addStretch();
        grid->addLayout(line, row, 0, 1, 2);
        ++row;
    }

    // The services in turn of the family shown: the field above edits the selected one.
    void BuildServiceList(QGridLayout* grid, int& row, const Chain& chain) {
        list_ = new QListWidget(this);
        list_->setSelectionMode(QAbstractItemView::SingleSelection);
        // Room for a few entries; more scroll.
        list_->setMinimumHeight(list_->fontMetrics().height() * 5 + 2 * list_->frameWidth());
        ui::SetAccessibleText(list_, "Address services",
                              "The address services of the family chosen above, asked in turn; the field above "
                              "edits the selected one");
        auto* label = new QLabel(QStringLiteral("Services in turn:"), this);
        label->setBuddy(list_);
        auto* line = new QHBoxLayout;
        line->addWidget(list_, 1);
        auto* buttons = new QVBoxLayout;
        chain(list_);
        for (const ListButtonFace& face : kListButtons) {
            auto* button = new QPushButton(QString::fromUtf8(face.text), this);
            button->setAutoDefault(false);
            ui::SetAccessibleText(button, face.name, "");
            listButtons_[static_cast<std::size_t>(face.button)] = button;
            buttons->addWidget(button);
            chain(button);
            const ServiceListButton which = face.button;
            // Captures the enum value by copy, since the loop variable is gone by the time of a
            // click.
            connect(button, &QPushButton::clicked, this, [this, which] { ListClicked(which); });
        }
        buttons->addStretch();
        line->addLayout(buttons);
        grid->addWidget(label, row, 0, Qt::AlignTop);
        grid->addLayout(line, row, 1);
        ++row;
        connect(list_, &QListWidget::currentRowChanged, this, [this](int current) {
            const std::size_t f = Index(family_);
            // Qt reports row -1 when nothing is current, for example in an emptied list. Ignoring
            // it leaves the last valid selection in place.
            if (current < 0 || static_cast<std::size_t>(current) >= services_[f].size()) return;
            // Must come before setText: the text handler below writes into the selected entry.
            // With entries A and B and a move from row 0 to row 1, setting the text first would
            // store B over A.
            selected_[f] = static_cast<std::size_t>(current);
            Edit(HostField(family_))->setText(FromUtf8(services_[f][selected_[f]]));
            // The outcome label is shared by the family's entries, and what it says was about the
            // entry just left.
            ShowOutcome(HostField(family_), "");
            FollowList();
        });
        for (const ServiceFamily family : {ServiceFamily::IPv4, ServiceFamily::IPv6}) {
            connect(Edit(HostField(family)), &QLineEdit::textChanged, this, [this, family](const QString& text) {
                const std::size_t f = Index(family);
                // Before Fill has run the lists are empty, so there is no entry to write to.
                if (selected_[f] >= services_[f].size()) return;
                // Stored before the family check, so the lists stay current for the hidden family
                // too. Typed reads the lists and not these line edits.
                services_[f][selected_[f]] = ToUtf8(text);
                if (family_ != family) return;
                // The list widget holds the shown family's entries, which is why a hidden family
                // has returned by now. Editing the item in place keeps the selection and the
                // scroll position.
                if (QListWidgetItem* item = list_->item(static_cast<int>(selected_[f]))) {
                    item->setText(ShownText(services_[f][selected_[f]]));
                }
                // The proxy line is about the first IPv4 service, so edits to other entries leave
                // it alone.
                if (family == ServiceFamily::IPv4 && selected_[f] == 0) ShowProxyInUse();
            });
        }
    }

    void ListClicked(ServiceListButton button) {
        std::vector<std::string>& services = services_[Index(family_)];
        const std::size_t at = selected_[Index(family_)];
        switch (button) {
            case ServiceListButton::Add:
                // The limits checked in this switch match the ones FollowList uses to enable the
                // buttons, so a call that does not come from an enabled button changes nothing
                // either.
                if (services.size() >= kMostServices) return;
                services.emplace_back();
                // The new entry is empty and goes last. ShowList selects it, which empties the
                // host field, and the focus then moves there for typing.
                ShowList(services.size() - 1);
                Edit(HostField(family_))->setFocus();
                return;
            case ServiceListButton::Remove:
                // One entry must remain, since FillList reads the selected entry without a check.
                if (services.size() <= 1) return;
                services.erase(services.begin() + static_cast<std::ptrdiff_t>(at));
                // The entry that moves into the gap becomes selected, or the new last one if the
                // end was removed. Of three entries, removing index 0 selects 0 again, and
                // removing index 2 selects 1.
                ShowList(at < services.size() ? at : services.size() - 1);
                return;
            case ServiceListButton::MoveUp:
                if (at == 0) return;
                // The selection moves with the entry, so the field goes on editing the same
                // service and repeated clicks carry it further.
                std::swap(services[at], services[at - 1]);
                ShowList(at - 1);
                return;
            case ServiceListButton::MoveDown:
                // Written as at + 1 rather than size() - 1, so that the unsigned arithmetic cannot
                // wrap below zero.
                if (at + 1 >= services.size()) return;
                std::swap(services[at], services[at + 1]);
                ShowList(at + 1);
                return;
        }
    }

    // The shown family's list, `select` selected.
    void ShowList(std::size_t select) {
        // select must be a valid index into the shown family's list. It is stored first because
        // FillList takes the row and the field's text from it.
        selected_[Index(family_)] = select;
        FillList();
        // What a test of another entry said is not this one's.
        ShowOutcome(HostField(family_), "");
    }

    // The list, the field and the pin of `family`; the other family's keep what was typed.
    void ShowFamily(ServiceFamily family) {
        // Set first, since the helpers called below read family_ to decide whose list, field and
        // labels they handle.
        family_ = family;
        {
            // When the call comes from Fill or Ok and not from a click, checking the button would
            // emit toggled and enter ShowFamily again. The other button's off signal is ignored by
            // its handler.
            const QSignalBlocker quiet(familyButtons_[Index(family)]);
            familyButtons_[Index(family)]->setChecked(true);
        }
        for (std::size_t f = 0; f < familyWidgets_.size(); ++f) {
            for (QWidget* widget : familyWidgets_[f]) widget->setVisible(f == Index(family));
        }
        FollowFamilyLabels();
        FillList();
    }

    // An outcome or a problem shows while it says something, and only with its family.
    void FollowFamilyLabels() {
        for (const SettingsField field : {SettingsField::ServiceHost, SettingsField::ServiceCertSha256,
                                          SettingsField::ServiceHost6, SettingsField::ServiceCert6Sha256}) {
            // FamilyOf gives an optional, and an empty one never equals family_.
            const bool shown = FamilyOf(field) == family_;
            QLabel* problem = problems_[Index(field)];
            problem->setVisible(shown && !problem->text().isEmpty());
            if (field == SettingsField::ServiceHost || field == SettingsField::ServiceHost6) {
                QLabel* outcome = Row(field).outcome;
                outcome->setVisible(shown && !outcome->text().isEmpty());
            }
        }
    }

    void FillList() {
        const std::size_t f = Index(family_);
        // Rebuilding the list would otherwise emit currentRowChanged while it is half filled, and
        // the handler would change the selection and clear the outcome. The handler's remaining
        // work is done by the calls below.
        const QSignalBlocker quiet(list_);
        list_->clear();
        for (const std::string& service : services_[f]) list_->addItem(ShownText(service));
        list_->setCurrentRow(static_cast<int>(selected_[f]));
        // The line edit is not blocked: its handler writes the same text back into the entry it
        // came from, and FollowScheme sees the new URL. If the text does not change, Qt emits
        // nothing, so the two calls below cannot be left to the signals.
        Edit(HostField(family_))->setText(FromUtf8(services_[f][selected_[f]]));
        FollowList();
        ShowProxyInUse();
    }

    // Only what can be done is offered.
    void FollowList() {
        // With two entries and the first selected, Remove and Move down are enabled and Move up is
        // not. With a single entry, Remove and both moves are off.
        const std::size_t count = Services().size();
        const std::size_t at = Selected();
        ListButton(ServiceListButton::Add)->setEnabled(count < kMostServices);
        ListButton(ServiceListButton::Remove)->setEnabled(count > 1);
        ListButton(ServiceListButton::MoveUp)->setEnabled(at > 0);
        ListButton(ServiceListButton::MoveDown)->setEnabled(at + 1 < count);
    }

    // What the system names for the first service, whether or not the switch is on.
    void ShowProxyInUse() {
        // Uses the IPv4 list whichever family is on screen. It reads the list as typed, so the
        // line follows edits that have not been saved.
        const std::string line = ProxyInUseLineFor(services_[Index(ServiceFamily::IPv4)], events_.builtInService);
        proxyInUse_->setText(ShownText(line));
    }

    // "Run now" beside the command's field, what it did below, and the quoting rule under that.
    void BuildRunNow(QGridLayout* grid, int& row, QLineEdit* edit, const FieldFace& face) {
        // AddTextField has already put the edit in this cell. This takes it out of the grid
        // without deleting it, so that it can share the cell with the button in a box layout.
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
        // The callback is optional, and calling an empty std::function throws. Without one, the
        // command runs with no address given.
        const std::optional<std::string> address = events_.shownAddress ? events_.shownAddress() : std::nullopt;
        // Uses the text in the field, saved or not, so a command can be tried before OK.
        const std::string outcome = RunCommandNow(ToUtf8(Edit(SettingsField::OnChangeCommand)->text()), address);
        runNowOutcome_->setText(ShownText(outcome));
        runNowOutcome_->show();
    }

    void Fill(const SettingsFormValues& values) {
        // Comes before ShowFamily, which reads these lists. Both need at least one entry, because
        // selected_ starts at 0 and FillList reads that entry directly.
        services_ = {ServiceList(values, ServiceFamily::IPv4), ServiceList(values, ServiceFamily::IPv6)};
        Edit(SettingsField::ServiceCertSha256)->setText(FromUtf8(values.serviceCertSha256));
        Edit(SettingsField::ServiceCert6Sha256)->setText(FromUtf8(values.serviceCert6Sha256));
        Edit(SettingsField::OnChangeCommand)->setText(FromUtf8(values.onChangeCommand));
        Edit(SettingsField::LocationService)->setText(FromUtf8(values.locationService));
        Box(SettingsField::KeepHistory)->setChecked(values.keepHistory);
        Box(SettingsField::ServicesMustAgree)->setChecked(values.servicesMustAgree);
        Box(SettingsField::ShowLocation)->setChecked(values.showLocation);
        Box(SettingsField::UseSystemProxy)->setChecked(values.useSystemProxy);
        Box(SettingsField::NotifyOnChange)->setChecked(values.notifyOnChange);
        Box(SettingsField::TrayIcon)->setChecked(values.trayIcon);
        Box(SettingsField::FailuresInTray)->setChecked(values.failuresInTray);
        Box(SettingsField::RefreshOnNetworkChange)->setChecked(values.refreshOnNetworkChange);
        Box(SettingsField::ShowIPv6)->setChecked(values.showIPv6);
        Box(SettingsField::StartAtLogin)->setChecked(values.startAtLogin);
        // FillList sets the host field of the shown family alone, so each family is shown once to
        // fill its field. IPv4 comes last and is therefore the one the window opens with.
        ShowFamily(ServiceFamily::IPv6);
        ShowFamily(ServiceFamily::IPv4);
        // Called directly because an empty service leaves the edit's text unchanged and so emits
        // no signal. The Trust button would then stay enabled as created.
        FollowScheme(SettingsField::ServiceHost);
        FollowScheme(SettingsField::ServiceHost6);
        locationNow_->setText(ShownText(LocationNowLine(events_.locationNow ? events_.locationNow() : std::string())));
    }

    [[nodiscard]] SettingsFormValues Typed() const {
        // What the window does not show (ServiceHost under a list) stays as it was.
        SettingsFormValues values = before_;
        // Taken from the lists and not from the host fields, since a field holds just the selected
        // entry.
        SetServiceList(values, services_[Index(ServiceFamily::IPv4)], ServiceFamily::IPv4);
        SetServiceList(values, services_[Index(ServiceFamily::IPv6)], ServiceFamily::IPv6);
        values.serviceCertSha256 = ToUtf8(Edit(SettingsField::ServiceCertSha256)->text());
        values.serviceCert6Sha256 = ToUtf8(Edit(SettingsField::ServiceCert6Sha256)->text());
        values.onChangeCommand = ToUtf8(Edit(SettingsField::OnChangeCommand)->text());
        values.locationService = ToUtf8(Edit(SettingsField::LocationService)->text());
        values.keepHistory = Box(SettingsField::KeepHistory)->isChecked();
        values.servicesMustAgree = Box(SettingsField::ServicesMustAgree)->isChecked();
        values.showLocation = Box(SettingsField::ShowLocation)->isChecked();
        values.useSystemProxy = Box(SettingsField::UseSystemProxy)->isChecked();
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
        // Works on the text as typed, so Trust is switched while the scheme is being edited.
        Row(service).trust->setEnabled(IsSecureService(ToUtf8(Edit(service)->text())));
    }

    [[nodiscard]] static SettingsField PinOf(SettingsField service) {
        // Expects one of the two host fields; anything other than ServiceHost6 gives the IPv4 pin.
        return service == SettingsField::ServiceHost6 ? SettingsField::ServiceCert6Sha256
                                                      : SettingsField::ServiceCertSha256;
    }

    void Test(SettingsField service) {
        // Tests what is typed, including a pin that is not saved yet, so service and pin can be
        // tried together before OK.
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
            // The same text goes to the window and to the probe. If the exception yields no text,
            // the prefix still says that the fetch failed.
            lastTrustText_ = "It failed: " + ErrorBoxTextOf(std::current_exception()).value_or("");
            ShowOutcome(service, lastTrustText_);
            return;
        }
        // Reached after a successful fetch only, as the handler above returns.
        lastTrustText_ = "The service shows this certificate:\nSHA-256: " + shown.sha256 +
                         "\nSubject: " + shown.subject + "\nIssuer: " + shown.issuer +
                         "\nValid from " + shown.notBefore + " to " + shown.notAfter +
                         "\n\nTrust it? Its hash goes in the pin field, saved with OK.";
        // Clears what an earlier test or failed fetch said before the question comes up, so a
        // declined question leaves no old outcome behind.
        ShowOutcome(service, "");
        // A yes fills the pin field and does nothing more; the hash is checked and written with
        // the rest of the form by Ok. A no leaves the previous pin as it was.
        if (Confirm(lastTrustText_)) Edit(PinOf(service))->setText(FromUtf8(shown.sha256));
    }

    [[nodiscard]] bool Confirm(const std::string& question) {
        if (gConfirm) return gConfirm(question);
        QMessageBox box(QMessageBox::Question, windowTitle(), ShownText(question), QMessageBox::Yes | QMessageBox::No,
                        this);
        // The subject and issuer come from the service's certificate, so markup in them has to
        // appear as text and not be rendered.
        box.setTextFormat(Qt::PlainText);
        // Enter pressed without reading declines and leaves the pin unchanged.
        box.setDefaultButton(QMessageBox::No);
        // Only the settings window waits for the answer; the main window goes on.
        box.setWindowModality(Qt::WindowModal);
        return box.exec() == QMessageBox::Yes;
    }

    void ShowOutcome(SettingsField service, const std::string& text) {
        QLabel* outcome = Row(service).outcome;
        outcome->setText(ShownText(text));
        // The text is kept even when its family is hidden, and FollowFamilyLabels brings the label
        // back when that family is shown again.
        outcome->setVisible(!text.empty() && FamilyOf(service) == family_);
    }

    void Ok() {
        // One snapshot serves the check, the comparison, the write and the report, so they all
        // work on the same values.
        const SettingsFormValues after = Typed();
        const std::vector<SettingsProblem> problems = CheckSettingsForm(after);
        // Clears the previous attempt's messages first. Otherwise a corrected field would keep its
        // old message, and the appending below would repeat the ones that remain.
        for (QLabel* label : problems_) {
            label->clear();
            label->hide();
        }
        for (const SettingsProblem& problem : problems) {
            QLabel* label = ProblemLabel(problem.field);
            const QString shown = ShownText(problem.message);
            // A field can have several problems, such as two bad entries in one list; each goes on
            // a line of its own.
            label->setText(label->text().isEmpty() ? shown : label->text() + QStringLiteral("\n") + shown);
            label->show();
        }
        if (!problems.empty()) {
            // The family a problem is about is shown, and the entry it is about is the one the field then edits.
            const SettingsProblem& front = problems.front();
            if (const auto family = FamilyOf(front.field)) {
                // Also runs FollowFamilyLabels, which hides messages shown above for the other
                // family. They keep their text and appear when the user switches.
                ShowFamily(*family);
                // Services() means the family shown, so the bound is tested after ShowFamily. The
                // entry counts for a host problem alone; a pin has no list.
                if (front.field == HostField(*family) && front.entry < Services().size()) ShowList(front.entry);
            } else {
                // The problem in front belongs to no family, so the shown family stays, and just
                // the labels of the other one need hiding again.
                FollowFamilyLabels();
            }
            // Edit and Box throw for the wrong kind of field, so the kind is decided first. The
            // focus goes to the first problem in the order the check returned them.
            QWidget* first = IsTextField(problems.front().field) ? static_cast<QWidget*>(Edit(problems.front().field))
                                                                 : Box(problems.front().field);
            first->setFocus();
            return;
        }
        // With no settings location there is nowhere to write, and with equal values nothing to
        // write. Either way the window closes without the saved callback.
        if (!settings_ || after == before_) {
            accept();
            return;
        }
        // Written before accept: if this throws, the window is still open with what was typed.
        // Both value sets are passed so that the changes can be told from what was there.
        WriteChangedSettings(*settings_, before_, after);
        // The window is on its way out; what the program does next needs none of it.
        const auto saved = events_.saved;
        // A local copy, like the callback above, so that the call after accept uses no member of
        // the dialog.
        const SettingsFormValues before = before_;
        accept();
        // The callback is optional. It runs once the window is hidden, so SettingsWindowOpen
        // already answers false inside it.
        if (saved) saved(before, after);
    }

    std::optional<SettingsLocation> settings_;
    SettingsWindowEvents events_;
    // What the window opened with. Typed starts from it, and Ok compares against it to see whether
    // there is something to save. It must stay declared after settings_, which its initialiser
    // reads.
    const SettingsFormValues before_;
    // Indexed by SettingsField like boxes_ below; for each field one of the two arrays holds the
    // widget and the other null. The dialog owns the widgets through Qt's parent links, so these
    // pointers are never deleted here.
    std::array<QLineEdit*, kFieldCount> edits_{};
    std::array<QCheckBox*, kFieldCount> boxes_{};
    std::array<QLabel*, kFieldCount> problems_{};
    std::array<ServiceRow, 2> rows_{};
    // Each family's service list: the entries as typed, and the one its field edits.
    std::array<std::vector<std::string>, 2> services_{};
    // An index into the same family's services_ list. It is kept for the hidden family too, so
    // switching back returns to the same entry.
    std::array<std::size_t, 2> selected_{};
    ServiceFamily family_ = ServiceFamily::IPv4;
    std::array<QRadioButton*, 2> familyButtons_{};
    // The labels, fields and buttons shown only with their family.
    std::array<std::vector<QWidget*>, 2> familyWidgets_{};
    QListWidget* list_ = nullptr;
    std::array<QPushButton*, kListButtons.size()> listButtons_{};
    QLabel* locationNow_ = nullptr;
    QLabel* proxyInUse_ = nullptr;
    QPushButton* runNow_ = nullptr;
    QLabel* runNowOutcome_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::string lastTrustText_;
};

// The open window, for the probe: a test without one is a test's mistake.
SettingsDialog& Open() {
    // Throws for a dialog already hidden by OK or Cancel, even if its object still waits to be
    // deleted.
    if (!SettingsWindowOpen()) throw std::logic_error("no settings window is open");
    return *gOpen;
}

}  // namespace

void ShowSettingsWindow(ui::TForm& owner, const std::optional<SettingsLocation>& settings,
                        SettingsWindowEvents events) {
    // With a window already open, the new settings and events are ignored and the open one comes
    // to the front with its edits kept.
    if (SettingsWindowOpen()) {
        gOpen->raise();
        gOpen->activateWindow();
        return;
    }
    // An earlier dialog still waiting for its deferred delete may be replaced here; it deletes
    // itself without needing this pointer. The owner's widget is the Qt parent and would delete
    // the dialog with itself.
    gOpen = new SettingsDialog(owner.Widget(), settings, std::move(events));
    gOpen->show();
    gOpen->raise();
    gOpen->activateWindow();
}

// Both tests are needed: between accept or reject and the deferred delete the pointer is set while
// the window is hidden, and that counts as closed.
bool SettingsWindowOpen() { return gOpen != nullptr && gOpen->isVisible(); }

void CloseSettingsWindow() {
    // One that OK or Cancel ended is on its way out already.
    if (!SettingsWindowOpen()) return;
    // Gone at once, not at the next turn of the loop: the main window may be going too.
    SettingsDialog* dialog = gOpen;
    // Cleared before the delete, so nothing reached from hide or the destructor finds the dialog
    // through Open. The delete is immediate, so no member function of the dialog may be running;
    // the saved callback is no such case, as the window is hidden by then and the check above
    // returns.
    gOpen = nullptr;
    dialog->hide();
    delete dialog;
}

namespace ForTesting {

// A field of a family's is typed in, and its buttons clicked, with its family shown, as a user must.
void ShowFamilyOf(SettingsField field) {
    // Clicking the button that is already checked toggles nothing, so the selection and outcome
    // stay. Fields without a family, such as the command, need no switch.
    if (const auto family = FamilyOf(field)) Open().FamilyButton(*family)->click();
}

void SettingsWindowProbe::SetText(SettingsField field, const std::string& text) {
    ShowFamilyOf(field);
    // setText emits textChanged like typing does, so the list entry, the Trust button and the
    // proxy line follow.
    Open().Edit(field)->setText(FromUtf8(text));
}

void SettingsWindowProbe::SetChecked(SettingsField field, bool on) { Open().Box(field)->setChecked(on); }

std::string SettingsWindowProbe::Text(SettingsField field) { return ToUtf8(Open().Edit(field)->text()); }

bool SettingsWindowProbe::Checked(SettingsField field) { return Open().Box(field)->isChecked(); }

std::string SettingsWindowProbe::Problem(SettingsField field) {
    // Reads the text whether or not the label is visible, so a problem of the hidden family can be
    // read too. It is empty until OK has found a problem with the field.
    return ToUtf8(Open().ProblemLabel(field)->text());
}

void SettingsWindowProbe::ClickTest(SettingsField service) {
    ShowFamilyOf(service);
    Open().Row(service).test->click();
}

std::string SettingsWindowProbe::TestOutcome(SettingsField service) {
    return ToUtf8(Open().Row(service).outcome->text());
}

std::string SettingsWindowProbe::ClickTrust(SettingsField service, bool confirm) {
    ShowFamilyOf(service);
    SettingsDialog& dialog = Open();
    // Answers in place of the message box, which would otherwise wait for a user. It is set before
    // the click and must still be there when Trust asks.
    gConfirm = [confirm](const std::string&) { return confirm; };
    // Forgotten before the click because a disabled Trust button ignores it, as with an http
    // service. The result is then empty instead of the previous click's text.
    dialog.ForgetTrustText();
    dialog.Row(service).trust->click();
    // Removed again so that a later Trust asks through the real message box.
    gConfirm = nullptr;
    return dialog.LastTrustText();
}

// Gives a copy of the shown family's list as typed, including entries not yet saved.
std::vector<std::string> SettingsWindowProbe::Services() { return Open().Services(); }

std::size_t SettingsWindowProbe::SelectedService() { return Open().Selected(); }

void SettingsWindowProbe::SelectService(std::size_t entry) {
    // Emits currentRowChanged as a user's selection does, so the field and the buttons follow. A
    // row outside the list leaves the stored selection as it was.
    Open().ServiceListWidget()->setCurrentRow(static_cast<int>(entry));
}

// Qt ignores a click on a disabled button, so a step that is not offered, such as moving the first
// entry up, changes nothing.
void SettingsWindowProbe::ClickList(ServiceListButton button) { Open().ListButton(button)->click(); }

void SettingsWindowProbe::ShowFamily(ServiceFamily family) { Open().FamilyButton(family)->click(); }

ServiceFamily SettingsWindowProbe::ShownFamily() { return Open().ShownFamily(); }

bool SettingsWindowProbe::ListEnabled(ServiceListButton button) { return Open().ListButton(button)->isEnabled(); }

std::string SettingsWindowProbe::LocationNow() { return ToUtf8(Open().LocationNowLabel()->text()); }

std::string SettingsWindowProbe::ProxyInUse() { return ToUtf8(Open().ProxyInUseLabel()->text()); }

void SettingsWindowProbe::ClickRunNow() { Open().RunNowButton()->click(); }

std::string SettingsWindowProbe::RunNowOutcome() { return ToUtf8(Open().RunNowOutcome()->text()); }

// If the form is accepted, the window is closed afterwards and further probe calls throw. If a
// check fails it stays open, and Problem gives the messages.
void SettingsWindowProbe::ClickOk() { Open().OkButton()->click(); }

void SettingsWindowProbe::ClickCancel() { Open().CancelButton()->click(); }

}  // namespace ForTesting

}  // namespace tovrin::app
