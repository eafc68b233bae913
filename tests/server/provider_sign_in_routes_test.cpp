#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/base/crypto.h"
#include "protocol/identity.h"
#include "server/identity_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace wire = protocol::identity;
namespace crypto = eng::crypto;

struct Claims {
  std::string provider, subject, nonce;
};

// What a stand-in provider issues; `key` other than the stand-in's forges it.
std::string Mint(const Claims& c, bool code, const std::string& key = wire::kStandInProviderSigningText) {
  json claims = {{wire::kClaimIssuer, c.provider}, {wire::kClaimSubject, c.subject}, {wire::kClaimName, "Pat"}};
  if (!c.nonce.empty()) claims[wire::kClaimNonce] = crypto::HexEncode(crypto::Sha256(c.nonce));
  std::string part = std::string(code ? wire::kStandInProviderCodePrefix : wire::kStandInProviderIdTokenPrefix) +
                     crypto::Base64Encode(claims.dump());
  return part + "." + crypto::HexEncode(crypto::HmacSha256(key, part));
}

class ProviderSignInRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterIdentityRoutes(fixture_.server(), RegisterRoadRoutes(fixture_.server())); }
  httplib::Result SignIn(const std::string& provider, const std::string& idToken, const std::string& code,
                         const std::string& nonce) {
    httplib::Params form{{wire::kFieldProviderId, provider},
                         {wire::kFieldIdpIdToken, idToken},
                         {wire::kFieldIdpAccessToken, code},
                         {wire::kFieldRawNonce, nonce}};
    return fixture_.Client().Post(std::string("/identity") + wire::kSignInWithIdpPath, form);
  }
  LocalServerFixture fixture_;
};

TEST_F(ProviderSignInRoutesTest, AProviderUserGetsASessionAndKeepsItsUid) {
  for (const char* provider : {wire::kProviderGoogle, wire::kProviderApple}) {
    SCOPED_TRACE(provider);
    Claims c{provider, "subject-7", provider == std::string(wire::kProviderApple) ? "raw-nonce-1" : ""};
    std::string uid;
    for (bool first : {true, false}) {
      auto r = SignIn(provider, Mint(c, false), Mint(c, true), c.nonce);
      ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
      json answer = json::parse(r->body);
      EXPECT_EQ(answer[wire::kKeyIsNewUser], first);
      EXPECT_EQ(answer[wire::kKeyProviderId], provider);
      EXPECT_EQ(answer[wire::kKeyDisplayName], "Pat");
      if (first) uid = answer[wire::kKeyLocalId];
      EXPECT_EQ(answer[wire::kKeyLocalId], uid);
      EXPECT_EQ(VerifyIdToken(fixture_->state(), answer[wire::kKeyIdToken].get<std::string>()), uid);
    }
  }
}

TEST_F(ProviderSignInRoutesTest, OnlyCredentialsTheStandInIssuedForThisSignInAreTaken) {
  const Claims apple{wire::kProviderApple, "s1", "raw-nonce-1"};
  const Claims google{wire::kProviderGoogle, "s1", ""};
  struct Case {
    const char* what;
    std::string provider, idToken, code, nonce, expectedCode;
  } cases[] = {
      {"forged identity token", wire::kProviderGoogle, Mint(google, false, "other key"), Mint(google, true), "",
       wire::kCodeInvalidIdpResponse},
      {"free text", wire::kProviderGoogle, "my-token", Mint(google, true), "", wire::kCodeInvalidIdpResponse},
      {"code where the token belongs", wire::kProviderGoogle, Mint(google, true), Mint(google, true), "",
       wire::kCodeInvalidIdpResponse},
      {"code of another user", wire::kProviderGoogle, Mint(google, false), Mint({google.provider, "s2", ""}, true),
       "", wire::kCodeInvalidIdpResponse},
      {"Google token sent as Apple", wire::kProviderApple, Mint(google, false), Mint(google, true), "raw-nonce-1",
       wire::kCodeInvalidIdpResponse},
      {"unknown provider", "example.com", Mint(google, false), Mint(google, true), "", wire::kCodeInvalidIdpResponse},
      {"Apple without nonce", wire::kProviderApple, Mint(apple, false), Mint(apple, true), "",
       wire::kCodeInvalidNonce},
      {"Apple with another nonce", wire::kProviderApple, Mint(apple, false), Mint(apple, true), "raw-nonce-2",
       wire::kCodeInvalidNonce},
  };
  for (const auto& c : cases) {
    auto r = SignIn(c.provider, c.idToken, c.code, c.nonce);
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, 401) << c.what;
    json answer = json::parse(r->body, nullptr, false);
    EXPECT_EQ(answer["errors"]["code"], c.expectedCode) << c.what;
  }
}

}  // namespace
}  // namespace sheep::server
