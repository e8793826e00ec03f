#pragma once
// Qt shows a text as rich text wherever it looks like markup
// (Qt::mightBeRichText): a tray icon's tooltip in an XEmbed tray and its
// balloon among others. Text from the network must show as the text it is,
// so it must never look like markup to Qt.
#include <QString>

namespace tovrin::ui {

// A word joiner: no width, nothing to see, no direction; after a "<" or an
// "&" it keeps Qt from seeing a tag or an entity there.
inline constexpr char16_t kWordJoiner = u'\u2060';

// `text` as Qt takes it for plain text, showing the same characters.
[[nodiscard]] inline QString KeptPlain(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        kept += c;
        if (c == u'<' || c == u'&') kept += QChar(kWordJoiner);
    }
    return kept;
}

// What KeptPlain was given.
[[nodiscard]] inline QString WithoutJoiners(QString text) {
    text.remove(QChar(kWordJoiner));
    return text;
}

}  // namespace tovrin::ui
