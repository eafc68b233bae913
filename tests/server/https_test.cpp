/*
 * Checks the local server's HTTPS side: a certificate authority kept in a folder signs a leaf
 * certificate for the loopback server, and clients that trust this authority reach the same routes
 * as over plain HTTP. The tests go through both layers, calling OpenLocalCa and IssueLoopbackLeaf
 * directly and starting whole servers on a folder. They also hold that the authority is reused
 * between starts, that unusable files are refused without being replaced, and that host names are
 * checked before anything is written.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "server/local_ca.h"
#include "server/local_server.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

namespace fs = std::filesystem;

// Reads in binary so that comparisons are byte for byte. A file that can't be opened gives an
// empty string, not an error.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stream is a temporary, so the file is flushed and closed at the end of the statement and can
// be read on the next line.
void WriteFile(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

TEST(LocalServerHttps, SameRoutesAnswerOnBothPortsToClientsThatTrustTheCa) {
  LocalServerFixture server({.https = true});
  server->AddWebsiteRoute("/hello", [](const Request& request) { return JsonReply({{"server", request.serverIndex}}); });
  ASSERT_NE(server.httpsPort(), 0);
  EXPECT_NE(server.httpsPort(), server.port());
  EXPECT_EQ(server->HttpsOrigin(), "https://127.0.0.1:" + std::to_string(server.httpsPort()));

  httplib::Client plain = server.Client();
  httplib::Client secure = server.HttpsClient();
  // Pointers, because httplib::Client can't be copied into the list.
  for (httplib::Client* client : {&plain, &secure}) {
    auto health = client->Get("/health");
    ASSERT_TRUE(health) << httplib::to_string(health.error());
    EXPECT_EQ(health->body, R"({"status":"ok"})");
    auto hello = client->Post("/web2/hello");
    ASSERT_TRUE(hello) << httplib::to_string(hello.error());
    // The route was added once for the website and is reached here as /web2, whose server index
    // counts from 0 and so is 1.
    EXPECT_EQ(hello->body, R"({"server":1})");
  }

  // The system's authorities know nothing of the local CA.
  httplib::Client stranger(server->HttpsOrigin());
  stranger.enable_server_certificate_verification(true);
  stranger.set_connection_timeout(5);
  auto refused = stranger.Get("/health");
  EXPECT_FALSE(refused);
  // Checks the kind of error too, so that a failed connection can't pass for a rejected
  // certificate.
  EXPECT_EQ(refused.error(), httplib::Error::SSLServerVerification);
}

TEST(LocalServerHttps, CaIsMadeOnceAndKeptForLaterStarts) {
  TempFolder folder;
  fs::path caDir = folder.path() / "ca";  // not there yet: made with the CA
  std::string cert;
  std::string key;
  {
    // The inner scope shuts the first server down before the second one starts on the same folder.
    LocalServerFixture first({.https = true, .caDir = caDir});
    EXPECT_EQ(first.caFile(), caDir / kCaCertFileName);
    struct stat info {};
    ASSERT_EQ(stat((caDir / kCaKeyFileName).c_str(), &info), 0);
    // The mask drops the file-type bits. The private key may be read and written by its owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    cert = ReadFile(caDir / kCaCertFileName);
    key = ReadFile(caDir / kCaKeyFileName);
    ASSERT_TRUE(first.HttpsClient().Get("/health"));
  }
  LocalServerFixture second({.https = true, .caDir = caDir});
  EXPECT_EQ(ReadFile(caDir / kCaCertFileName), cert);
  EXPECT_EQ(ReadFile(caDir / kCaKeyFileName), key);
  // A new leaf each start, from the same CA the client already trusts.
  auto health = second.HttpsClient().Get("/health");
  EXPECT_TRUE(health) << httplib::to_string(health.error());
  // Opens the folder once more to ask directly: `created` is false when an existing authority was
  // loaded.
  Made<LocalCa> reopened = OpenLocalCa(caDir);
  ASSERT_TRUE(reopened.value) << reopened.error;
  EXPECT_FALSE(reopened.value->created);
}

TEST(LocalServerHttps, UnusableCaIsRefusedAndLeftAsItIs) {
  TempFolder one;
  TempFolder other;
  // Opening an empty folder makes an authority there. Two are needed so that a valid certificate
  // can be paired with a valid key that doesn't belong to it, which only a check of the pair can
  // catch.
  ASSERT_TRUE(OpenLocalCa(one.path()).value);
  ASSERT_TRUE(OpenLocalCa(other.path()).value);
  const struct {
    const char* name;
    std::string cert;
    std::string key;
  } cases[] = {{"not PEM", "not a certificate", "not a key"},
               {"key of another CA", ReadFile(one.path() / kCaCertFileName), ReadFile(other.path() / kCaKeyFileName)}};
  for (const auto& c : cases) {
    TempFolder folder;
    WriteFile(folder.path() / kCaCertFileName, c.cert);
    WriteFile(folder.path() / kCaKeyFileName, c.key);
    LocalServer server;
    EXPECT_THROW(server.StartHttps(folder.path()), std::runtime_error) << c.name;
    EXPECT_EQ(server.HttpsPort(), 0) << c.name;
    // Unchanged bytes mean that a bad pair isn't quietly replaced by a new authority, which
    // existing clients wouldn't trust.
    EXPECT_EQ(ReadFile(folder.path() / kCaCertFileName), c.cert) << c.name;
    EXPECT_EQ(ReadFile(folder.path() / kCaKeyFileName), c.key) << c.name;
  }
}

// Whether the leaf in `pem` names `host`.
bool LeafNames(const std::string& pem, const std::string& host) {
  // The BIO reads straight from `pem` without copying, so the string has to outlive it. Text that
  // doesn't parse leaves `cert` null and gives false.
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* cert = bio ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
  // X509_check_host returns 1 for a match, 0 for none and a negative value on errors, so only a
  // comparison with 1 is right. Both free calls below accept null.
  bool names =
      cert && X509_check_host(cert, host.data(), host.size(), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS, nullptr) == 1;
  X509_free(cert);
  BIO_free(bio);
  return names;
}

TEST(LocalServerHttps, LeafCarriesTheExtraNamesAndServesUnderThem) {
  TempFolder folder;
  Made<LocalCa> ca = OpenLocalCa(folder.path());
  ASSERT_TRUE(ca.value) << ca.error;
  Made<TlsIdentity> leaf = IssueLoopbackLeaf(ca.value->identity, {"web.sheep.test", "other-host"});
  ASSERT_TRUE(leaf.value) << leaf.error;
  for (const char* name : {"localhost", "web.sheep.test", "other-host"})
    EXPECT_TRUE(LeafNames(leaf.value->certPem, name)) << name;
  // Naming a host doesn't cover its parent domain.
  EXPECT_FALSE(LeafNames(leaf.value->certPem, "sheep.test"));
  Made<TlsIdentity> plain = IssueLoopbackLeaf(ca.value->identity);
  ASSERT_TRUE(plain.value) << plain.error;
  EXPECT_FALSE(LeafNames(plain.value->certPem, "web.sheep.test"));

  // The served leaf: a client that checks the name reaches the loopback port under it.
  LocalServerFixture server({.https = true, .caDir = folder.path(), .tlsNames = {"web.sheep.test"}});
  auto reach = [&](const std::string& host) {
    httplib::Client client("https://" + host + ":" + std::to_string(server.httpsPort()));
    // Sends any host name to the loopback address without DNS, so both calls reach the same port
    // and differ only in the name checked against the certificate.
    client.set_hostname_addr_map({{host, "127.0.0.1"}});
    client.set_ca_cert_path(server.caFile().string());
    client.enable_server_certificate_verification(true);
    client.set_connection_timeout(5);
    return client.Get("/health");
  };
  auto named = reach("web.sheep.test");
  EXPECT_TRUE(named) << httplib::to_string(named.error());
  auto unnamed = reach("stray.sheep.test");
  ASSERT_FALSE(unnamed);
  EXPECT_EQ(unnamed.error(), httplib::Error::SSLServerVerification);
}

TEST(LocalServerHttps, NamesThatAreNotPlainHostNamesAreRefusedBeforeAnythingIsMade) {
  // Some of these would change meaning inside a certificate: in OpenSSL's comma-separated list of
  // names, the one with "DNS:" would read as two entries. Others break host-name rules, with empty
  // labels, a dash at a label's edge or an underscore.
  for (const char* name : {"", "a b", "web.sheep.test,DNS:bank.example", "*.sheep.test", "under_score", "a..b",
                           ".lead", "-dash.test", "dash-.test", "x/y", "IP:10.0.0.1"}) {
    TempFolder folder;
    LocalServer server;
    // One bad name next to a good one refuses the whole start, and the missing "ca" folder shows
    // that the check comes before the authority is made.
    EXPECT_THROW(server.StartHttps(folder.path() / "ca", 0, {"localhost", name}), std::invalid_argument) << name;
    EXPECT_EQ(server.HttpsPort(), 0) << name;
    EXPECT_FALSE(fs::exists(folder.path() / "ca")) << name;
    Made<LocalCa> ca = OpenLocalCa(folder.path());
    ASSERT_TRUE(ca.value);
    // The leaf function is given the same name directly, so it has to refuse by itself and not
    // rely on the server's check.
    EXPECT_FALSE(IssueLoopbackLeaf(ca.value->identity, {name}).value) << name;
  }
}

}  // namespace
}  // namespace sheep::server
