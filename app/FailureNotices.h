#pragma once
// With FailuresInTray on and the tray icon shown, failed refreshes open no
// box: one notice says that refreshes fail when they start failing, and one
// says so when an address comes again; in between the dimmed icon and its
// tooltip tell the rest.
#include <string_view>

#include "app/ChangeNotice.h"

namespace tovrin::app {

inline constexpr std::string_view kRefreshesFailTitle = "The address cannot be refreshed";
inline constexpr std::string_view kRefreshesBackTitle = "The address is refreshed again";

// The notice of the first failure: the box's text on one line (StaleMark.h).
[[nodiscard]] ChangeNoticeText RefreshesFailNotice(std::string_view boxText);

// The notice of the first success after it, with the address as the tooltip shows it.
[[nodiscard]] ChangeNoticeText RefreshesBackNotice(std::string_view shownAddress);

}  // namespace tovrin::app
