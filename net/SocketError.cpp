/*
 * Builds the text for a Windows Sockets error number and throws it in an exception that carries
 * the number too.
 */
#include "net/SocketError.h"

#include "net/IdExceptions.h"
#include "net/transport/WinsockErrors.h"

namespace tovrin::net {

std::string SocketErrorMessage(int number) {
    return "Socket Error # " + std::to_string(number) + "\r\n" + std::string(platform::WinsockErrorText(number));
}

void RaiseSocketError(int number) { throw EIdSocketError(number, SocketErrorMessage(number)); }

}  // namespace tovrin::net
