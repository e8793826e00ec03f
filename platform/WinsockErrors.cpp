/*
 * Finds the fixed English text of a failure number and, outside Windows, first brings POSIX
 * failures into the same numbering. An errno value goes through a table; a name-lookup result goes
 * through a switch that hands system errors on to that table. The number that comes out can then
 * be looked up for its text. The tables are constant, so the functions share no changing state.
 */
#include "platform/WinsockErrors.h"

#ifndef _WIN32
#include <netdb.h>
#endif

#include <cerrno>
#include <utility>

namespace tovrin::platform {
namespace {

#ifndef _WIN32
// Searched from the top for the errno value. The mapping cannot be reversed, since some values
// share a number: EACCES and EPERM both give 10013, EPIPE and ESHUTDOWN both 10058. On Linux
// EAGAIN equals EWOULDBLOCK, so that entry serves both names.
constexpr std::pair<int, int> kErrnoToWinsock[] = {
    {EINTR, 10004},           {EBADF, 10009},           {EACCES, 10013},
    {EPERM, 10013},           {EFAULT, 10014},          {EINVAL, 10022},
    {EMFILE, 10024},          {ENFILE, 10024},          {EWOULDBLOCK, 10035},
    {EINPROGRESS, 10036},     {EALREADY, 10037},        {ENOTSOCK, 10038},
    {EDESTADDRREQ, 10039},    {EMSGSIZE, 10040},        {EPROTOTYPE, 10041},
    {ENOPROTOOPT, 10042},     {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044},
    {EOPNOTSUPP, 10045},      {EPFNOSUPPORT, 10046},    {EAFNOSUPPORT, 10047},
    {EADDRINUSE, 10048},      {EADDRNOTAVAIL, 10049},   {ENETDOWN, 10050},
    {ENETUNREACH, 10051},     {ENETRESET, 10052},       {ECONNABORTED, 10053},
    {ECONNRESET, 10054},      {ENOBUFS, 10055},         {ENOMEM, 10055},
    {EISCONN, 10056},         {ENOTCONN, 10057},        {ESHUTDOWN, 10058},
    {EPIPE, 10058},           {ETOOMANYREFS, 10059},    {ETIMEDOUT, 10060},
    {ECONNREFUSED, 10061},    {ELOOP, 10062},           {ENAMETOOLONG, 10063},
    {EHOSTDOWN, 10064},       {EHOSTUNREACH, 10065},    {ENOTEMPTY, 10066},
};

// Lifts errno values missing from the table clear of the listed numbers and keeps them
// recognisable: on Linux EIO, which is 5, becomes 20005.
constexpr int kUnmappedErrnoBase = 20000;

// The Windows Sockets numbers of a failed name lookup.
constexpr int kWsaHostNotFound = 11001;  // no such host
constexpr int kWsaTryAgain = 11002;      // a temporary failure of the resolver
constexpr int kWsaNoRecovery = 11003;    // a failure that asking again will not mend
constexpr int kWsaNoData = 11004;        // the name exists but has no address
constexpr int kWsaNoBufferSpace = 10055;
#endif

// Of the name-lookup numbers only 11001 has a text; 11002 to 11004 give an empty view.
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

#ifndef _WIN32
// For failures only: 0 is not in the table and would come out as 20000, not as success.
int WinsockErrorFromErrno(int error) noexcept {
    for (const auto& [posix, winsock] : kErrnoToWinsock) {
        if (posix == error) return winsock;
    }
    return kUnmappedErrnoBase + error;
}

// `error` is the errno value left by the failed lookup and counts only with EAI_SYSTEM, so a
// caller must save it before another call changes it.
int WinsockErrorFromResolver(int result, int error) noexcept {
    switch (result) {
        case EAI_NONAME: return kWsaHostNotFound;
        case EAI_AGAIN: return kWsaTryAgain;
        case EAI_FAIL: return kWsaNoRecovery;
#ifdef EAI_NODATA
        // Not every system's netdb.h defines this code, hence the guard.
        case EAI_NODATA: return kWsaNoData;
#endif
#ifdef EAI_ADDRFAMILY
        case EAI_ADDRFAMILY: return kWsaNoData;
#endif
        case EAI_MEMORY: return kWsaNoBufferSpace;
        case EAI_SYSTEM: return WinsockErrorFromErrno(error);
        // Codes such as EAI_SERVICE and EAI_FAMILY land here. So would 0, so a successful lookup
        // must not be passed in.
        default: return kWsaNoRecovery;
    }
}

#endif

// The view points into string literals, so it stays valid for the whole run.
std::string_view WinsockErrorText(int number) noexcept {
    for (const auto& [known, text] : kWinsockTexts) {
        if (known == number) return text;
    }
    return {};
}

}  // namespace tovrin::platform
