// What Qt's accessibility layer reports for the main window's controls: the
// names, descriptions and label relations a screen reader receives over AT-SPI.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "app/fMain.h"

namespace tovrin::app {
namespace {

QAccessibleInterface& Accessible(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    if (accessible == nullptr) throw std::runtime_error("no accessible interface");
    return *accessible;
}

// The names of the controls related to `widget` in the given way.
std::vector<std::string> Related(QWidget* widget, QAccessible::Relation relation) {
    std::vector<std::string> names;
    for (const auto& [other, kind] : Accessible(widget).relations(relation)) {
        names.push_back(other->text(QAccessible::Name).toStdString());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AccessibilityTest, BoxesCarryNamesAndDescriptions) {
    TForm1 form([] { return std::string("127.0.0.1:9"); });
    struct Case {
        const char* what;
        QWidget* widget;
        QAccessible::Role role;
        std::string name;
        std::string description;
    };
    const std::vector<Case> cases{
        {"Memo", form.Memo.Widget(), QAccessible::EditableText, "Public IP address",
         "The address service's reply, fetched again once per refresh period"},
        {"OkresE", form.OkresE.Widget(), QAccessible::EditableText, "Refresh period in minutes",
         "Minutes between two fetches of the address; 0 stops them. Takes effect at the next fetch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QAccessibleInterface& accessible = Accessible(c.widget);
        EXPECT_EQ(accessible.role(), c.role);
        EXPECT_EQ(accessible.text(QAccessible::Name).toStdString(), c.name);
        EXPECT_EQ(accessible.text(QAccessible::Description).toStdString(), c.description);
    }
    // The names do not replace what the boxes hold.
    EXPECT_EQ(Accessible(form.Memo.Widget()).text(QAccessible::Value).toStdString(), "Memo\n");
    EXPECT_EQ(Accessible(form.OkresE.Widget()).text(QAccessible::Value).toStdString(), "5");
}

TEST(AccessibilityTest, BothLabelsNameThePeriodBoxAndNothingElse) {
    TForm1 form([] { return std::string("127.0.0.1:9"); });
    EXPECT_EQ(Related(form.OkresE.Widget(), QAccessible::Label), (std::vector<std::string>{"Odśw.", "min"}));
    EXPECT_EQ(Related(form.Memo.Widget(), QAccessible::Label), std::vector<std::string>{});
    for (QWidget* label : {form.Label1.Widget(), form.Label2.Widget()}) {
        EXPECT_EQ(Related(label, QAccessible::Labelled), std::vector<std::string>{"Refresh period in minutes"});
    }
}

// Screen readers announce the window as a frame (AT-SPI's role for
// QAccessible::Window) with its caption, not as a filler.
TEST(AccessibilityTest, TheWindowIsAFrameNamedByItsCaption) {
    TForm1 form([] { return std::string("127.0.0.1:9"); });
    QAccessibleInterface& accessible = Accessible(form.Widget());
    EXPECT_EQ(accessible.role(), QAccessible::Window);
    EXPECT_EQ(accessible.text(QAccessible::Name).toStdString(), "Tovrin");
    EXPECT_EQ(accessible.childCount(), 4) << "its two boxes and two labels";
}

}  // namespace
}  // namespace tovrin::app
