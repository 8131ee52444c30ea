/*
 * Checks the settings store against real files in a temporary folder: what is read at launch, what
 * a save leaves on the disk, and what happens to damaged, linked or unreadable files. A launch is
 * played by constructing a Settings on a folder, and the next one by constructing another there,
 * so a value seen by the second must have come from the disk. Failing disks are imitated by a file
 * size limit, and sudden death by killing a traced child process at successive system calls. Most
 * tests then compare the exact names and bytes left in the folder.
 */
#include "platform/settings/settings.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include <sys/resource.h>
#include <unistd.h>

#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::Settings;

// A file that cannot be opened reads as an empty string, so a comparison with non-empty text also
// proves that the file is there.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// directory_iterator gives entries in no set order, so they are sorted to compare with a fixed
// list. Folders and links are listed as well.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class SettingsTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir_;
  // Must stay declared below dir_: members are initialised in that order, and this one reads the
  // path of the other.
  const fs::path root_ = dir_.path();
};

TEST_F(SettingsTest, FirstLaunchReadsTheFallbackWithoutAWarning) {
  const Settings settings(root_ / "not-yet" / "brushclash");
  EXPECT_EQ(settings.GetInt("level", 1), 1);
  EXPECT_EQ(settings.Warning(), "");
}

TEST_F(SettingsTest, AStoredValueIsReadBackByTheNextLaunch) {
  const int values[] = {1, 4, 0, -3, std::numeric_limits<int>::max(),
                        std::numeric_limits<int>::min()};
  for (const int value : values) {
    SCOPED_TRACE(value);
    // The data folder does not exist before the first save.
    const fs::path dir = root_ / std::to_string(value) / "brushclash";
    // The temporary is gone at the end of this statement, so the Settings below can learn the
    // value only from the file.
    Settings(dir).SetInt("level", value);
    const Settings next(dir);
    EXPECT_EQ(next.GetInt("level", 1), value);
    EXPECT_EQ(next.Warning(), "");
  }
}

TEST_F(SettingsTest, SavingOneKeyKeepsTheOthers) {
  Settings settings(root_);
  settings.SetInt("level", 4);
  settings.SetInt("volume", 7);
  settings.SetInt("level", 5);
  EXPECT_EQ(settings.GetInt("level", 1), 5);

  const Settings next(root_);
  EXPECT_EQ(next.GetInt("level", 1), 5);
  EXPECT_EQ(next.GetInt("volume", 0), 7);
  // Compared as parsed JSON, so neither the spacing nor the order of the keys in the file matters.
  EXPECT_EQ(nlohmann::json::parse(ReadText(root_ / "settings.json")),
            (nlohmann::json{{"level", 5}, {"volume", 7}}));
}

TEST_F(SettingsTest, SavingLeavesNoTemporaryFilesBehind) {
  Settings settings(root_);
  for (int level = 1; level <= 5; ++level) settings.SetInt("level", level);
  EXPECT_EQ(Names(root_), std::vector<std::string>{"settings.json"});
}

TEST_F(SettingsTest, SavingReplacesALongerFileWhole) {
  // The keys come last, so any tail of the old file left after the new text breaks the JSON.
  WriteText(root_ / "settings.json", std::string(4000, ' ') + R"({"level": 4, "volume": 7})");
  Settings settings(root_);
  ASSERT_EQ(settings.GetInt("level", 1), 4);
  settings.SetInt("level", 5);

  // The old file held 4000 spaces before its keys, so a size below 100 shows that the new text did
  // not go over the start of it in place.
  EXPECT_LT(fs::file_size(root_ / "settings.json"), 100u);
  const Settings next(root_);
  EXPECT_EQ(next.Warning(), "");
  EXPECT_EQ(next.GetInt("level", 1), 5);
  EXPECT_EQ(next.GetInt("volume", 0), 7);
}

TEST_F(SettingsTest, AFolderThatCannotBeCreatedFailsTheSaveNamingThePath) {
  // A regular file where the data folder's parent should be: root cannot get past that.
  const fs::path blocker = root_ / "blocker";
  WriteText(blocker, "not a folder");
  const fs::path dir = blocker / "brushclash";
  // Constructing on a folder that cannot exist must not fail; the trouble shows up only at the
  // save.
  Settings settings(dir);

  // A failed save is reported by the return value and by SaveProblem, not by an exception, and the
  // value is still kept in memory.
  EXPECT_FALSE(settings.SetInt("level", 2)) << "the save did not fail";
  EXPECT_NE(settings.SaveProblem().find(dir.string()), std::string::npos) << settings.SaveProblem();
  EXPECT_EQ(ReadText(blocker), "not a folder");
  EXPECT_EQ(settings.GetInt("level", 1), 2) << "the value holds for the rest of the run";
  EXPECT_EQ(Names(root_), std::vector<std::string>{"blocker"});
}

// Lowers the largest file this process may write, the way a nearly full disk stops a write
// part-way, even for root.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error that the code under test can handle.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    // Only the soft limit goes down. The hard limit keeps its value, because a process without
    // privileges could not raise it again in the destructor.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit is lifted before the old handler returns, so there is no moment when an oversized
  // write would meet the default action.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = SIG_DFL;
};

TEST_F(SettingsTest, ASaveCutShortKeepsTheOldFileWhole) {
  Settings settings(root_);
  settings.SetInt("level", 4);
  const std::string before = ReadText(root_ / "settings.json");

  // Declared outside the block so that the checks can wait until the limit is gone. Eight bytes
  // are fewer than even {"level":4} takes, so no settings file fits.
  bool saved = true;
  {
    // Nothing may print while the limit holds: the test's own output could be a file.
    const FileSizeLimit limit(8);
    saved = settings.SetInt("volume", 7);
  }
  EXPECT_FALSE(saved);
  const std::string error = settings.SaveProblem();
  EXPECT_NE(error.find(root_.string()), std::string::npos) << error;
  EXPECT_EQ(ReadText(root_ / "settings.json"), before);
  // The partly written file must be gone as well, not just kept apart from the settings.
  EXPECT_EQ(Names(root_), std::vector<std::string>{"settings.json"});
  EXPECT_EQ(settings.GetInt("volume", 0), 7) << "the value holds for the rest of the run";
  // Read through a new Settings, because the old object answers from memory; the disk still has
  // the level of the first save.
  EXPECT_EQ(Settings(root_).GetInt("level", 1), 4);
  EXPECT_TRUE(settings.SetInt("volume", 8)) << "a later save that fits works";
  EXPECT_EQ(settings.SaveProblem(), "");
}

// One damaged settings file and what must be read from it; used by two tests.
struct DamagedCase {
  const char* name;
  // A std::string and not a C string, because one case starts with a zero byte, which would end a
  // C string before its first character.
  std::string bytes;
  int level;  // what "level" reads with fallback 7
  bool writtenBack = false;  // what could be read is in a new settings.json at once
};

TEST_F(SettingsTest, ADamagedFileReadsAsDefaultsAndIsKeptAside) {
  using namespace std::string_literals;
  // A value of the wrong kind is dropped and not converted: "4" is no number here, 4.5 is not
  // rounded and true is not 1. 2147483647 is the largest int, so 2147483648 is refused rather than
  // wrapped. In the file cut after the 4, more digits may have followed, so that number is not
  // used either.
  const DamagedCase cases[] = {
      {"garbage bytes", "\x00\xff\xfe garbage {"s, 7},
      {"empty file", "", 7},
      {"cut short", R"({"level": 4)", 7},
      {"JSON array", "[4]", 7},
      {"bare number", "4", 7},
      {"string value", R"({"level": "4"})", 7},
      {"fraction", R"({"level": 4.5})", 7},
      {"boolean", R"({"level": true})", 7},
      {"huge number", R"({"level": 100000000000000000000000000000})", 7},
      {"one past int", R"({"level": 2147483648})", 7},
      {"one below int", R"({"level": -2147483649})", 7},
      {"bad key beside a good one", R"({"level": 4, "volume": "loud"})", 4, true},
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = root_ / c.name;
    fs::create_directories(dir);
    WriteText(dir / "settings.json", c.bytes);

    Settings settings(dir);
    EXPECT_EQ(settings.GetInt("level", 7), c.level);
    // 9 appears in none of the files, so reading it shows that the fallback was used.
    EXPECT_EQ(settings.GetInt("volume", 9), 9);
    EXPECT_NE(settings.Warning().find((dir / "settings.json").string()), std::string::npos)
        << settings.Warning();
    // When nothing could be read there is nothing to write back, and settings.json is missing
    // until the first save. With one good key the new file is there straight after construction.
    const std::vector<std::string> kept = c.writtenBack
                                              ? std::vector<std::string>{"settings.json", "settings.json.corrupt-1"}
                                              : std::vector<std::string>{"settings.json.corrupt-1"};
    EXPECT_EQ(Names(dir), kept);
    EXPECT_EQ(ReadText(dir / "settings.json.corrupt-1"), c.bytes);

    // The first save after the damage creates or replaces settings.json and must leave the kept
    // copy alone.
    settings.SetInt("volume", 3);
    EXPECT_EQ(ReadText(dir / "settings.json.corrupt-1"), c.bytes);
    const Settings next(dir);
    // The damaged file was moved out of the way, so the warning belongs to one launch and does not
    // come back at the next.
    EXPECT_EQ(next.Warning(), "");
    EXPECT_EQ(next.GetInt("level", 7), c.level);
    EXPECT_EQ(next.GetInt("volume", 9), 3);
  }
}

TEST_F(SettingsTest, ASecondDamagedFileIsKeptBesideTheFirst) {
  WriteText(root_ / "settings.json", "first");
  // Constructing moves "first" aside, and the save then writes a good file, which the next line
  // damages again.
  Settings(root_).SetInt("level", 2);
  WriteText(root_ / "settings.json", "second");

  const Settings settings(root_);
  EXPECT_EQ(settings.GetInt("level", 1), 1);
  // Each damaged file takes a number of its own, so a later one never replaces an earlier one.
  EXPECT_EQ(ReadText(root_ / "settings.json.corrupt-1"), "first");
  EXPECT_EQ(ReadText(root_ / "settings.json.corrupt-2"), "second");
}

TEST_F(SettingsTest, AnUnreadableSettingsFileIsKeptAside) {
  // A folder stands where the file should be. Since it is not empty, a rename over it would fail,
  // so it has to be moved away with its contents before a save can work.
  fs::create_directories(root_ / "settings.json" / "inside");

  Settings settings(root_);
  EXPECT_EQ(settings.GetInt("level", 1), 1);
  EXPECT_NE(settings.Warning(), "");
  EXPECT_TRUE(fs::is_directory(root_ / "settings.json.corrupt-1" / "inside"));

  settings.SetInt("level", 2);
  EXPECT_EQ(Settings(root_).GetInt("level", 1), 2);
}

// Sets or clears environment variables for one test and puts them back afterwards.
class EnvironmentGuard {
 public:
  // The old value is copied into a string at once, because changing the environment may invalidate
  // the pointer getenv returned.
  void Set(const char* name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    Apply(name, value);
  }
  // Undone from last to first, so a variable set twice ends with the value it had before the first
  // Set.
  ~EnvironmentGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) Apply(it->name, it->value);
  }

 private:
  struct Saved {
    // Held as a bare pointer, so the name must outlive the guard; the callers pass string
    // literals.
    const char* name;
    std::optional<std::string> value;
  };
  // No value removes the variable, which is different from setting it to an empty string; the data
  // folder test needs both.
  static void Apply(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::vector<Saved> saved_;
};

TEST(SettingsDataDir, FollowsXdgThenHomeThenTheWorkingFolder) {
  struct Case {
    std::optional<std::string> xdg, home;
    fs::path expected;
  };
  // XDG_DATA_HOME counts only when it is an absolute path: empty and relative values are passed
  // over for HOME, as if unset. An empty HOME is passed over too, which leaves a folder below the
  // working directory.
  const Case cases[] = {
      {"/x/data", "/home/p", "/x/data/brushclash"},
      {std::nullopt, "/home/p", "/home/p/.local/share/brushclash"},
      {"", "/home/p", "/home/p/.local/share/brushclash"},
      {"relative/data", "/home/p", "/home/p/.local/share/brushclash"},
      {"/x/data", std::nullopt, "/x/data/brushclash"},
      {std::nullopt, std::nullopt, "./brushclash-data"},
      {std::nullopt, "", "./brushclash-data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg.value_or("(unset)") + " / " + c.home.value_or("(unset)"));
    // Created inside the loop, so each case restores the environment before the next one changes
    // it.
    EnvironmentGuard env;
    env.Set("XDG_DATA_HOME", c.xdg);
    env.Set("HOME", c.home);
    EXPECT_EQ(Settings::DefaultDataDir(), c.expected);
  }
}

// A damaged file still gives up every setting that can be read, and they are written back at
// once: the next launch keeps the level even when nothing is saved in between.
TEST_F(SettingsTest, TheLevelSurvivesDamageAroundIt) {
  using namespace std::string_literals;
  // Twice the size bound, so a file holding this value is certain to go past it, wherever in the
  // file the value stands.
  const std::string huge(2 * Settings::kMaxFileBytes, 'x');
  // A setting is kept from a cut file only if something after it shows that it is complete. In
  // {"level": 4, the comma does so and 4 is read; in {"level": 4 the number might have gone on, so
  // the fallback 7 is read. A comma inside an unfinished string or list ends no setting, so "a, b
  // and [1, 2 give nothing. With the huge value, a level before it is found within the size bound,
  // and one after it is not.
  const DamagedCase cases[] = {
      {"a key of another type", R"({"level": 4, "volume": "loud"})", 4},
      {"a key holding an object", R"({"volume": {"music": 3}, "level": 4})", 4},
      {"a file cut after the level", R"({"level": 4, "volume": tru)", 4},
      {"stray bytes after the object", "{\"level\": 4} trailing", 4},
      {"a huge value after the level", "{\"level\": 4, \"notes\": \"" + huge + "\"}", 4},
      {"a huge value before the level", "{\"notes\": \"" + huge + "\", \"level\": 4}", 7},
      {"a number cut by the size bound", "{\"level\": " + std::string(Settings::kMaxFileBytes, '4') + "}", 7},
      {"the level cut short", R"({"level": 4)", 7},
      {"a file cut right after a comma", R"({"level": 4,)", 4},
      {"a file cut after a comma and spaces", "{\"level\": 4,\n  ", 4},
      {"a key cut short after a comma", R"({"level": 4, "vol)", 4},
      {"a cut key holding a comma", R"({"level": 4, "a,b)", 4},
      {"a comma inside a cut string", R"({"notes": "a, b)", 7},
      {"a comma inside a cut list", R"({"volume": [1, 2)", 7},
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = root_ / c.name;
    fs::create_directories(dir);
    WriteText(dir / "settings.json", c.bytes);
    {
      // Nothing is saved in this block, so whatever the next launch reads was written back by the
      // constructor.
      const Settings first(dir);
      EXPECT_EQ(first.GetInt("level", 7), c.level);
      EXPECT_NE(first.Warning(), "");
      // The message must stay short even when the file is huge, so it cannot quote the whole
      // damaged value.
      EXPECT_LT(first.Warning().size(), 400u) << first.Warning();
    }
    EXPECT_EQ(ReadText(dir / "settings.json.corrupt-1"), c.bytes) << "the damaged file is kept whole";
    const Settings next(dir);
    EXPECT_EQ(next.GetInt("level", 7), c.level);
    EXPECT_EQ(next.Warning(), "");
  }
}

TEST_F(SettingsTest, AValueOutsideItsKeysRangeReadsAsTheFallbackAndIsKeptAside) {
  // Both ends belong to the range: 0 is refused, while the largest int, tested at the end, is
  // accepted.
  const Settings::Ranges ranges{{"level", {1, std::numeric_limits<int>::max()}}};
  // Kept as text because each one serves both as the JSON value and as the name of the case's
  // folder.
  const char* stored[] = {"0", "-5", "-2147483648"};
  for (const char* value : stored) {
    SCOPED_TRACE(value);
    const fs::path dir = root_ / value;
    fs::create_directories(dir);
    const std::string text = std::string(R"({"level": )") + value + R"(, "volume": 3})";
    WriteText(dir / "settings.json", text);
    const Settings settings(dir, ranges);
    EXPECT_EQ(settings.GetInt("level", 1), 1);
    // volume has no range, so it is taken as it stands, even beside a level that is refused.
    EXPECT_EQ(settings.GetInt("volume", 0), 3);
    EXPECT_NE(settings.Warning().find("\"level\""), std::string::npos) << settings.Warning();
    EXPECT_EQ(ReadText(dir / "settings.json.corrupt-1"), text);
  }
  WriteText(root_ / "settings.json", R"({"level": 2147483647})");
  EXPECT_EQ(Settings(root_, ranges).GetInt("level", 1), std::numeric_limits<int>::max());
}

TEST_F(SettingsTest, AWordOutsideItsKeysListReadsAsTheFallbackAndTheOthersAreKept) {
  const Settings::Ranges ranges{{"level", {1, std::numeric_limits<int>::max()}}};
  const Settings::Choices choices{{"textSize", {"normal", "large"}}};
  struct Case {
    const char* name;
    // Raw JSON, so a word brings its own quotes, while 1, true and null stand without them.
    const char* value;  // as written in the file
  };
  // Only a string that matches a listed word exactly is taken. "Large" fails on its first letter,
  // and ["large"] is a list even though it holds a good word.
  const Case cases[] = {
      {"a word not in the list", R"("huge")"},
      {"a word in another case", R"("Large")"},
      {"an empty word", R"("")"},
      {"a number", "1"},
      {"true", "true"},
      {"null", "null"},
      {"a list holding the word", R"(["large"])"},
      {"an object", R"({"size": "large"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = root_ / c.name;
    fs::create_directories(dir);
    const std::string text = std::string(R"({"level": 6, "textSize": )") + c.value + R"(, "volume": 3})";
    WriteText(dir / "settings.json", text);
    {
      const Settings settings(dir, ranges, "settings.json", choices);
      EXPECT_EQ(settings.GetWord("textSize", "normal"), "normal");
      // The refused key counts as not set at all; GetWord's answer above is the caller's fallback
      // and not a stored default.
      EXPECT_FALSE(settings.Has("textSize"));
      EXPECT_EQ(settings.GetInt("level", 1), 6);
      EXPECT_EQ(settings.GetInt("volume", 0), 3);
      EXPECT_NE(settings.Warning().find("\"textSize\""), std::string::npos) << settings.Warning();
    }
    EXPECT_EQ(ReadText(dir / "settings.json.corrupt-1"), text) << "the damaged file is kept whole";
    // Constructed after the first Settings has gone. A quiet launch shows that the bad word was
    // not written back with the good keys.
    const Settings next(dir, ranges, "settings.json", choices);
    EXPECT_EQ(next.Warning(), "") << "the readable settings were written back";
    EXPECT_EQ(next.GetInt("level", 1), 6);
  }
}

TEST_F(SettingsTest, AWordIsStoredBesideTheNumbersAndReadBackByTheNextLaunch) {
  const Settings::Choices choices{{"textSize", {"normal", "large"}}, {"colorMode", {"default", "distinct"}}};
  {
    Settings settings(root_, {}, "settings.json", choices);
    ASSERT_TRUE(settings.SetInt("level", 9));
    ASSERT_TRUE(settings.SetWord("textSize", "large"));
    ASSERT_TRUE(settings.SetWord("colorMode", "distinct"));
    // Sets the same key a second time; the file must end up with the later word and still hold the
    // other keys.
    ASSERT_TRUE(settings.SetWord("textSize", "normal"));
  }
  EXPECT_EQ(nlohmann::json::parse(ReadText(root_ / "settings.json")),
            nlohmann::json({{"level", 9}, {"textSize", "normal"}, {"colorMode", "distinct"}}));
  const Settings next(root_, {}, "settings.json", choices);
  EXPECT_EQ(next.Warning(), "");
  EXPECT_EQ(next.GetInt("level", 1), 9);
  EXPECT_EQ(next.GetWord("textSize", "?"), "normal");
  EXPECT_EQ(next.GetWord("colorMode", "?"), "distinct");
  // A word key never reads as a number, nor a number key as a word.
  EXPECT_EQ(next.GetInt("textSize", -1), -1);
  EXPECT_EQ(next.GetWord("level", "none"), "none");
}

TEST_F(SettingsTest, TemporaryFilesOfAnUnfinishedSaveAreRemovedAtTheNextLaunch) {
  Settings(root_).SetInt("level", 3);
  // What a save killed between writing and renaming leaves.
  WriteText(root_ / "settings.json.tmp-Ab12Cd", R"({"level": 4})");
  // An empty one is what remains when the kill comes before the first byte is written.
  WriteText(root_ / "settings.json.tmp-Zz99Yy", "");
  WriteText(root_ / "notes.txt", "the player's own file");
  const Settings next(root_);
  EXPECT_EQ(next.GetInt("level", 1), 3);
  // Only the leftovers of a save are removed; a file with an unrelated name stays.
  EXPECT_EQ(Names(root_), (std::vector<std::string>{"notes.txt", "settings.json"}));
}

TEST_F(SettingsTest, PipesAndDevicesAreNeverReadAndKeptAside) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  // Opening a pipe that has no writer would block, and /dev/zero never ends, so the kind of file
  // has to be known before anything is read. Code that reads first would hang this test rather
  // than fail it.
  const Case cases[] = {
      {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
      {"an endless device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = root_ / c.name;
    fs::create_directories(dir);
    c.make(dir / "settings.json");
    Settings settings(dir);
    EXPECT_EQ(settings.GetInt("level", 1), 1);
    EXPECT_NE(settings.Warning().find("not a regular file"), std::string::npos) << settings.Warning();
    // Looks at the entry itself and does not follow it, since what was kept aside may be a link to
    // a device.
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir / "settings.json.corrupt-1")));
    EXPECT_TRUE(settings.SetInt("level", 2));
    EXPECT_EQ(Settings(dir).GetInt("level", 1), 2);
  }
}

// Runs `step` in a child process and kills it outright (SIGKILL) at its `stop`th entry to or
// return from a system call, so that each call it makes is an instant the power can go. False
// when the step ended before that stop, untouched.
bool KilledAt(int stop, const std::function<void()>& step, std::string* why) {
  // The child gets a copy of this process, so the step runs with the test's own state, and killing
  // it cannot hurt the test.
  const pid_t pid = ::fork();
  if (pid == 0) {
    // _exit leaves without running exit handlers or flushing buffers inherited from the parent,
    // which would otherwise print twice.
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(3);
    ::raise(SIGSTOP);
    // Reached only once the parent resumes the child from the SIGSTOP it raised, so the tracing
    // options are in force before the step's first system call.
    step();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The first wait should find the child stopped by its own SIGSTOP. If tracing was refused it has
  // exited with 3 instead, and `why` tells the caller to skip and not to count a finished run.
  if (!WIFSTOPPED(status)) {
    *why = "this system lets no process trace its child";
    return false;
  }
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_EXITKILL | PTRACE_O_TRACESYSGOOD);
  // The signal handed to the child when it is resumed. Starting at 0 swallows the SIGSTOP that
  // only served to line the two processes up.
  int signal = 0;
  // One system call makes two stops, at its entry and at its return: stop 1 is before the first
  // call takes effect and stop 2 is after it.
  for (int stops = 0;;) {
    ::ptrace(PTRACE_SYSCALL, pid, nullptr, signal);
    ::waitpid(pid, &status, 0);
    // The child ended before reaching the wanted stop, so the caller knows that the whole run has
    // been covered.
    if (WIFEXITED(status) || WIFSIGNALED(status)) return false;
    signal = 0;
    // PTRACE_O_TRACESYSGOOD sets the 0x80 bit on system call stops, which tells them from a
    // SIGTRAP or another signal meant for the child.
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      signal = WSTOPSIG(status);  // the child's own signal, passed on
      continue;
    }
    if (++stops == stop) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      // Returned only after the wait above, so the child is gone and can change nothing while the
      // caller looks at the folder.
      return true;
    }
  }
}

// Whatever instant a save or a repair is killed at, the next launch reads a level that was on
// the disk: the old one or the new one, never the fallback; a damaged file is kept whole.
TEST_F(SettingsTest, AKillAtAnyStepOfASaveOrARepairKeepsAReadableLevel) {
  const Settings::Ranges ranges{{"level", {1, std::numeric_limits<int>::max()}}};
  struct Case {
    const char* what;
    std::string before;             // settings.json before the run
    std::function<void(const fs::path&)> run;
    // The last entry is the level a run that is not killed must store; the others are allowed only
    // after a kill.
    std::vector<int> levels;        // what the next launch may read
    bool damaged;                   // `before` is to be kept whole
  };
  // In the third case the comma after 4 shows the level to be complete, so the repair can keep it
  // though the rest is cut off.
  const Case cases[] = {
      {"a save", R"({"level": 3})", [&](const fs::path& d) { Settings(d, ranges).SetInt("level", 5); }, {3, 5}, false},
      {"a repair at launch", R"({"level": 4, "volume": "loud"})", [&](const fs::path& d) { Settings(d, ranges); },
       {4}, true},
      {"a repair then a save", R"({"level": 4, "volume": tru)",
       [&](const fs::path& d) { Settings(d, ranges).SetInt("level", 6); }, {4, 6}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared outside the loop because the number of stops reached is checked once the loop has
    // ended.
    int stop = 1;
    // Has no end condition: it goes on until KilledAt reports that the step finished before the
    // stop, so the number of system calls need not be known.
    for (;; ++stop) {
      SCOPED_TRACE("killed at system call stop " + std::to_string(stop));
      // A fresh folder for each stop, so every run starts from the same file and not from what the
      // last kill left.
      const fs::path dir = root_ / (std::string(c.what) + "-" + std::to_string(stop));
      fs::create_directories(dir);
      WriteText(dir / "settings.json", c.before);
      std::string why;
      const bool killed = KilledAt(stop, [&] { c.run(dir); }, &why);
      // Where tracing is not allowed the test cannot say anything, so it is skipped instead of
      // failing.
      if (!why.empty()) GTEST_SKIP() << why;
      ASSERT_TRUE(fs::is_regular_file(dir / "settings.json")) << "no settings file on the disk";
      // This launch also clears up after the kill. The fallback 7 is in none of the lists, so a
      // lost level shows up as a failure.
      const int level = Settings(dir, ranges).GetInt("level", 7);
      EXPECT_NE(std::find(c.levels.begin(), c.levels.end(), level), c.levels.end()) << "read level " << level;
      if (c.damaged) {
        bool keptWhole = false;
        // The number at the end of the kept name is left open, since a kill and the launch after
        // it may each have kept a copy; one whole copy is enough.
        for (const std::string& name : Names(dir))
          keptWhole |= name.rfind("settings.json.corrupt-", 0) == 0 && ReadText(dir / name) == c.before;
        EXPECT_TRUE(keptWhole) << "the damaged file is kept whole";
      }
      // Has to come after the launch above, because it is the launch that removes the temporary
      // files of a killed save.
      for (const std::string& name : Names(dir)) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
      if (!killed) {
        EXPECT_EQ(level, c.levels.back()) << "the whole run stores its level";
        break;
      }
    }
    // Keeps the loop from passing with too little done: a count this low would mean that the run
    // ended before its file work was traced.
    EXPECT_GT(stop, 10) << "the run was killed at every one of its steps";
  }
}

// A disk too full for the repaired file leaves the damaged one where it is, level and all.
TEST_F(SettingsTest, ARepairThatCannotBeWrittenLeavesTheDamagedFileInPlace) {
  const std::string damaged = R"({"level": 4, "volume": "loud"})";
  WriteText(root_ / "settings.json", damaged);
  // Optional so that the object can be constructed while the limit holds and used after the limit
  // is gone.
  std::optional<Settings> settings;
  {
    const FileSizeLimit limit(8);
    settings.emplace(root_);
  }
  // The level recovered from the damaged file is in use even though it could not be written back.
  EXPECT_EQ(settings->GetInt("level", 7), 4);
  EXPECT_NE(settings->Warning().find("for this run only"), std::string::npos) << settings->Warning();
  // Moving the damaged file aside before the new one is written would leave no settings.json here,
  // and the level would be lost at the next launch.
  EXPECT_EQ(Names(root_), std::vector<std::string>{"settings.json"});
  EXPECT_EQ(ReadText(root_ / "settings.json"), damaged);

  // The first save that fits also completes the repair: the damaged file is moved aside and a new
  // one takes its place.
  EXPECT_TRUE(settings->SetInt("level", 5)) << settings->SaveProblem();
  EXPECT_EQ(ReadText(root_ / "settings.json.corrupt-1"), damaged);
  const Settings next(root_);
  EXPECT_EQ(next.Warning(), "");
  EXPECT_EQ(next.GetInt("level", 7), 5);
}

// A settings file that is a link to a file elsewhere stays a link: the saves replace the file
// it names, and a damaged one is kept beside the link.
TEST_F(SettingsTest, ALinkedSettingsFileStaysALink) {
  struct Case {
    const char* what;
    std::string before;
    int level;  // what the first launch reads
  };
  const Case cases[] = {
      {"a whole file", R"({"level": 3})", 3},
      {"a damaged file", R"({"level": 4, "volume": "loud"})", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The link lies in one folder and the file it names in another, so it shows in which of the
    // two each step leaves its files.
    const fs::path dir = root_ / c.what / "data", elsewhere = root_ / c.what / "synced";
    fs::create_directories(dir);
    fs::create_directories(elsewhere);
    WriteText(elsewhere / "mine.json", c.before);
    fs::create_symlink(elsewhere / "mine.json", dir / "settings.json");
    {
      Settings settings(dir);
      EXPECT_EQ(settings.GetInt("level", 7), c.level);
      EXPECT_TRUE(settings.SetInt("level", 9)) << settings.SaveProblem();
    }
    EXPECT_TRUE(fs::is_symlink(dir / "settings.json"));
    // The link must still name the same path, and not merely be a link again.
    EXPECT_EQ(fs::read_symlink(dir / "settings.json"), elsewhere / "mine.json");
    EXPECT_EQ(nlohmann::json::parse(ReadText(elsewhere / "mine.json"))["level"], 9);
    // A save must leave neither temporary files nor kept copies in the folder the link points to.
    EXPECT_EQ(Names(elsewhere), std::vector<std::string>{"mine.json"});
    // Only the damaged case holds the word "loud", and only there is a copy kept aside.
    if (c.before.find("loud") != std::string::npos) {
      EXPECT_EQ(ReadText(dir / "settings.json.corrupt-1"), c.before);
    }
    EXPECT_EQ(Settings(dir).GetInt("level", 7), 9);
  }
}

}  // namespace
