#include "settings/MultiStringText.h"

#include <utility>

#include "settings/RegistryText.h"

namespace tovrin::settings {

std::string Latin1LinesToMultiString(const std::vector<std::string>& lines) {
    std::string data;
    for (const std::string& line : lines) data += Latin1ToRegistryString(line);
    data.append(2, '\0');
    return data;
}

std::optional<std::vector<std::string>> MultiStringToLatin1Lines(std::string_view bytes, std::size_t mostLines) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size() && lines.size() < mostLines) {
        std::size_t end = start;
        while (end < bytes.size() && (bytes[end] != '\0' || bytes[end + 1] != '\0')) end += 2;
        if (end == start) break;  // an empty line ends the list
        std::optional<std::string> line = RegistryStringToLatin1(bytes.substr(start, end - start));
        if (!line) return std::nullopt;
        lines.push_back(std::move(*line));
        start = end + 2;
    }
    return lines;
}

}  // namespace tovrin::settings
