#include "tests/support/NginxServer.h"

#include "tests/support/NginxProcess.h"

#ifndef TOVRIN_NGINX_CONFIG_TEMPLATE
#error "the build names the nginx configuration template"
#endif

namespace tovrin::test {

NginxServer::NginxServer() {
    port_ = nginx::FreeLoopbackPorts(1).front();
    pid_ = nginx::Start(prefix_.Path(), TOVRIN_NGINX_CONFIG_TEMPLATE, {{"@PORT@", std::to_string(port_)}}, {port_});
}

NginxServer::~NginxServer() { Stop(); }

void NginxServer::Stop() noexcept { nginx::Stop(pid_); }

std::string NginxServer::AccessLog() const { return nginx::ReadFile(prefix_ / "access.log"); }

}  // namespace tovrin::test
