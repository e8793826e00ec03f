/*
 * Ties one nginx process on one port to the object's lifetime, leaving the starting, stopping and
 * log reading to the nginx helpers.
 */
#include "tests/support/NginxServer.h"

#include "tests/support/NginxProcess.h"

#ifndef TOVRIN_NGINX_CONFIG_TEMPLATE
#error "the build names the nginx configuration template"
#endif

namespace tovrin::test {

NginxServer::NginxServer() {
    const nginx::Started started = nginx::StartOnFreePorts(
        prefix_.Path(), TOVRIN_NGINX_CONFIG_TEMPLATE, 1,
        [](const std::vector<std::uint16_t>& ports) {
            return std::vector<std::pair<std::string, std::string>>{{"@PORT@", std::to_string(ports[0])}};
        });
    pid_ = started.pid;
    port_ = started.ports[0];
}

// Runs before prefix_ is destroyed, so nginx has ended while its folder object still exists.
NginxServer::~NginxServer() { Stop(); }

void NginxServer::Stop() noexcept { nginx::Stop(pid_); }

std::string NginxServer::AccessLog() const { return nginx::ReadFile(prefix_ / "access.log"); }

}  // namespace tovrin::test
