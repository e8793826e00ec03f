// Socket failures as users see them: POSIX and resolver errors as Windows
// Sockets numbers, and the message with each number's text.
#include <gtest/gtest.h>

#include <netdb.h>

#include <cerrno>
#include <map>
#include <string>

#include "net/SocketError.h"
#include "platform/WinsockErrors.h"
#include "platform/posix/ErrnoToWinsock.h"

namespace tovrin::platform {
namespace {

// Two mappings lead to a Windows Sockets number, one from errno and one from a resolver result,
// and SocketErrorMessage turns such a number into what the user reads. The mappings are checked
// against tables of pairs, the messages against kTexts. The last two tests share that map: one
// checks the message of each number in it, the other uses it to leave those numbers out. A text
// added to or removed from kTexts therefore moves its number from one test to the other.
TEST(WinsockErrorsTest, ErrnoBecomesTheWindowsSocketsNumber) {
    // Some errors share a number, so the mapping cannot be turned round: EPIPE and ESHUTDOWN both
    // give 10058, ENOBUFS and ENOMEM 10055, EACCES and EPERM 10013, EMFILE and ENFILE 10024.
    const std::pair<int, int> cases[] = {
        {ECONNREFUSED, 10061}, {ETIMEDOUT, 10060},    {ENETUNREACH, 10051}, {EHOSTUNREACH, 10065},
        {ECONNRESET, 10054},   {ECONNABORTED, 10053}, {EPIPE, 10058},       {ESHUTDOWN, 10058},
        {EADDRINUSE, 10048},   {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},   {ENETRESET, 10052},
        {EHOSTDOWN, 10064},    {ENOTCONN, 10057},     {EISCONN, 10056},     {ENOBUFS, 10055},
        {ENOMEM, 10055},       {EINTR, 10004},        {EBADF, 10009},       {EACCES, 10013},
        {EPERM, 10013},        {EFAULT, 10014},       {EINVAL, 10022},      {EMFILE, 10024},
        {ENFILE, 10024},       {EWOULDBLOCK, 10035},  {EAGAIN, 10035},      {EINPROGRESS, 10036},
        {EALREADY, 10037},     {ENOTSOCK, 10038},     {EDESTADDRREQ, 10039}, {EMSGSIZE, 10040},
        {EPROTOTYPE, 10041},   {ENOPROTOOPT, 10042},  {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044},
        {EOPNOTSUPP, 10045},   {EPFNOSUPPORT, 10046}, {EAFNOSUPPORT, 10047}, {ETOOMANYREFS, 10059},
        {ELOOP, 10062},        {ENAMETOOLONG, 10063}, {ENOTEMPTY, 10066},
    };
    for (const auto& [posix, winsock] : cases) {
        SCOPED_TRACE(posix);
        EXPECT_EQ(WinsockErrorFromErrno(posix), winsock);
    }
}

TEST(WinsockErrorsTest, ErrnoWithoutACounterpartGetsANumberWithoutText) {
    for (const int posix : {EIO, ENOENT, ENOSPC, EPROTO}) {
        SCOPED_TRACE(posix);
        const int number = WinsockErrorFromErrno(posix);
        EXPECT_TRUE(WinsockErrorText(number).empty()) << number;
        // The number must also lie outside 10000 to 11004, so that an error without a counterpart
        // cannot pass for a Windows Sockets or lookup error.
        EXPECT_TRUE(number < 10000 || number > 11004) << number;
    }
}

TEST(WinsockErrorsTest, ResolverResultBecomesTheLookupNumber) {
    // The errno value counts only with EAI_SYSTEM, where the resolver leaves the reason to errno:
    // with ECONNREFUSED the result is 10061, the same as from errno directly. The other rows pass
    // 0 for it.
    const struct {
        int result;
        int error;
        int winsock;
    } cases[] = {
        {EAI_NONAME, 0, 11001},   {EAI_AGAIN, 0, 11002},  {EAI_FAIL, 0, 11003},
        {EAI_NODATA, 0, 11004},   {EAI_MEMORY, 0, 10055}, {EAI_SYSTEM, ECONNREFUSED, 10061},
        {EAI_SYSTEM, EMFILE, 10024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        EXPECT_EQ(WinsockErrorFromResolver(c.result, c.error), c.winsock);
    }
}

// Every text exactly, including the blank after 10035's
// full stop and 10066 without one.
const std::map<int, std::string> kTexts = {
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

TEST(WinsockErrorsTest, MessageOfEveryNumberWithAText) {
    for (const auto& [number, text] : kTexts) {
        SCOPED_TRACE(number);
        // CR LF parts the number from its text, and nothing follows the text.
        EXPECT_EQ(net::SocketErrorMessage(number), "Socket Error # " + std::to_string(number) + "\r\n" + text);
    }
}

TEST(WinsockErrorsTest, EveryOtherNumberEndsWithTheLineEnd) {
    // The range runs past both ends of the map, 10004 and 11001, and through its gaps, such as
    // 10023. It also takes in 11002 to 11004, which the resolver mapping produces although they
    // have no text, so their message is the number and the line end alone.
    for (int number = 9990; number <= 11010; ++number) {
        if (kTexts.contains(number)) continue;
        SCOPED_TRACE(number);
        EXPECT_EQ(net::SocketErrorMessage(number), "Socket Error # " + std::to_string(number) + "\r\n");
    }
    // Numbers far from the range, among them a negative one and the largest int, must be printed
    // as they are.
    for (const int number : {0, 1, -1, 20104, 2147483647}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(net::SocketErrorMessage(number), "Socket Error # " + std::to_string(number) + "\r\n");
    }
}

}  // namespace
}  // namespace tovrin::platform
