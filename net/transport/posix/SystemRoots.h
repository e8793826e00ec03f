#pragma once
// Where the OpenSSL engine finds the roots it checks chains against.
#include <openssl/x509_vfy.h>

#include <string_view>

namespace tovrin::platform {

// Points `store` at the roots where OpenSSL's defaults find them, honouring
// SSL_CERT_FILE and SSL_CERT_DIR, but without reading the system's whole
// bundle when the system also gives a folder of hashed certificates: the
// folder is asked for one issuer at a time, when a chain needs it (the
// bundle holds every root, and reading it costs many handshakes' worth).
// A file named by SSL_CERT_FILE is read, as are the bundle's roots where no
// folder holds hashed certificates. Roots that cannot be read are left out,
// as OpenSSL's defaults leave them. False when the store takes no lookup.
[[nodiscard]] bool UseSystemRoots(X509_STORE* store);

// A name OpenSSL's hashed folders give a certificate: eight hexadecimal
// digits, a dot and a number ("002c0b4f.0").
[[nodiscard]] bool IsHashedCertificateName(std::string_view name) noexcept;

}  // namespace tovrin::platform
