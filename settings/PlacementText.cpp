#include "settings/PlacementText.h"

#include "base/WholeNumber.h"

namespace tovrin::settings {

// The words are views into `text`, which has to outlive them. Text of blanks and commas alone
// gives none.
std::vector<std::string_view> PlacementWords(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == ',')) ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != ',') ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

std::string FourNumbers(int a, int b, int c, int d) {
    return std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," + std::to_string(d);
}

std::array<int, 4> ReadFourNumbers(std::string_view text, const std::array<int, 4>& fallbacks) {
    const auto words = PlacementWords(text);
    std::array<int, 4> numbers = fallbacks;
    // Words past the fourth are ignored. "10,x,30" with fallbacks 1,2,3,4 gives 10,2,30,4.
    for (std::size_t i = 0; i < numbers.size() && i < words.size(); ++i) {
        numbers[i] = WholeNumberOr(words[i], fallbacks[i]);
    }
    return numbers;
}

std::string ResolutionSuffix(int width, int height) {
    return "(" + std::to_string(width) + "x" + std::to_string(height) + ")";
}

std::optional<ui::WindowState> StateForShowCommand(std::int32_t showCmd) noexcept {
    switch (showCmd) {
        case ui::kShowNormal:
        case ui::kShow:
        case ui::kShowRestore:
            return ui::WindowState::Normal;
        case ui::kShowMinimized:
        case ui::kShowMinimize:
        case ui::kShowMinimizedNoActivate:
            return ui::WindowState::Minimized;
        case ui::kShowMaximized:
            return ui::WindowState::Maximized;
        // The hide command lands here as well; ReadState relies on that for a form with nothing
        // stored.
        default:
            return std::nullopt;
    }
}

}  // namespace tovrin::settings
