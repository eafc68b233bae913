#include "server/local_ca.h"

#include <errno.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

namespace sheep::server {

namespace {

namespace fs = std::filesystem;

template <auto Free>
struct Freer {
  template <class T>
  void operator()(T* object) const {
    Free(object);
  }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Freer<X509_free>>;
using BioPtr = std::unique_ptr<BIO, Freer<BIO_free>>;
using BnPtr = std::unique_ptr<BIGNUM, Freer<BN_free>>;

struct CertFields {
  const char* commonName;
  int days;
  // NID and value in OpenSSL's configuration form.
  std::vector<std::pair<int, std::string>> extensions;
};

constexpr const char* kLoopbackNames = "IP:127.0.0.1,DNS:localhost";

// The CA is kept for years; a leaf serves one start, so a month is plenty.
const CertFields kCaFields{"sheep_server local CA",
                       3650,
                       {{NID_basic_constraints, "critical,CA:TRUE,pathlen:0"},
                        {NID_key_usage, "critical,keyCertSign,cRLSign"},
                        {NID_subject_key_identifier, "hash"}}};
const CertFields kLeafFields{"127.0.0.1",
                         30,
                         {{NID_basic_constraints, "critical,CA:FALSE"},
                          {NID_key_usage, "critical,digitalSignature"},
                          {NID_ext_key_usage, "serverAuth"},
                          {NID_subject_alt_name, kLoopbackNames},
                          {NID_subject_key_identifier, "hash"},
                          {NID_authority_key_identifier, "keyid:always"}}};

std::string OpenSslError(std::string_view what) {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return std::string(what);
  char text[256] = "";
  ERR_error_string_n(code, text, sizeof text);
  return std::string(what) + ": " + text;
}

KeyPtr NewKey() { return KeyPtr(EVP_EC_gen("P-256")); }

// The certificate `wanted` describes for `key`, signed by `issuerKey` as
// `issuer`; self-signed when `issuer` is null.
CertPtr MakeCert(const CertFields& wanted, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey) {
  CertPtr cert(X509_new());
  BnPtr serial(BN_new());
  if (!cert || !serial) return nullptr;
  X509* x = cert.get();
  X509_NAME* name = X509_get_subject_name(x);
  const auto* commonName = reinterpret_cast<const unsigned char*>(wanted.commonName);
  // An hour of slack for clients whose clock is a little behind.
  bool ok = X509_set_version(x, X509_VERSION_3) == 1 &&
            BN_rand(serial.get(), 120, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
            BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(x)) != nullptr &&
            X509_gmtime_adj(X509_getm_notBefore(x), -3600) != nullptr &&
            X509_time_adj_ex(X509_getm_notAfter(x), wanted.days, 0, nullptr) != nullptr &&
            X509_set_pubkey(x, key) == 1 &&
            X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, commonName, -1, -1, 0) == 1 &&
            X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name) == 1;
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer ? issuer : x, x, nullptr, nullptr, 0);
  for (const auto& [nid, value] : wanted.extensions) {
    if (!ok) break;
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    ok = extension != nullptr && X509_add_ext(x, extension, -1) == 1;
    X509_EXTENSION_free(extension);
  }
  ok = ok && X509_sign(x, issuerKey, EVP_sha256()) > 0;
  return ok ? std::move(cert) : nullptr;
}

template <class T, class Write>
std::string ToPem(T* object, Write write) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || write(bio.get(), object) != 1) return {};
  char* data = nullptr;
  long size = BIO_get_mem_data(bio.get(), &data);
  return size > 0 ? std::string(data, static_cast<size_t>(size)) : std::string();
}

std::optional<TlsIdentity> ToIdentity(X509* cert, EVP_PKEY* key) {
  TlsIdentity identity{ToPem(cert, [](BIO* bio, X509* x) { return PEM_write_bio_X509(bio, x); }),
                       ToPem(key, [](BIO* bio, EVP_PKEY* k) {
                         return PEM_write_bio_PrivateKey(bio, k, nullptr, nullptr, 0, nullptr, nullptr);
                       })};
  if (identity.certPem.empty() || identity.keyPem.empty()) return std::nullopt;
  return identity;
}

BioPtr ReadBio(const std::string& pem) { return BioPtr(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()))); }

CertPtr ReadCert(const std::string& pem) {
  BioPtr bio = ReadBio(pem);
  return CertPtr(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

KeyPtr ReadKey(const std::string& pem) {
  BioPtr bio = ReadBio(pem);
  return KeyPtr(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

// Written beside the target and renamed over it, so a stop halfway leaves no half file.
bool WriteFile(const fs::path& target, const std::string& text, mode_t mode) {
  std::string temp = target.string() + ".XXXXXX";
  int fd = mkstemp(temp.data());  // made with mode 0600, so a key is never readable by others
  if (fd < 0) return false;
  bool ok = fchmod(fd, mode) == 0;
  for (size_t done = 0; ok && done < text.size();) {
    ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    ok = wrote > 0;
    if (ok) done += static_cast<size_t>(wrote);
  }
  ok = fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

Made<LocalCa> ReadCa(const fs::path& folder, const fs::path& certFile, const fs::path& keyFile) {
  auto certPem = ReadFile(certFile);
  auto keyPem = ReadFile(keyFile);
  if (!certPem || !keyPem) return {.error = "cannot read the CA in " + folder.string()};
  CertPtr cert = ReadCert(*certPem);
  KeyPtr key = ReadKey(*keyPem);
  if (!cert || !key || X509_check_private_key(cert.get(), key.get()) != 1)
    return {.error = OpenSslError("the CA in " + folder.string() + " is not a certificate with its key")};
  return {.value = LocalCa{{std::move(*certPem), std::move(*keyPem)}, certFile, false}};
}

Made<LocalCa> CreateCa(const fs::path& folder, const fs::path& certFile, const fs::path& keyFile) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return {.error = "cannot make the CA folder " + folder.string() + ": " + error.message()};
  KeyPtr key = NewKey();
  CertPtr cert = key ? MakeCert(kCaFields, key.get(), nullptr, key.get()) : nullptr;
  auto identity = cert ? ToIdentity(cert.get(), key.get()) : std::nullopt;
  if (!identity) return {.error = OpenSslError("cannot make the CA")};
  // The key goes first, so a certificate on disk always has its key beside it.
  if (!WriteFile(keyFile, identity->keyPem, 0600) || !WriteFile(certFile, identity->certPem, 0644))
    return {.error = "cannot write the CA to " + folder.string()};
  return {.value = LocalCa{std::move(*identity), certFile, true}};
}

}  // namespace

Made<LocalCa> OpenLocalCa(const fs::path& folder) {
  fs::path certFile = folder / kCaCertFileName;
  fs::path keyFile = folder / kCaKeyFileName;
  std::error_code error;
  // Either file alone is of no use, so a missing one means a new CA.
  bool kept = fs::exists(certFile, error) && fs::exists(keyFile, error);
  return kept ? ReadCa(folder, certFile, keyFile) : CreateCa(folder, certFile, keyFile);
}

bool IsPlainHostName(std::string_view name) {
  if (name.empty() || name.size() > 253) return false;
  size_t labelStart = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && name[i] != '.') {
      char c = name[i];
      bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      if (!letterOrDigit && c != '-') return false;
      continue;
    }
    std::string_view label = name.substr(labelStart, i - labelStart);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    labelStart = i + 1;
  }
  return true;
}

Made<TlsIdentity> IssueLoopbackLeaf(const TlsIdentity& ca, const std::vector<std::string>& extraNames) {
  CertFields leaf = kLeafFields;
  // The names go into OpenSSL's configuration text, so only plain ones may.
  for (auto& [nid, value] : leaf.extensions) {
    if (nid != NID_subject_alt_name) continue;
    for (const std::string& name : extraNames) {
      if (!IsPlainHostName(name)) return {.error = "not a plain host name: " + name};
      value += ",DNS:" + name;
    }
  }
  CertPtr caCert = ReadCert(ca.certPem);
  KeyPtr caKey = ReadKey(ca.keyPem);
  KeyPtr key = NewKey();
  CertPtr cert = caCert && caKey && key ? MakeCert(leaf, key.get(), caCert.get(), caKey.get()) : nullptr;
  auto identity = cert ? ToIdentity(cert.get(), key.get()) : std::nullopt;
  if (!identity) return {.error = OpenSslError("cannot issue the server certificate")};
  return {.value = std::move(identity)};
}

bool UseIdentity(SSL_CTX& context, const TlsIdentity& leaf) {
  CertPtr cert = ReadCert(leaf.certPem);
  KeyPtr key = ReadKey(leaf.keyPem);
  return cert && key && SSL_CTX_set_min_proto_version(&context, TLS1_2_VERSION) == 1 &&
         SSL_CTX_use_certificate(&context, cert.get()) == 1 && SSL_CTX_use_PrivateKey(&context, key.get()) == 1 &&
         SSL_CTX_check_private_key(&context) == 1;
}

}  // namespace sheep::server
