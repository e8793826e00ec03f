#include "ui/Accessibility.h"

#include <QLabel>
#include <QString>
#include <QWidget>

#include "ui/Controls.h"

namespace tovrin::ui {
namespace {

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

void SetAccessibleText(NativeWidget widget, std::string_view name, std::string_view description) {
    widget->setAccessibleName(FromUtf8(name));
    widget->setAccessibleDescription(FromUtf8(description));
}

void SetLabelFor(const TLabel& label, NativeWidget field) {
    // Qt reports a label whose buddy is the field as the field's "labelled by"
    // relation; neither caption has an "&", so no shortcut comes with it.
    if (auto* qlabel = qobject_cast<QLabel*>(label.Widget())) qlabel->setBuddy(field);
}

}  // namespace tovrin::ui
