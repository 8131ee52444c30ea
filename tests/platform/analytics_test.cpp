/*
 * Exercises the Analytics sink by sending reports and checking where they end up: the in-memory
 * list from Reports(), the JSON lines in analytics.jsonl, the listener and the Warning() text.
 * Tests that want a file call OpenFile with a folder before Send, then read the file back through
 * the small helpers. Two constants hold the same four reports as objects and as text, so memory
 * and disk are checked against one story. The failure tests put an obstacle where the file should
 * go and expect a warning while the in-memory list still fills up.
 */
#include "platform/analytics/analytics.h"

#include <gtest/gtest.h>

#include "support/own_mount.h"
#include "support/temp_dir.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::Analytics;
using platform::AnalyticsReport;

// Splits on newlines, so a file ending in a newline yields no extra empty entry, and a last line
// without one still counts. A missing file gives an empty vector.
std::vector<std::string> Lines(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Returns the raw bytes, newlines included, for checks that Lines cannot make. A missing file
// reads as an empty string.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

using Fields = nlohmann::ordered_json;

// The reports a game sends for one match won on level 1, then one lost on level 2.
const std::vector<AnalyticsReport> kTwoMatches = {
    {.report = "level_started", .fields = Fields{{"level", "1"}}},
    {.report = "level_finished", .fields = Fields{{"won", true}, {"score", 1.0}, {"level", "1"}}},
    {.report = "level_started", .fields = Fields{{"level", "2"}}},
    {.report = "level_finished", .fields = Fields{{"won", false}, {"score", 0.0}, {"level", "2"}}},
};

void PlayTwoMatches(Analytics& analytics) {
  for (const AnalyticsReport& r : kTwoMatches) analytics.Send(r.report, r.fields);
}

// Entry i is the exact text for kTwoMatches[i], so both lists must change together. Keys keep
// their insertion order, and a floating-point 1.0 is written as "1.0", not "1".
const std::vector<std::string> kTwoMatchLines = {
    R"({"report":"level_started","level":"1"})",
    R"({"report":"level_finished","won":true,"score":1.0,"level":"1"})",
    R"({"report":"level_started","level":"2"})",
    R"({"report":"level_finished","won":false,"score":0.0,"level":"2"})",
};

// gtest builds a new fixture for each test, so no test sees a file another one left behind.
class AnalyticsTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir_;
  // Initialized from dir_, so it must stay declared after it.
  const fs::path root_ = dir_.path();
};

TEST_F(AnalyticsTest, ReportsAreRecordedInMemoryInOrder) {
  Analytics analytics;
  PlayTwoMatches(analytics);
  EXPECT_EQ(analytics.Reports(), kTwoMatches);
  EXPECT_EQ(analytics.Warning(), "");
}

TEST_F(AnalyticsTest, TheFileGetsOneExactJsonLinePerReport) {
  // The test makes neither "new" nor "brushclash"; OpenFile has to create both levels.
  const fs::path dir = root_ / "new" / "brushclash";
  {
    Analytics analytics;
    analytics.OpenFile(dir);
    PlayTwoMatches(analytics);
    EXPECT_EQ(analytics.Warning(), "");
    EXPECT_EQ(analytics.Reports(), kTwoMatches);
  }
  EXPECT_EQ(Lines(dir / "analytics.jsonl"), kTwoMatchLines);
  // Lines would accept a last line with no newline, so the final byte is checked on its own.
  // Without it, a later session's first report would run on from this one.
  EXPECT_EQ(ReadText(dir / "analytics.jsonl").back(), '\n');
}

// The file is read while the Analytics object is still alive, so a line held back until
// destruction would fail here.
TEST_F(AnalyticsTest, EachLineIsInTheFileWhenItsReportReturns) {
  Analytics analytics;
  analytics.OpenFile(root_);
  analytics.Send("level_started", Fields{{"level", "3"}});
  EXPECT_EQ(ReadText(root_ / "analytics.jsonl"), R"({"report":"level_started","level":"3"})"
                                                 "\n");
  analytics.Send("level_finished", Fields{{"won", true}, {"score", 1.0}, {"level", "3"}});
  EXPECT_EQ(Lines(root_ / "analytics.jsonl").size(), 2u);
}

TEST_F(AnalyticsTest, ALaterSessionAppendsAfterTheEarlierLines) {
  // The object is local to the loop body, so the first session is closed before the second opens
  // the same file. Two sessions of two reports leave four lines.
  for (int session = 0; session < 2; ++session) {
    Analytics analytics;
    analytics.OpenFile(root_);
    analytics.Send(kTwoMatches[0].report, kTwoMatches[0].fields);
    analytics.Send(kTwoMatches[1].report, kTwoMatches[1].fields);
  }
  const std::vector<std::string> lines = Lines(root_ / "analytics.jsonl");
  const std::vector<std::string> expected = {kTwoMatchLines[0], kTwoMatchLines[1],
                                             kTwoMatchLines[0], kTwoMatchLines[1]};
  EXPECT_EQ(lines, expected);
}

TEST_F(AnalyticsTest, TheListenerSeesEveryReportAsItIsMade) {
  Analytics analytics;
  std::vector<AnalyticsReport> seen;
  // Notes how many reports the sink held at each call. The sequence 1, 2, 3, 4 shows that a report
  // is stored before the listener hears of it.
  std::vector<std::size_t> recordedWhenSeen;
  analytics.SetListener([&](const AnalyticsReport& report) {
    seen.push_back(report);
    recordedWhenSeen.push_back(analytics.Reports().size());
  });
  PlayTwoMatches(analytics);
  EXPECT_EQ(seen, kTwoMatches);
  EXPECT_EQ(recordedWhenSeen, (std::vector<std::size_t>{1, 2, 3, 4}));

  // A null listener detaches the old one: the fifth report is recorded, but the count of seen ones
  // stays at four.
  analytics.SetListener(nullptr);
  analytics.Send("level_started", Fields{{"level", "3"}});
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_EQ(analytics.Reports().size(), 5u);
}

struct ShapeCase {
  // Becomes part of the gtest test name, so it has to be letters and digits without spaces.
  const char* name;
  Fields fields;
  const char* line;  // what the file holds for a report named "tutorial_done"
};

class AnalyticsShapeTest : public AnalyticsTest, public ::testing::WithParamInterface<ShapeCase> {};

// The sink knows no report by name: any name goes first, then the fields in the order given.
TEST_P(AnalyticsShapeTest, AReportIsItsNameThenItsFieldsInTheOrderGiven) {
  const ShapeCase& c = GetParam();
  Analytics analytics;
  analytics.OpenFile(root_);
  analytics.Send("tutorial_done", c.fields);
  EXPECT_EQ(Lines(root_ / "analytics.jsonl"), std::vector<std::string>{c.line});
  ASSERT_EQ(analytics.Reports().size(), 1u);
  EXPECT_EQ(analytics.Reports()[0].report, "tutorial_done");
}

// The last two cases cover odd input: an array in place of an object adds no fields, and a field
// called "report" is dropped while its neighbour "step" is kept.
INSTANTIATE_TEST_SUITE_P(
    Shapes, AnalyticsShapeTest,
    ::testing::Values(
        ShapeCase{"FieldsInOrder", Fields{{"step", 3}, {"skipped", false}, {"how", "tap"}},
                  R"({"report":"tutorial_done","step":3,"skipped":false,"how":"tap"})"},
        ShapeCase{"NoFields", Fields::object(), R"({"report":"tutorial_done"})"},
        ShapeCase{"NotAnObjectCountsAsNone", Fields::array({1, 2}), R"({"report":"tutorial_done"})"},
        ShapeCase{"AFieldCannotRenameIt", Fields{{"report", "other"}, {"step", 1}},
                  R"({"report":"tutorial_done","step":1})"}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST_F(AnalyticsTest, AFileThatCannotBeOpenedLeavesTheMemoryRecordWorking) {
  // A regular file where the data folder's parent should be: root cannot get past that.
  const fs::path blocker = root_ / "blocker";
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // OpenFile runs.
  std::ofstream(blocker) << "not a folder";
  const fs::path dir = blocker / "brushclash";

  Analytics analytics;
  std::size_t heard = 0;
  analytics.SetListener([&](const AnalyticsReport&) { ++heard; });
  analytics.OpenFile(dir);
  EXPECT_NE(analytics.Warning().find(dir.string()), std::string::npos) << analytics.Warning();

  PlayTwoMatches(analytics);
  EXPECT_EQ(analytics.Reports(), kTwoMatches);
  EXPECT_EQ(heard, kTwoMatches.size());
  EXPECT_EQ(ReadText(blocker), "not a folder");
}

TEST_F(AnalyticsTest, AFullDiskStopsTheFileButNotTheMemoryRecord) {
  // Declared before analytics, so analytics is destroyed first and lets go of its file before the
  // mount object goes.
  testing_support::OwnMount mount;
  std::string why;
  if (!mount.Mount(root_, "size=16k", &why)) GTEST_SKIP() << why;
  mount.Fill();

  Analytics analytics;
  analytics.OpenFile(root_);
  // Opening has to succeed even on the full mount; otherwise the warning below would come from
  // OpenFile and not from a failed write.
  ASSERT_EQ(analytics.Warning(), "");
  PlayTwoMatches(analytics);
  EXPECT_NE(analytics.Warning().find((root_ / "analytics.jsonl").string()), std::string::npos)
      << analytics.Warning();
  EXPECT_EQ(analytics.Reports(), kTwoMatches);
}

// Something other than a file where analytics.jsonl goes (a pipe, with or without a reader, a
// folder, a device) is refused at once with one warning: the game never waits on it, never
// writes into it, and keeps its reports in memory.
TEST_F(AnalyticsTest, APipeOrDeviceInTheFilesPlaceIsRefusedWithoutWaiting) {
  struct Case {
    // Serves as the trace label and as the case's own folder name, so it must differ between
    // cases.
    const char* what;
    std::function<void(const fs::path&)> make;
    bool reader;  // a reader holds the pipe open
  };
  const Case cases[] = {
      {"a pipe nobody reads", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, false},
      {"a pipe with a reader", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, true},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, false},
      {"a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = root_ / c.what;
    fs::create_directories(dir);
    const fs::path file = dir / "analytics.jsonl";
    c.make(file);
    // O_NONBLOCK lets the read end open with no writer present; a plain open would hang the test
    // here.
    const int reader = c.reader ? ::open(file.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    // The child stands for the game: a wait on the pipe shows as the alarm ending it.
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::alarm(5);
      Analytics analytics;
      analytics.OpenFile(dir);
      PlayTwoMatches(analytics);
      // Sends back the warning and the report count, split by a newline, as the parent cannot see
      // the child's objects.
      const std::string said = analytics.Warning() + "\n" + std::to_string(analytics.Reports().size());
      if (::write(out[1], said.data(), said.size()) < 0) ::_exit(2);
      ::_exit(0);
    }
    ::close(out[1]);
    std::string said;
    char chunk[512];
    // Reads until end of file, which comes once the child has exited, because the parent closed
    // its own write end first.
    for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;) said.append(chunk, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // If the alarm kills the child, WIFEXITED is false, so a hang is told apart from a normal
    // exit.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the game waited on " << c.what;
    EXPECT_NE(said.find(file.string()), std::string::npos) << said;
    EXPECT_NE(said.find("not a regular file"), std::string::npos) << said;
    EXPECT_NE(said.find("\n" + std::to_string(kTwoMatches.size())), std::string::npos) << said;
    if (reader >= 0) {
      char byte;
      // With the child gone the pipe has no writer, so an empty pipe reads as 0; a stray byte
      // would give 1.
      EXPECT_EQ(::read(reader, &byte, 1), 0) << "nothing was written into the pipe";
      ::close(reader);
    }
  }
}

}  // namespace
