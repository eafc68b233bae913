/*
 * Checks the client's start from two sides. Some tests call the settings loaders, the scene
 * loading and the sweep of leftover files in this process. Others run the built client through
 * RunClient, which forks, sends both output streams to a file, waits, and returns the exit code
 * with the text. Both kinds put their damaged files in the fixture's dataFolder, and the client
 * has to be built before the second kind can run.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "app/client_start.h"
#include "app/main_scene.h"
#include "core/client_secrets_settings.h"
#include "core/main_script.h"
#include "core/save_settings.h"
#include "core/save_system.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"
#include "engine/platform/files.h"
#include "engine/scene/world.h"
#include "support/engine_fixture.h"

using namespace sheep;
using namespace sheep::app;
namespace fs = std::filesystem;

namespace {

class ClientStartTest : public testing_support::EngineTest {};

void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

TEST_F(ClientStartTest, SettingsTheParserCannotHoldGiveDefaultsAndNameOnlyTheFile) {
  const fs::path file = SaveSettings::DefaultPath();
  const SaveSettings saveDefaults;
  const ClientSecretsSettings codeDefaults;
  // 1e400 is well-formed JSON but too large for a double, which ends near 1.8e308. Readable values
  // beside it must be dropped as well, so a file is taken whole or not at all.
  for (const char* text : {R"({"n":1e400})", R"({"defaultSavePassphrase":"SECRET-1","n":-1e400})",
                           R"({"generalInfoCodeSecret":"SECRET-2","generalInfoCodeStepSeconds":1e400})", "[1e400]"}) {
    SCOPED_TRACE(text);
    Write(file, text);
    // Made anew for each text, so the count of warnings below starts at zero.
    eng::LogCapture log;
    EXPECT_EQ(SaveSettings::Load().defaultSavePassphrase, saveDefaults.defaultSavePassphrase);
    const ClientSecretsSettings code = ClientSecretsSettings::Load();
    EXPECT_EQ(code.generalInfoCodeSecret, codeDefaults.generalInfoCodeSecret);
    EXPECT_EQ(code.generalInfoCodeStepSeconds, codeDefaults.generalInfoCodeStepSeconds);
    // Both loaders read the same file and each warns once.
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 2);
    EXPECT_TRUE(log.Contains(SaveSettings::kFileName));
    // The log may name the file but must not quote from it, because the file can hold secrets.
    EXPECT_FALSE(log.Contains("1e400"));
    EXPECT_FALSE(log.Contains("SECRET"));
  }
}

TEST_F(ClientStartTest, MainSceneIsBuiltDespiteABrokenSettingsFile) {
  Write(SaveSettings::DefaultPath(), R"({"n":1e400})");
  RegisterMainScene(ClientOptions{});
  EXPECT_EQ(LoadSceneReportingFailure(kMainSceneName), std::nullopt);
  ASSERT_NE(engine->world().FindRoot("MainScript"), nullptr);
  EXPECT_NE(engine->world().FindRoot("MainScript")->Get<MainScript>(), nullptr);
}

TEST_F(ClientStartTest, SceneThatCannotBeBuiltReportsOneLine) {
  int builds = 0;
  // The first build fails after it has already made an object, and the second succeeds. That shows
  // whether a failed load leaves anything behind that spoils the next.
  eng::World::RegisterScene("Broken", [&builds](eng::SceneBuilder& b) {
    b.Object("Half");
    if (++builds == 1) throw std::runtime_error("no panel template\nsecond line");
  });
  // The exception's text has two lines, and the report keeps the first.
  EXPECT_EQ(LoadSceneReportingFailure("Broken"), "no panel template");
  // A reload builds as before and reports nothing stale.
  EXPECT_EQ(LoadSceneReportingFailure("Broken"), std::nullopt);
  EXPECT_EQ(builds, 2);
  EXPECT_NE(engine->world().FindRoot("Half"), nullptr);
  EXPECT_EQ(LoadSceneReportingFailure("Missing"), "no scene named 'Missing'");
}

TEST_F(ClientStartTest, InterruptedWritesOfEarlierRunsAreSweptFromEveryWrittenFolder) {
  // A writer killed between its temporary file and the rename.
  const pid_t child = ::fork();
  // The child ends at once and is then waited for, which yields the id of a process that is known
  // to be gone.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  // Temporary names carry the writer's process id, which is how the sweep can tell an abandoned
  // file from one still being written.
  const std::string dead = ".tmp" + std::to_string(child) + "-1";
  const std::vector<fs::path> folders = {dataFolder, SaveSystem::GetSaveDirectory(),
                                         SaveSystem::GetBackupSaveDirectory(), dataFolder / SaveTextTool::kToolText};
  for (const auto& folder : folders) {
    fs::create_directories(folder);
    Write(folder / ("player.json" + dead), "half");
    Write(folder / "player.json", "whole");
  }
  // A matching name is not enough for removal: the folder must also be one that the game writes
  // to.
  fs::create_directories(dataFolder / "elsewhere");
  Write(dataFolder / "elsewhere" / ("player.json" + dead), "not a folder the game writes to");

  Restart();
  // One leftover was placed in each folder, so the number removed equals the number of folders.
  EXPECT_EQ(SweepInterruptedWrites(), folders.size());
  for (const auto& folder : folders) {
    // The data folder keeps its player.json and four subfolders: the other three swept ones and
    // "elsewhere". Each other folder keeps just its player.json.
    EXPECT_EQ(eng::files::List(folder).size(), folder == dataFolder ? 5u : 1u) << folder;
    EXPECT_EQ(eng::files::ReadAll(folder / "player.json").value(), "whole");
  }
  EXPECT_TRUE(eng::files::Exists(dataFolder / "elsewhere" / ("player.json" + dead)));
}

// ---- the client executable ------------------------------------------------

fs::path ClientExecutable() {
#ifdef SHEEP_CLIENT_EXE
  return SHEEP_CLIENT_EXE;
#else
  // The build's layout: <build>/tests/app_tests and <build>/app/sheep_client.
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "app" / "sheep_client";
#endif
}

struct Exit {
  int code = -1;
  std::string output;  // stdout and stderr
};

// Runs the client to its end; an alarm ends a client that hangs.
Exit RunClient(const std::vector<std::string>& args, const fs::path& outputFile) {
  const fs::path exe = ClientExecutable();
  // Thrown here so that a missing build gives a clear message and not merely exit code 127 from
  // the child.
  if (!fs::exists(exe)) throw std::runtime_error("build sheep_client first: " + exe.string());
  // The array borrows its strings from exe and args, which outlive the call. It is filled before
  // the fork, so the child does no allocation.
  std::vector<char*> argv{const_cast<char*>(exe.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  // execv finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::alarm(60);
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  Exit result;
  // A death by signal is given as 128 plus its number, as shells do. A client ended by the alarm,
  // signal 14, gives 142. The alarm set before execv stays pending in the new program.
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.output = eng::files::ReadAll(outputFile).value_or("");
  return result;
}

// Counts line ends, so a last line without one is not counted.
size_t Lines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST_F(ClientStartTest, ClientWithAnUnusableDataFolderSaysSoOnceAndEndsWithoutTouchingIt) {
  const fs::path out = dataFolder / "out.txt";
  Write(dataFolder / "plain", "kept");
  // A file where the folder should be, and a path that runs through a file. Neither can be created
  // as a folder.
  std::vector<fs::path> unusable = {dataFolder / "plain", dataFolder / "plain" / "data"};
  const fs::path locked = dataFolder / "locked";
  if (::geteuid() != 0) {  // root writes whatever the mode says
    fs::create_directories(locked);
    // An existing device id makes the locked folder look like one used before, which can be read
    // but not written.
    Write(locked / "device_id", "0123456789abcdef0123");
    ::chmod(locked.c_str(), 0500);
    unusable.push_back(locked);
  }
  for (const auto& data : unusable) {
    SCOPED_TRACE(data.string());
    const Exit run = RunClient({"--data-dir", data.string(), "--seconds", "0"}, out);
    EXPECT_EQ(run.code, 1);
    // One line in both streams together: the problem must not be reported a second time from
    // elsewhere.
    EXPECT_EQ(Lines(run.output), 1u) << run.output;
    EXPECT_NE(run.output.find("data folder " + data.string() + " cannot be used"), std::string::npos) << run.output;
  }
  EXPECT_EQ(eng::files::ReadAll(dataFolder / "plain").value(), "kept");
  if (::geteuid() != 0) {
    // The listing must match exactly, so even a stray temporary file fails. The mode is restored
    // afterwards because a folder's entries cannot be deleted without write permission.
    EXPECT_EQ(eng::files::List(locked), std::vector<fs::path>{locked / "device_id"});
    ::chmod(locked.c_str(), 0700);
  }
}

TEST_F(ClientStartTest, ClientWithABrokenSettingsFileBuildsItsSceneAndEndsCleanly) {
  const fs::path data = dataFolder / "client";
  fs::create_directories(data);
  Write(data / SaveSettings::kFileName, R"({"n":1e400})");
  // This process id, 2147483646, is above the highest that Linux hands out, so the file's writer
  // cannot be running.
  Write(data / ("prefs.json.tmp" + std::to_string(0x7ffffffe) + "-3"), "left by a killed run");
  const fs::path log = dataFolder / "client.log";
  const Exit run = RunClient({"--data-dir", data.string(), "--seconds", "0", "--no-key-store", "--log", log.string()},
                             dataFolder / "out.txt");
  EXPECT_EQ(run.code, 0) << run.output;
  const std::string logged = eng::files::ReadAll(log).value_or("");
  EXPECT_NE(logged.find("Settings file client_settings.json is not valid JSON"), std::string::npos) << logged;
  EXPECT_EQ(logged.find("1e400"), std::string::npos) << logged;
  // The bad settings are worth a warning, but they must not turn into a failed scene.
  EXPECT_EQ(logged.find("building scene"), std::string::npos) << logged;
  // Shows that the executable does the sweep itself at its start, not just the function called
  // above.
  EXPECT_FALSE(eng::files::Exists(data / ("prefs.json.tmp" + std::to_string(0x7ffffffe) + "-3")));
}

TEST_F(ClientStartTest, ClientWritesWhatTheGameWouldPlayToAWavFile) {
  const fs::path mix = dataFolder / "mix.wav";
  const Exit run = RunClient({"--data-dir", (dataFolder / "client").string(), "--no-key-store", "--mix-music",
                              mix.string(), "--seconds", "3"},
                             dataFolder / "out.txt");
  ASSERT_EQ(run.code, 0) << run.output;
  auto clip = eng::LoadAudioClip(mix);
  ASSERT_TRUE(clip) << run.output;
  // Exactly the length asked for: 3 s at 44100 samples a second, or 132300.
  EXPECT_EQ(clip->samples(), 3 * 44100);
  // The music starts 0.2 s in and fades in: the last second is not silent.
  float peak = 0;
  for (size_t i = 2 * 44100; i < clip->pcm->size(); ++i) peak = std::max(peak, std::abs((*clip->pcm)[i]));
  EXPECT_GT(peak, 0.05f);
}

}  // namespace
