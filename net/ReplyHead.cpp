/*
 * Builds a head from a status line and its headers, working out the code and the close request
 * once. The code is read before the line is moved away, the close request from the headers already
 * moved in.
 */
#include "net/ReplyHead.h"

#include <utility>

#include "net/ReplyFields.h"

namespace tovrin::net {

bool ReplyHead::IsRedirect() const {
    // A 304 with a "Location" still counts, by the second test.
    return (StatusClass() == kRedirectionClass && statusCode != kStatusNotModified) ||
           !headers.ValueOrEmpty("Location").empty();
}

ReplyHead ParseReplyHead(std::string statusLine, HeaderList headers) {
    ReplyHead head;
    head.statusCode = StatusCodeOf(statusLine);
    head.statusLine = std::move(statusLine);
    head.headers = std::move(headers);
    head.asksToClose = AsksToClose(head.headers);
    return head;
}

ReplyHead ParseReplyHead(std::string statusLine, const std::vector<std::string>& headerLines) {
    return ParseReplyHead(std::move(statusLine), HeaderList(headerLines));
}

}  // namespace tovrin::net
