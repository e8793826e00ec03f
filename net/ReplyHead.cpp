#include "net/ReplyHead.h"

#include <utility>

#include "net/ReplyFields.h"

namespace tovrin::net {

bool ReplyHead::IsRedirect() const {
    return (StatusClass() == kRedirectionClass && statusCode != kStatusNotModified) ||
           !headers.ValueOrEmpty("Location").empty();
}

ReplyHead ParseReplyHead(std::string statusLine, const std::vector<std::string>& headerLines) {
    ReplyHead head;
    head.statusCode = StatusCodeOf(statusLine);
    head.statusLine = std::move(statusLine);
    head.headers = HeaderList(headerLines);
    head.asksToClose = AsksToClose(head.headers);
    return head;
}

}  // namespace tovrin::net
