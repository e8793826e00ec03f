#include "net/transport/posix/SystemRoots.h"

#include <dirent.h>
#include <openssl/err.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <string>

namespace tovrin::platform {
namespace {

bool IsHexDigit(char c) noexcept { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Whether the folder holds a certificate under its hashed name.
bool FolderHoldsHashedCertificates(const std::string& folder) {
    DIR* entries = ::opendir(folder.c_str());
    if (entries == nullptr) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(entries)) {
        if (IsHashedCertificateName(entry->d_name)) {
            found = true;
            break;
        }
    }
    ::closedir(entries);
    return found;
}

// The same for a list of folders, separated by colons as SSL_CERT_DIR's are.
bool AnyFolderHoldsHashedCertificates(std::string_view folders) {
    while (!folders.empty()) {
        const auto colon = folders.find(':');
        if (FolderHoldsHashedCertificates(std::string(folders.substr(0, colon)))) return true;
        if (colon == std::string_view::npos) break;
        folders.remove_prefix(colon + 1);
    }
    return false;
}

// The environment as OpenSSL reads it: not at all for a program running
// with more rights than its user's.
const char* FromEnvironment(const char* name) { return ::secure_getenv(name); }

}  // namespace

bool IsHashedCertificateName(std::string_view name) noexcept {
    if (name.size() < 10 || name[8] != '.') return false;
    for (std::size_t i = 0; i < 8; ++i) {
        if (!IsHexDigit(name[i])) return false;
    }
    for (std::size_t i = 9; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
    }
    return true;
}

bool UseSystemRoots(X509_STORE* store) {
    const char* file = FromEnvironment(X509_get_default_cert_file_env());
    const char* folderList = FromEnvironment(X509_get_default_cert_dir_env());
    const std::string folders = folderList != nullptr ? folderList : X509_get_default_cert_dir();
    if (file != nullptr || !AnyFolderHoldsHashedCertificates(folders)) {
        X509_LOOKUP* inFile = X509_STORE_add_lookup(store, X509_LOOKUP_file());
        if (inFile == nullptr) return false;
        (void)X509_LOOKUP_load_file(inFile, file != nullptr ? file : X509_get_default_cert_file(), X509_FILETYPE_PEM);
    }
    X509_LOOKUP* inFolders = X509_STORE_add_lookup(store, X509_LOOKUP_hash_dir());
    if (inFolders == nullptr) return false;
    (void)X509_LOOKUP_add_dir(inFolders, folders.c_str(), X509_FILETYPE_PEM);
    // A missing file or folder leaves its errors queued; they are no failure.
    ERR_clear_error();
    return true;
}

}  // namespace tovrin::platform
