#pragma once
// The program's texts are 8-bit: one character per byte, as the service sent
// them. Qt's texts are Unicode; these convert at the boundary so that a text
// put into a control and read back comes back byte for byte.
#include <QString>
#include <string>
#include <string_view>

namespace tovrin::ui {

inline QString FromBytes(std::string_view bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Characters beyond one byte cannot be stored in 8-bit text; they become "?".
inline std::string ToBytes(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace tovrin::ui
