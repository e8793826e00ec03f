#include "app/FailureNotices.h"

#include <string>

#include "app/StaleMark.h"

namespace tovrin::app {

ChangeNoticeText RefreshesFailNotice(std::string_view boxText) {
    return {std::string(kRefreshesFailTitle), OnOneLine(boxText)};
}

ChangeNoticeText RefreshesBackNotice(std::string_view shownAddress) {
    return {std::string(kRefreshesBackTitle), std::string(shownAddress)};
}

}  // namespace tovrin::app
