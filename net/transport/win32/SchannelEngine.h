#pragma once
// The Windows TLS engine (MakeSystemTlsClient in TlsEngine.h): Schannel
// through SSPI, with SECUR32.DLL and CRYPT32.DLL loaded from the system
// folder at the first session, so that a plain connection never loads them.

namespace tovrin::platform::ForTesting {

// Makes the next loads ask for other library files (nullptr: the system's
// own again), so that tests can see a library that cannot be loaded. Takes
// effect while the libraries have not been loaded yet, or after a failed load.
void SetTlsLibraries(const wchar_t* secur32, const wchar_t* crypt32);

}  // namespace tovrin::platform::ForTesting
