#pragma once
// Every route of the local server with guest u1 signed in, and the app call
// in its name, for route tests that act as that one player.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <utility>

#include "server/all_routes.h"
#include "support/local_server_fixture.h"

class SignedInRoutesTest : public ::testing::Test {
 protected:
  using Answer = RouteAnswer;
  static constexpr const char* kGuestAppId = "com.sheep.test";

  void SetUp() override {
    sheep::server::RegisterAllRoutes(fixture_.server());
    token_ = fixture_.AddSignedInGuest("refresh-u1", "u1");
    ASSERT_FALSE(token_.empty());
  }
  // Posts `form` to the first app server's `path` as u1.
  Answer Post(const char* path, httplib::Params form) {
    return fixture_.PostAppAsGuest(path, std::move(form), token_, kGuestAppId);
  }

  LocalServerFixture fixture_;
  std::string token_;
};
