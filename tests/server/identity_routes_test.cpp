#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <thread>

#include "core/modular_api_call_result.h"
#include "core/user_base_functions_script.h"
#include "engine/async/main_thread.h"
#include "engine/async/promise.h"
#include "engine/native/http_identity_service.h"
#include "engine/native/identity_service.h"
#include "engine/net/curl_transport.h"
#include "engine/net/scripted_transport.h"
#include "engine/async/scheduler.h"
#include "server/account_routes.h"
#include "server/all_routes.h"
#include "server/identity_routes.h"
#include "support/engine_fixture.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace wire = eng::identity_wire;

httplib::Client ClientFor(LocalServerFixture& fixture) {
  httplib::Client client("127.0.0.1", fixture.port());
  client.set_connection_timeout(5);
  client.set_read_timeout(5);
  return client;
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class IdentityRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterIdentityRoutes(fixture_.server(), nullptr, IdentityOptions{.now = [this] { return now_; }});
  }
  State& state() { return fixture_->state(); }
  httplib::Result Post(const std::string& path, httplib::Params form) {
    return ClientFor(fixture_).Post("/identity" + path, form);
  }
  json SignIn(const std::string& uid) {
    auto r = Post(wire::kSignInWithCustomTokenPath, {{wire::kFieldCustomToken, MintCustomToken(state(), uid, 3600, now_)}});
    EXPECT_TRUE(r && r->status == 200);
    return r ? json::parse(r->body) : json();
  }

  int64_t now_ = 1'800'000'000;
  LocalServerFixture fixture_;
};

TEST_F(IdentityRoutesTest, ACustomTokenGivesASessionWhoseTokensVerifyRefreshAndEndAtSignOut) {
  json session = SignIn("user-7");
  EXPECT_EQ(session[wire::kKeyLocalId], "user-7");
  EXPECT_EQ(session[wire::kKeyExpiresIn], 3600);
  std::string idToken = session[wire::kKeyIdToken];
  std::string refreshToken = session[wire::kKeyRefreshToken];
  EXPECT_EQ(VerifyIdToken(state(), idToken, now_), "user-7");
  // It expires with its lifetime.
  EXPECT_EQ(VerifyIdToken(state(), idToken, now_ + 3599), "user-7");
  EXPECT_FALSE(VerifyIdToken(state(), idToken, now_ + 3600));

  now_ += 3000;
  auto refreshed = Post(wire::kTokenPath, {{wire::kFieldGrantType, wire::kGrantRefreshToken},
                                           {wire::kFieldRefreshToken, refreshToken}});
  ASSERT_TRUE(refreshed);
  ASSERT_EQ(refreshed->status, 200);
  std::string second = json::parse(refreshed->body)[wire::kKeyIdToken];
  EXPECT_NE(second, idToken);
  EXPECT_EQ(VerifyIdToken(state(), second, now_ + 3599), "user-7");  // a new lifetime from the refresh

  auto out = Post(wire::kSignOutPath, {{wire::kFieldRefreshToken, refreshToken}});
  ASSERT_TRUE(out);
  EXPECT_EQ(out->status, 200);
  auto after = Post(wire::kTokenPath, {{wire::kFieldGrantType, wire::kGrantRefreshToken},
                                       {wire::kFieldRefreshToken, refreshToken}});
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 401);
  EXPECT_EQ(json::parse(after->body)["errors"]["code"], kCodeInvalidIdentityRefreshToken);

  // Only digests of refresh tokens are kept.
  EXPECT_EQ(state().Snapshot().dump().find(refreshToken), std::string::npos);
}

TEST_F(IdentityRoutesTest, ForgedExpiredOrMisusedTokensAreRefused) {
  std::string idToken = SignIn("user-1")[wire::kKeyIdToken];
  std::string custom = MintCustomToken(state(), "user-1", 60, now_);
  std::string tampered = idToken;
  tampered[tampered.find('.') + 3] ^= 1;  // a changed claim under the old signature

  State other;  // another state file: another key
  std::string foreign = MintCustomToken(other, "user-1", 3600, now_);

  struct Case {
    const char* what;
    std::string customToken;
  } refusedSignIns[] = {
      {"an identity token is no custom token", idToken},
      {"signed with another state's key", foreign},
      {"a changed claim", tampered},
      {"garbage", "a.b.c"},
      {"empty", ""},
      {"the stand-in's token", eng::ScriptedIdentityService::MintCustomToken("user-1")},
  };
  for (const auto& c : refusedSignIns) {
    auto r = Post(wire::kSignInWithCustomTokenPath, {{wire::kFieldCustomToken, c.customToken}});
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, 401) << c.what;
    EXPECT_EQ(json::parse(r->body)["errors"]["code"], kCodeInvalidCustomToken) << c.what;
  }
  now_ += 61;
  auto late = Post(wire::kSignInWithCustomTokenPath, {{wire::kFieldCustomToken, custom}});
  ASSERT_TRUE(late);
  EXPECT_EQ(late->status, 401) << "an expired custom token";

  EXPECT_FALSE(VerifyIdToken(state(), custom, now_ - 61)) << "a custom token is no identity token";
  EXPECT_FALSE(VerifyIdToken(state(), tampered, now_));
  EXPECT_FALSE(VerifyIdToken(other, idToken, now_));

  auto grant = Post(wire::kTokenPath, {{wire::kFieldGrantType, "password"}, {wire::kFieldRefreshToken, "x"}});
  ASSERT_TRUE(grant);
  EXPECT_EQ(grant->status, 400);
}

TEST(IdentitySigningKey, IsRandomPerStateFileKeptInItAndNeverLoggedOrAnswered) {
  auto folder = testing_support::MakeTempFolder("identity-key");
  auto file = folder / "state.json";
  std::string idToken;
  std::vector<std::string> lines;
  {
    auto state = std::make_shared<State>(file);
    LocalServerFixture fixture(state);
    RegisterAllRoutes(fixture.server());
    auto r = ClientFor(fixture).Post(std::string("/identity") + wire::kSignInWithCustomTokenPath,
                                     httplib::Params{{wire::kFieldCustomToken, MintCustomToken(*state, "u1")}});
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    idToken = json::parse(r->body)[wire::kKeyIdToken];
    EXPECT_EQ(r->body.find(state->Snapshot()["identity"]["signing_key"].get<std::string>()), std::string::npos);
    lines = fixture.LogLines();
  }
  std::string key = json::parse(ReadFile(file))["identity"]["signing_key"];
  EXPECT_EQ(key.size(), 64u);
  for (const auto& line : lines) EXPECT_EQ(line.find(key), std::string::npos) << line;

  State reloaded(file);
  EXPECT_EQ(VerifyIdToken(reloaded, idToken), "u1") << "the key survives a restart of the server";
  LocalServer second(std::make_shared<State>(folder / "other.json"));
  RegisterIdentityRoutes(second);
  EXPECT_NE(second.state().Snapshot()["identity"]["signing_key"], key);
  EXPECT_FALSE(VerifyIdToken(second.state(), idToken));
  std::filesystem::remove_all(folder);
}

TEST(VerifiedRouteTest, TakesTheUserFromAVerifiedTokenAndRefusesAnyOther) {
  LocalServerFixture fixture;
  RegisterAllRoutes(fixture.server());
  State& state = fixture->state();
  fixture->AddAppRoute("/whoami", VerifiedRoute(state, [](const Request&, const RoadCaller& caller) {
                         return JsonReply({{"user", caller.user_id}, {"guest", caller.guest}});
                       }));
  auto client = ClientFor(fixture);
  auto session = client.Post(std::string("/identity") + wire::kSignInWithCustomTokenPath,
                             httplib::Params{{wire::kFieldCustomToken, MintCustomToken(state, "u1")}});
  ASSERT_TRUE(session && session->status == 200);
  std::string idToken = json::parse(session->body)[wire::kKeyIdToken];
  std::string custom = MintCustomToken(state, "u1");

  struct Case {
    const char* what;
    httplib::Params form;
    int status;
    const char* user;
  } cases[] = {
      {"verified token", {{road::kFieldIdentityToken, idToken}}, 200, "u1"},
      {"verified token, own user id", {{road::kFieldIdentityToken, idToken}, {road::kFieldUserId, "u1"}}, 200, "u1"},
      {"another user id", {{road::kFieldIdentityToken, idToken}, {road::kFieldUserId, "u2"}}, 403, nullptr},
      {"no token", {{road::kFieldUserId, "u1"}}, 401, nullptr},
      {"a custom token in the identity field", {{road::kFieldIdentityToken, custom}}, 401, nullptr},
      {"the stand-in's built-in key",
       {{road::kFieldIdentityToken, eng::ScriptedIdentityService::MintIdToken("u1", 1)}}, 401, nullptr},
  };
  for (const auto& c : cases) {
    auto r = client.Post("/app1/whoami", c.form);
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, c.status) << c.what;
    if (c.user) {
      EXPECT_EQ(json::parse(r->body)["user"], c.user) << c.what;
    }
  }
}

TEST(GuestSignInRouteTest, CreatesAGuestWhoseRefreshTokenTheRenewalAccepts) {
  auto folder = testing_support::MakeTempFolder("guest-route");
  auto state = std::make_shared<State>(folder / "state.json");
  LocalServerFixture fixture(state);
  RegisterAllRoutes(fixture.server());
  auto client = ClientFor(fixture);
  std::string path = std::string("/web2") + UserBaseFunctionsScript::kGuestSignInPath;
  httplib::Params form{{road::kFieldAppId, "com.test"}, {road::kFieldAppVisibility, "public"},
                       {road::kFieldAppVersion, "1.0.0"}};

  auto first = client.Post(path, form);
  auto second = client.Post(path, form);
  ASSERT_TRUE(first && second);
  ASSERT_EQ(first->status, 200);
  json a = json::parse(first->body), b = json::parse(second->body);
  EXPECT_EQ(a[road::kSuccessPath], road::kSuccessMarker);
  std::string refreshToken = a[road::kFieldGuestRefreshToken];
  EXPECT_NE(refreshToken, b[road::kFieldGuestRefreshToken].get<std::string>());
  EXPECT_EQ(UserCount(*state), 2u);

  auto renewed = client.Post(std::string("/web1") + road::kGuestRenewalPath,
                             httplib::Params{{road::kFieldGuestRefreshToken, refreshToken}});
  ASSERT_TRUE(renewed);
  ASSERT_EQ(renewed->status, 200);
  Request withToken;
  withToken.form = {{road::kFieldGuestToken, json::parse(renewed->body)[road::kFieldGuestToken]}};
  auto caller = VerifyRequestCaller(*state, withToken);
  ASSERT_TRUE(caller);
  EXPECT_TRUE(caller->guest);
  EXPECT_TRUE(IsGuestUser(*state, caller->user_id));

  auto missing = client.Post(path, httplib::Params{});
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 400);
  EXPECT_EQ(UserCount(*state), 2u);
  EXPECT_EQ(ReadFile(folder / "state.json").find(refreshToken), std::string::npos);
  std::filesystem::remove_all(folder);
}

// ---- the HTTP identity client against the server ----------------------------

template <class T>
eng::Task<> Into(eng::Promise<T> promise, std::shared_ptr<std::optional<T>> out) {
  T value = co_await promise;
  *out = std::move(value);
}

class HttpIdentityServiceTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    Restart(eng::EngineConfig{std::make_shared<eng::SystemClock>()});
    RegisterAllRoutes(server_.server());
    auto transport = std::make_shared<eng::CurlTransport>(eng::CurlTransport::Options{10, 10});
    service_ = std::make_unique<eng::HttpIdentityService>(eng::HttpIdentityService::Options{
        .baseUrl = server_->IdentityBase(), .transport = transport, .now = [this] { return clientNow_; }});
    service_->stateChanged.Add([this] {
      ++stateChanges_;
      changedOnMain_ = changedOnMain_ && eng::MainThread::IsMain();
    });
  }
  template <class T>
  T Await(eng::Promise<T> promise) {
    auto out = std::make_shared<std::optional<T>>();
    eng::Spawn(Into(promise, out));
    EXPECT_TRUE(engine->RunUntil([&] { return out->has_value(); }, 20));
    return out->value_or(T{});
  }

  LocalServerFixture server_;
  std::unique_ptr<eng::HttpIdentityService> service_;
  double clientNow_ = 100;
  int stateChanges_ = 0;
  bool changedOnMain_ = true;
};

TEST_F(HttpIdentityServiceTest, SignsInRefreshesWhenDueOrForcedAndSignsOut) {
  EXPECT_EQ(Await(service_->CheckAndFixDependencies()), eng::IdentityDependencyStatus::Available);
  auto signIn = Await(service_->SignInWithCustomToken(MintCustomToken(server_->state(), "u5")));
  ASSERT_EQ(signIn.outcome, eng::IdentityOutcome::Completed) << signIn.error;
  ASSERT_TRUE(service_->CurrentUser());
  EXPECT_EQ(service_->CurrentUser()->uid, "u5");
  EXPECT_EQ(signIn.user, service_->CurrentUser());
  engine->Step(2);
  EXPECT_EQ(stateChanges_, 1);
  EXPECT_TRUE(changedOnMain_);

  auto first = Await(service_->GetIdToken(false));
  ASSERT_EQ(first.outcome, eng::IdentityOutcome::Completed);
  EXPECT_EQ(VerifyIdToken(server_->state(), first.token), "u5");
  EXPECT_EQ(Await(service_->GetIdToken(false)).token, first.token) << "a fresh token is kept";
  auto forced = Await(service_->GetIdToken(true));
  EXPECT_NE(forced.token, first.token);
  clientNow_ += 3600 - 299;  // inside the refresh margin
  auto due = Await(service_->GetIdToken(false));
  EXPECT_NE(due.token, forced.token);
  EXPECT_EQ(VerifyIdToken(server_->state(), due.token), "u5");

  service_->SignOut();
  EXPECT_FALSE(service_->CurrentUser());
  engine->Step(2);
  EXPECT_EQ(stateChanges_, 2);
  EXPECT_EQ(Await(service_->GetIdToken(false)).outcome, eng::IdentityOutcome::Faulted);
  // The server revokes the session's refresh token.
  ASSERT_TRUE(engine->RunUntil(
      [&] { return !server_->state().Snapshot()["identity"]["refresh_tokens"].size(); }, 10));
}

TEST_F(HttpIdentityServiceTest, RefusedOrUnreachableSignInsLeaveNoSession) {
  auto refused = Await(service_->SignInWithCustomToken("not-a-token"));
  EXPECT_EQ(refused.outcome, eng::IdentityOutcome::Faulted);
  EXPECT_NE(refused.error.find(kCodeInvalidCustomToken), std::string::npos);
  EXPECT_EQ(refused.error.find("not-a-token"), std::string::npos);

  std::string custom = MintCustomToken(server_->state(), "u6");
  server_->Stop();
  auto unreachable = Await(service_->SignInWithCustomToken(custom));
  EXPECT_EQ(unreachable.outcome, eng::IdentityOutcome::Faulted);
  EXPECT_FALSE(service_->CurrentUser());
  EXPECT_EQ(stateChanges_, 0);
}

TEST_F(HttpIdentityServiceTest, AnAnswerThatArrivesAfterTheSignOutRevivesNoSession) {
  auto net = std::make_shared<eng::ScriptedTransport>([this] { return clientNow_; });
  engine->SetTransport(net);
  eng::HttpIdentityService service({.baseUrl = "https://id.test", .transport = net, .now = [this] { return clientNow_; }});
  json session = {{wire::kKeyIdToken, "id-1"}, {wire::kKeyRefreshToken, "r-1"}, {wire::kKeyExpiresIn, 3600},
                  {wire::kKeyLocalId, "u1"}};
  net->On("POST", std::string("*") + wire::kSignInWithCustomTokenPath).Reply(200, session.dump());
  session[wire::kKeyIdToken] = "id-2";
  net->On("POST", std::string("*") + wire::kTokenPath).Reply(200, session.dump());
  net->On("POST", "*").Reply(200, "{}");
  ASSERT_EQ(Await(service.SignInWithCustomToken("c")).outcome, eng::IdentityOutcome::Completed);

  auto late = service.GetIdToken(true);
  service.SignOut();
  auto result = Await(late);
  EXPECT_EQ(result.outcome, eng::IdentityOutcome::Faulted);
  EXPECT_TRUE(result.token.empty());
  EXPECT_FALSE(service.CurrentUser());
  EXPECT_EQ(Await(service.GetIdToken(false)).outcome, eng::IdentityOutcome::Faulted);
  // The revocation names the session's refresh token.
  auto sent = net->sent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_TRUE(sent[2].url.ends_with(wire::kSignOutPath));
  EXPECT_EQ(sent[2].form, (eng::NameValues{{wire::kFieldRefreshToken, "r-1"}}));
}

}  // namespace
}  // namespace sheep::server
