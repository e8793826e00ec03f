// Text from the network in Qt's tooltips and balloons: whatever markup it
// holds, Qt takes it as plain text and shows its characters.
#include "platform/ui/qt/PlainText.h"

#include <gtest/gtest.h>

#include <QTextDocument>

namespace tovrin::ui {
namespace {

TEST(PlainTextTest, MarkupShowsAsTheTextItIs) {
    const char* const replies[] = {
        "<s>203.0.113.7</s>",
        "<font color=red size=7>6.6.6.6</font>",
        "<img src=\"file:///usr/share/icons/hicolor/48x48/apps/tovrin.png\">",
        "<a href=\"http://example.org/\">203.0.113.8</a>",
        "&lt;b&gt;bold&lt;/b&gt; &amp; &#x41;",
        "<!DOCTYPE html><html><head><title>Hotel WiFi - Sign in</title></head></html>",
        "  <b>after blanks</b>",
        "203.0.113.7 <b>not first</b>",
        "203.0.113.7",
    };
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        const QString text = QString::fromLatin1(reply);
        const QString kept = KeptPlain(text);
        EXPECT_EQ(Qt::mightBeRichText(text), text.contains(u'<') || text.contains(u'&'))
            << "as it came, every case with markup would show as rich text";
        EXPECT_FALSE(Qt::mightBeRichText(kept)) << "Qt would read it as markup";
        EXPECT_EQ(WithoutJoiners(kept), text);
    }
}

}  // namespace
}  // namespace tovrin::ui
