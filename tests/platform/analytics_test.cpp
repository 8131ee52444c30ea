#include "platform/analytics/analytics.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::Analytics;
using platform::AnalyticsReport;

std::vector<std::string> Lines(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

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

const std::vector<std::string> kTwoMatchLines = {
    R"({"report":"level_started","level":"1"})",
    R"({"report":"level_finished","won":true,"score":1.0,"level":"1"})",
    R"({"report":"level_started","level":"2"})",
    R"({"report":"level_finished","won":false,"score":0.0,"level":"2"})",
};

class AnalyticsTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir_;
  const fs::path root_ = dir_.path();
};

TEST_F(AnalyticsTest, ReportsAreRecordedInMemoryInOrder) {
  Analytics analytics;
  PlayTwoMatches(analytics);
  EXPECT_EQ(analytics.Reports(), kTwoMatches);
  EXPECT_EQ(analytics.Warning(), "");
}

TEST_F(AnalyticsTest, TheFileGetsOneExactJsonLinePerReport) {
  const fs::path dir = root_ / "new" / "brushclash";
  {
    Analytics analytics;
    analytics.OpenFile(dir);
    PlayTwoMatches(analytics);
    EXPECT_EQ(analytics.Warning(), "");
    EXPECT_EQ(analytics.Reports(), kTwoMatches);
  }
  EXPECT_EQ(Lines(dir / "analytics.jsonl"), kTwoMatchLines);
  EXPECT_EQ(ReadText(dir / "analytics.jsonl").back(), '\n');
}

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
  std::vector<std::size_t> recordedWhenSeen;
  analytics.SetListener([&](const AnalyticsReport& report) {
    seen.push_back(report);
    recordedWhenSeen.push_back(analytics.Reports().size());
  });
  PlayTwoMatches(analytics);
  EXPECT_EQ(seen, kTwoMatches);
  EXPECT_EQ(recordedWhenSeen, (std::vector<std::size_t>{1, 2, 3, 4}));

  analytics.SetListener(nullptr);
  analytics.Send("level_started", Fields{{"level", "3"}});
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_EQ(analytics.Reports().size(), 5u);
}

struct ShapeCase {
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
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to stand in for a full disk";
  fs::create_symlink("/dev/full", root_ / "analytics.jsonl");

  Analytics analytics;
  analytics.OpenFile(root_);
  ASSERT_EQ(analytics.Warning(), "");
  PlayTwoMatches(analytics);
  EXPECT_NE(analytics.Warning().find((root_ / "analytics.jsonl").string()), std::string::npos)
      << analytics.Warning();
  EXPECT_EQ(analytics.Reports(), kTwoMatches);
}

}  // namespace
