#pragma once
// The local certificate authority behind the server's HTTPS. It is kept in a
// folder so that clients can trust its certificate across server starts; each
// start issues a fresh leaf certificate for the loopback names (and any names
// the server was asked to answer to) from it.
#include <openssl/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sheep::server {

// A certificate and its private key, both PEM.
struct TlsIdentity {
  std::string certPem;
  std::string keyPem;
};

template <class T>
struct Made {
  std::optional<T> value;
  std::string error;  // why there is no value
};

struct LocalCa {
  TlsIdentity identity;
  std::filesystem::path certFile;  // what clients trust
  bool created = false;            // made by this call, not read back
};

// File names inside the CA folder.
inline constexpr const char* kCaCertFileName = "ca.pem";
inline constexpr const char* kCaKeyFileName = "ca.key";

// The CA kept in `folder`: read back when both files are there, otherwise made
// anew (the folder too). The key file is readable by its owner only.
Made<LocalCa> OpenLocalCa(const std::filesystem::path& folder);

// Letters, digits and '-' in dot-separated labels (none empty, none starting or
// ending with '-'): a name a leaf may carry.
bool IsPlainHostName(std::string_view name);

// A leaf for 127.0.0.1, localhost and each of `extraNames` with a fresh key,
// signed by `ca`; none when a name is not a plain host name.
Made<TlsIdentity> IssueLoopbackLeaf(const TlsIdentity& ca, const std::vector<std::string>& extraNames = {});

// Puts `leaf` on a server context; false when OpenSSL refuses it.
bool UseIdentity(SSL_CTX& context, const TlsIdentity& leaf);

}  // namespace sheep::server
