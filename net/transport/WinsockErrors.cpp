/*
 * Turns a Windows Sockets error number into a fixed English text by searching a constant table
 * from the top. The views point at string literals, so they stay valid for the whole run and the
 * lookup allocates nothing.
 */
#include "net/transport/WinsockErrors.h"

#include <utility>

namespace tovrin::platform {
namespace {


// Each number appears once, so the search result does not depend on the ascending order. The texts
// go out exactly as written here, so an edit changes what callers show or compare.
constexpr std::pair<int, std::string_view> kWinsockTexts[] = {
    {10004, "Interrupted system call."},
    {10009, "Bad file number."},
    {10013, "Access denied."},
    {10014, "Bad address."},
    {10022, "Invalid argument."},
    {10024, "Too many open files."},
    {10035, "Operation would block. "},
    {10036, "Operation now in progress."},
    {10037, "Operation already in progress."},
    {10038, "Socket operation on non-socket."},
    {10039, "Destination address required."},
    {10040, "Message too long."},
    {10041, "Protocol wrong type for socket."},
    {10042, "Bad protocol option."},
    {10043, "Protocol not supported."},
    {10044, "Socket type not supported."},
    {10045, "Operation not supported on socket."},
    {10046, "Protocol family not supported."},
    {10047, "Address family not supported by protocol family."},
    {10048, "Address already in use."},
    {10049, "Cannot assign requested address."},
    {10050, "Network is down."},
    {10051, "Network is unreachable."},
    {10052, "Net dropped connection or reset."},
    {10053, "Software caused connection abort."},
    {10054, "Connection reset by peer."},
    {10055, "No buffer space available."},
    {10056, "Socket is already connected."},
    {10057, "Socket is not connected."},
    {10058, "Cannot send or receive after socket is closed."},
    {10059, "Too many references, cannot splice."},
    {10060, "Connection timed out."},
    {10061, "Connection refused."},
    {10062, "Too many levels of symbolic links."},
    {10063, "File name too long."},
    {10064, "Host is down."},
    {10065, "No route to host."},
    {10066, "Directory not empty"},
    {11001, "Host not found."},
};

}  // namespace


std::string_view WinsockErrorText(int number) noexcept {
    for (const auto& [known, text] : kWinsockTexts) {
        if (known == number) return text;
    }
    // Reached by numbers outside the table, such as 11002 or the 20000 + errno values. The empty
    // view is the only sign that there is no text.
    return {};
}

}  // namespace tovrin::platform
