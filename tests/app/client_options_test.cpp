/*
 * Checks the client's two text parsers: ParseClientOptions for the command line and ParseRunScript
 * for timed input scripts. In these tests bad input is reported without exceptions: options come
 * back with an error text, while a script comes back empty and puts its reason in the caller's
 * string. Some messages are compared word for word, so rewording one means changing it here too.
 */
#include <gtest/gtest.h>

#include "app/client_options.h"
#include "app/run_script.h"

using namespace sheep::app;

namespace {

TEST(ClientOptionsTest, ServerAddressesAndErrors) {
  // One address is spread over the website, app and identity servers. Its closing slash must not
  // be doubled, so the result is "9/web1" and not "9//web1".
  auto o = ParseClientOptions({"--server", "http://127.0.0.1:9/", "--seconds", "2.5", "--no-key-store"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.websiteServers, (std::vector<std::string>{"http://127.0.0.1:9/web1", "http://127.0.0.1:9/web2"}));
  EXPECT_EQ(o.appServers, (std::vector<std::string>{"http://127.0.0.1:9/app1", "http://127.0.0.1:9/app2"}));
  EXPECT_EQ(o.identityServer, "http://127.0.0.1:9/identity");
  EXPECT_DOUBLE_EQ(o.seconds.value(), 2.5);
  EXPECT_TRUE(o.noKeyStore);

  auto apart = ParseClientOptions({"--website-servers", "https://a,https://b", "--app-servers", "https://c"});
  EXPECT_EQ(apart.websiteServers, (std::vector<std::string>{"https://a", "https://b"}));
  EXPECT_EQ(apart.appServers, (std::vector<std::string>{"https://c", "https://c"}));  // one serves as both
  EXPECT_EQ(ParseClientOptions({"--ca-file", "local-ca/ca.pem"}).caFile, "local-ca/ca.pem");

  // The --at and --mix-music cases are well formed by themselves and are refused because the
  // option they depend on is absent.
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } bad[] = {{{"--seconds", "-1"}, "--seconds needs a number of seconds"},
             {{"--seconds"}, "--seconds needs a value"},
             {{"--at", "3"}, "--at goes with --screenshot"},
             {{"--mix-music", "out.wav"}, "--mix-music goes with --seconds"},
             {{"--frobnicate"}, "unknown option --frobnicate"}};
  for (auto& c : bad) EXPECT_EQ(ParseClientOptions(c.args).error, c.error);
}

TEST(RunScriptTest, ReadsTimedTapsAndRejectsBadLines) {
  std::string error;
  // Four lines give two steps: the comment and the blank line are skipped, and leading spaces and
  // a closing comment are dropped.
  auto steps = ParseRunScript("# sign in\n\n1.5 tap Canvas/SignIn/Guest\n  3 tap Canvas/Ok # then\n", error);
  ASSERT_TRUE(steps) << error;
  ASSERT_EQ(steps->size(), 2u);
  EXPECT_DOUBLE_EQ((*steps)[0].at, 1.5);
  EXPECT_EQ((*steps)[1].path, "Canvas/Ok");
  EXPECT_FALSE(ParseRunScript("soon tap X\n", error));
  // Script lines are counted from 1.
  EXPECT_EQ(error, "script line 1: expected a time");
  EXPECT_FALSE(ParseRunScript("1 press X\n", error));
  EXPECT_FALSE(ParseRunScript("1 tap\n", error));
}

TEST(RunScriptTest, ReadsEachActionsArgumentsAndRejectsMalformedOnes) {
  std::string error;
  auto steps = ParseRunScript(
      "+0.5 tap-text  Skip tutorial \n2 drag 10 20 30 40\n+1 pinch 540 960 500 200 12\n+0 wait A/B[2]\n"
      "+0 shot run/a.png\n",
      error);
  ASSERT_TRUE(steps) << error;
  ASSERT_EQ(steps->size(), 5u);
  using A = ScriptStep::Action;
  EXPECT_TRUE((*steps)[0].relative);
  EXPECT_EQ((*steps)[0].action, A::TapText);
  // Spaces around the text are trimmed and those inside it kept, since a button's label may have
  // several words.
  EXPECT_EQ((*steps)[0].text, "Skip tutorial");
  EXPECT_FALSE((*steps)[1].relative);
  EXPECT_EQ((*steps)[1].from, (eng::Vec2{10, 20}));
  EXPECT_EQ((*steps)[1].to, (eng::Vec2{30, 40}));
  EXPECT_EQ((*steps)[1].frames, 8) << "the default";
  EXPECT_EQ((*steps)[2].action, A::Pinch);
  EXPECT_EQ((*steps)[2].frames, 12);
  EXPECT_EQ((*steps)[3].path, "A/B[2]");
  EXPECT_EQ((*steps)[4].action, A::Shot);
  // Covers missing and surplus values, a frame count of 0 or one that is no number, and a plus
  // sign without a time.
  for (const char* bad : {"1 tap-text", "1 drag 1 2 3", "1 drag 1 2 3 4 0", "1 drag 1 2 3 4 x", "1 pinch 1 2 3 4 5 6",
                          "1 wait", "1 shot a.png b.png", "1 tap A B", "+ tap A"})
    EXPECT_FALSE(ParseRunScript(bad, error)) << bad;
  EXPECT_TRUE(ParseClientOptions({"--script", "s", "--until-script-done"}).untilScriptDone);
  EXPECT_EQ(ParseClientOptions({"--until-script-done"}).error, "--until-script-done goes with --script");
}

}  // namespace
