/*
 * Translates POSIX failures into Windows Sockets numbers. Socket errors go through a table
 * searched by errno, while getaddrinfo results go through a switch that falls back on the same
 * table when the resolver reports a system error. Both functions expect a failure: an errno of 0
 * would come out as 20000, not as success.
 */
#include "net/transport/posix/ErrnoToWinsock.h"

#include <netdb.h>

#include <cerrno>
#include <utility>

#include "net/transport/WinsockErrors.h"

namespace tovrin::platform {
namespace {

// Several errno values may share one number, so the mapping cannot be reversed: EMFILE and ENFILE
// both give 10024, ENOBUFS and ENOMEM both give 10055.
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

// Lies above the table's numbers, so an unmapped errno stays recognisable: 5 becomes 20005, and
// subtracting the base gives it back.
constexpr int kUnmappedErrnoBase = 20000;

// The Windows Sockets numbers of a failed name lookup.
constexpr int kWsaHostNotFound = 11001;  // no such host
constexpr int kWsaTryAgain = 11002;      // a temporary failure of the resolver
constexpr int kWsaNoRecovery = 11003;    // a failure that asking again will not mend
constexpr int kWsaNoData = 11004;        // the name exists but has no address

}  // namespace

int WinsockErrorFromErrno(int error) noexcept {
    for (const auto& [posix, winsock] : kErrnoToWinsock) {
        if (posix == error) return winsock;
    }
    return kUnmappedErrnoBase + error;
}

// The second argument counts only for EAI_SYSTEM; for other results it may hold a stale errno.
int WinsockErrorFromResolver(int result, int error) noexcept {
    switch (result) {
        case EAI_NONAME: return kWsaHostNotFound;
        case EAI_AGAIN: return kWsaTryAgain;
        case EAI_FAIL: return kWsaNoRecovery;
#ifdef EAI_NODATA
        // A macro in some C libraries and absent in others, hence the guard.
        case EAI_NODATA: return kWsaNoData;
#endif
#ifdef EAI_ADDRFAMILY
        case EAI_ADDRFAMILY: return kWsaNoData;
#endif
        case EAI_MEMORY: return kWsaNoBufferSpace;
        case EAI_SYSTEM: return WinsockErrorFromErrno(error);
        default: return kWsaNoRecovery;
    }
}

}  // namespace tovrin::platform
