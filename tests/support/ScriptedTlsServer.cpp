#include "tests/support/ScriptedTlsServer.h"

#include <csignal>
#include <stdexcept>
#include <string>

#include "tests/support/TlsNginxServer.h"

namespace tovrin::test {

ScriptedTlsServer::ScriptedTlsServer() {
    const std::string command = std::string("exec python3 '") + TOVRIN_SCRIPTED_TLS_SERVER + "' '" +
                                TlsNginxServer::Certificates().string() + "'";
    output_ = ::popen(command.c_str(), "r");
    if (output_ == nullptr) throw std::runtime_error("scripted-tls-server.py could not be run");
    unsigned port = 0;
    long pid = -1;
    if (std::fscanf(output_, "%u %ld", &port, &pid) != 2 || port == 0 || port > 65535) {
        ::pclose(output_);
        throw std::runtime_error("scripted-tls-server.py did not start");
    }
    port_ = static_cast<std::uint16_t>(port);
    pid_ = static_cast<pid_t>(pid);
}

ScriptedTlsServer::~ScriptedTlsServer() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    ::pclose(output_);
}

}  // namespace tovrin::test
