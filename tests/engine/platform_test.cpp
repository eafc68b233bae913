/*
 * Runs the preference store and the file helpers against real files in the fixture's data folder,
 * restarting the engine to see what reached the disk. Failing writes are provoked through folder
 * and file clashes or permissions, then checked for leftovers in both the folder listing and the
 * open descriptors. The cleanup test forges temporary file names from the ids of a dead and a
 * living process, because the id in the name decides whether a file counts as abandoned. It relies
 * on Unix process calls and on /proc.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "engine/platform/files.h"
#include "engine/platform/prefs.h"
#include "support/engine_fixture.h"

using namespace eng;
using testing_support::EngineTest;

namespace {

class PlatformTest : public EngineTest {};

// A process id that was alive a moment ago and is gone now.
pid_t DeadPid() {
  // The child leaves through _exit, which skips exit handlers and does not flush buffers copied
  // from the parent. The parent then waits for it: an unreaped child would still hold its id and
  // look alive.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// The name a write of `target` by process `pid` gives its temporary file.
std::string TemporaryName(const std::string& target, pid_t pid, int seq) {
  // For example, "prefs.json" with process 41 and sequence 3 gives "prefs.json.tmp41-3".
  return target + ".tmp" + std::to_string(pid) + "-" + std::to_string(seq);
}

void Touch(const std::filesystem::path& file) { std::ofstream(file) << "x"; }

long OpenDescriptors() {
  // The iterator's own descriptor is counted too. It adds the same to each call, so two counts can
  // be compared, but a single one is not exact.
  auto fds = std::filesystem::directory_iterator("/proc/self/fd");
  return std::distance(begin(fds), end(fds));
}

TEST_F(PlatformTest, PreferencesSurviveARestartOnlyWhenSaved) {
  Prefs::SetInt("slot", 3);
  Prefs::SetString("flag", "yes");
  Prefs::SetFloat("volume", 0.25f);
  Prefs::Save();
  // Set after the save and never saved, so the restart has to lose it.
  Prefs::SetInt("unsaved", 1);
  Restart();
  EXPECT_EQ(Prefs::GetInt("slot"), 3);
  EXPECT_EQ(Prefs::GetString("flag"), "yes");
  EXPECT_FLOAT_EQ(Prefs::GetFloat("volume"), 0.25f);
  EXPECT_FALSE(Prefs::Has("unsaved"));
  EXPECT_EQ(Prefs::GetInt("flag", -1), -1);  // wrong kind reads as the fallback
  Prefs::Delete("slot");
  EXPECT_FALSE(Prefs::Has("slot"));
}

TEST_F(PlatformTest, UnreadablePreferencesStartEmpty) {
  // Bytes that do not parse must neither stop the restart nor block a later save.
  files::WriteAtomic(dataFolder / "prefs.json", "{not json");
  Restart();
  EXPECT_FALSE(Prefs::Has("slot"));
  Prefs::SetInt("slot", 1);
  Prefs::Save();
  Restart();
  EXPECT_EQ(Prefs::GetInt("slot"), 1);
}

TEST_F(PlatformTest, AtomicWriteReplacesWholeAndLeavesNoTemporaryFiles) {
  auto path = dataFolder / "sub" / "file.txt";
  files::WriteAtomic(path, "first");
  // The explicit length of 7 keeps the zero byte and what follows it, so text cut at the zero
  // would fail the comparison.
  files::WriteAtomic(path, std::string("sec\0ond", 7));
  EXPECT_EQ(files::ReadAll(path).value(), std::string("sec\0ond", 7));
  EXPECT_EQ(files::List(dataFolder / "sub").size(), 1u);
  EXPECT_FALSE(files::ReadAll(dataFolder / "missing").has_value());
  // Folders cannot be created under /proc, even by root, so this write fails for whoever runs the
  // test.
  EXPECT_THROW(files::WriteAtomic("/proc/definitely/not/here", "x"), std::runtime_error);
}

TEST_F(PlatformTest, FailedWritesLeaveNoDescriptorAndNoTemporaryFile) {
  const size_t before = OpenDescriptors();
  // The rename fails: the target is a folder.
  std::filesystem::create_directories(dataFolder / "taken" / "inside");
  // Repeated so that a descriptor left open by each failure would raise the count by five.
  for (int i = 0; i < 5; ++i) EXPECT_THROW(files::WriteAtomic(dataFolder / "taken", "x"), std::runtime_error);
  // The open fails: the parent is a file.
  Touch(dataFolder / "plain");
  EXPECT_THROW(files::WriteAtomic(dataFolder / "plain" / "child", "x"), std::runtime_error);
  EXPECT_EQ(OpenDescriptors(), before);
  // The comparison covers order as well: List returns folders along with files, sorted by name
  // here.
  EXPECT_EQ(files::List(dataFolder), (std::vector<std::filesystem::path>{dataFolder / "plain", dataFolder / "taken"}));
  EXPECT_EQ(files::List(dataFolder / "taken").size(), 1u);
}

TEST_F(PlatformTest, StaleTemporariesOfDeadWritersAreRemovedAndNothingElse) {
  const pid_t dead = DeadPid();
  const pid_t alive = ::getpid();
  files::WriteAtomic(dataFolder / "prefs.json", "{}");
  // The targets differ, one of them a dot file, so the cleanup has to go by the ending and not by
  // known file names.
  const std::vector<std::string> stale = {TemporaryName("prefs.json", dead, 1), TemporaryName("device_id", dead, 7),
                                          TemporaryName(".write-check", dead, 2)};
  // Near misses of the pattern: no process id, no sequence, nothing before ".tmp", an id of zero,
  // leading zeros, trailing text, and an id too large for 32 bits. Each must survive.
  const std::vector<std::string> kept = {
      TemporaryName("prefs.json", alive, 3),  // a write still running
      "notes.txt", "a.tmp", "a.tmp12", "a.tmp12-", "a.tmp-3", ".tmp" + std::to_string(dead) + "-1",
      "a.tmp0-1", "a.tmp0" + std::to_string(dead) + "-1", TemporaryName("a", dead, 1) + "x",
      "a.tmp" + std::to_string(dead) + "-01", "a.tmp99999999999-1"};
  for (const auto& name : stale) Touch(dataFolder / name);
  for (const auto& name : kept) Touch(dataFolder / name);
  // Only plain files: a folder or a link of that naming is not a write's.
  const std::string folder = TemporaryName("saves", dead, 4), link = TemporaryName("link", dead, 5);
  std::filesystem::create_directories(dataFolder / folder);
  std::filesystem::create_symlink(dataFolder / "notes.txt", dataFolder / link);

  Restart();
  // The full count after the restart also shows that restarting does not clean this folder by
  // itself.
  EXPECT_EQ(files::RemoveStaleTemporaries(dataFolder), stale.size());
  for (const auto& name : stale) EXPECT_FALSE(files::Exists(dataFolder / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(files::Exists(dataFolder / name)) << name;
  EXPECT_EQ(files::ReadAll(dataFolder / "prefs.json").value(), "{}");
  EXPECT_TRUE(std::filesystem::is_directory(dataFolder / folder));
  EXPECT_TRUE(std::filesystem::is_symlink(dataFolder / link));
  EXPECT_EQ(files::RemoveStaleTemporaries(dataFolder), 0u);
  EXPECT_EQ(files::RemoveStaleTemporaries(dataFolder / "missing"), 0u);
}

TEST_F(PlatformTest, WritableFolderIsMadeOrItsErrorComesBack) {
  const auto nested = dataFolder / "a" / "b";
  // The result is an error code, so false means success.
  EXPECT_FALSE(files::PrepareWritableFolder(nested));
  EXPECT_TRUE(std::filesystem::is_directory(nested));
  EXPECT_TRUE(files::List(nested).empty());  // the probe is gone

  Touch(dataFolder / "plain");
  for (const auto& bad : {dataFolder / "plain", dataFolder / "plain" / "child"})
    EXPECT_EQ(files::PrepareWritableFolder(bad), std::errc::not_a_directory) << bad;
  // The failed probes must not have replaced or emptied the file that stood in the way.
  EXPECT_EQ(files::ReadAll(dataFolder / "plain").value(), "x");

  if (::geteuid() == 0) return;  // root writes whatever the mode says
  const auto locked = dataFolder / "locked";
  std::filesystem::create_directories(locked);
  Touch(locked / "kept");
  ::chmod(locked.c_str(), 0500);
  EXPECT_EQ(files::PrepareWritableFolder(locked), std::errc::permission_denied);
  EXPECT_EQ(files::PrepareWritableFolder(locked / "new"), std::errc::permission_denied);
  // Mode 0500 takes away writing but keeps reading, so the folder can still be listed to show that
  // no probe file stayed. Afterwards the mode goes back to 0700, which lets the contents be
  // deleted again.
  EXPECT_EQ(files::List(locked), std::vector<std::filesystem::path>{locked / "kept"});
  ::chmod(locked.c_str(), 0700);
}

}  // namespace
