// A run's pointer recorded as an input script replays headless to the same match, trace line
// for trace line: from a person's hand on a real window, from the autopilot over several
// matches, and through the program's own --record and --input.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <csignal>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "hosts/desktop_window_fixture.h"
#include "hosts/headless/headless_host.h"
#include "platform/core/trace.h"
#include "support/game_process.h"
#include "support/match_fixture.h"
#include "support/short_content.h"

namespace {

using namespace desktop_testing;
using testing_support::MatchOptions;

std::string TraceText(const platform::Trace& trace) {
  std::string text;
  for (const auto& line : trace.lines()) text += line.dump() + "\n";
  return text;
}

// What a hand does at each frame of the window run [window pixels from the top-left], drawn
// for a 540 × 960 window and placed in a `width` × `height` one as the HUD is: scaled to fit,
// round the middle.
void Hand(int frame, int width, int height) {
  const double scale = std::min(width / 540.0, height / 960.0);
  const auto push = [&](Uint32 type, int x, int y) {
    PushMouse(type, static_cast<int>(width / 2 + (x - 270) * scale), static_cast<int>(height / 2 + (y - 480) * scale));
  };
  if (frame == 20) push(SDL_MOUSEBUTTONDOWN, 270, 480);  // the tap that starts the match
  if (frame == 24) push(SDL_MOUSEBUTTONUP, 270, 480);
  if (frame == 40) push(SDL_MOUSEBUTTONDOWN, 270, 480);
  // A drag that wanders: down, then round to the left, then up the screen.
  if (frame > 40 && frame < 300) {
    const double t = (frame - 40) / 260.0;
    push(SDL_MOUSEMOTION, 270 + static_cast<int>(90 * std::sin(6.3 * t)), 480 + static_cast<int>(100 * std::cos(4.1 * t)));
  }
  if (frame == 300) push(SDL_MOUSEBUTTONUP, 300, 420);
  if (frame == 330) push(SDL_MOUSEBUTTONDOWN, 260, 600);
  if (frame == 340) push(SDL_MOUSEMOTION, 200, 700);
}

// The record is in the game's own pixels whatever the window's shape, and names the match.
TEST_F(DesktopWindowTest, AHandOnTheWindowReplaysHeadlessToTheSameTrace) {
  struct Window {
    const char* what;
    int width, height;
  };
  const Window windows[] = {{"portrait", 540, 960}, {"landscape", 960, 540}, {"tall 9:21", 360, 840}};
  constexpr int kFrames = 400;
  for (const Window& w : windows) {
    SCOPED_TRACE(w.what);
    TempDir data;
    const std::string recording = (data.path() / "hand.json").string();
    std::string windowTrace;
    {
      hosts::DesktopOptions o;
      o.session = MatchOptions(data);
      o.session.recordFile = recording;
      o.windowWidth = w.width;
      o.windowHeight = w.height;
      hosts::DesktopHost host(std::move(o));
      if (!host.OpenWindow(&problem_)) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
      host.Start();
      for (int frame = 0; frame < kFrames; ++frame) {
        Hand(frame, w.width, w.height);
        // The display's clock wanders; a recorded run keeps to frames of 1/fps s all the same.
        host.PlayFrame(frame % 3 == 0 ? 1.0f / 25.0f : 1.0f / 90.0f);
      }
      windowTrace = TraceText(host.session().trace());
      host.session().SaveRecording();
    }
    const hosts::InputScript script = hosts::InputScript::Load(recording);
    EXPECT_EQ(script.width, 1080);
    EXPECT_EQ(script.height, 1920);
    EXPECT_EQ(script.seed, std::optional<std::uint64_t>(1));
    EXPECT_EQ(script.fps, std::optional<int>(60));
    EXPECT_EQ(script.level, std::optional<int>(1));
    EXPECT_EQ(script.content.size(), 16u);
    EXPECT_FALSE(script.build.empty());
    EXPECT_GT(script.steps.size(), 100u) << "the drag is in it, frame by frame";

    TempDir replayData;
    hosts::HeadlessOptions o = MatchOptions(replayData);
    o.input = script;
    hosts::HeadlessHost replay(o);
    replay.Start();
    replay.StepFrames(kFrames);
    ASSERT_FALSE(testing_support::Events(replay.trace(), "player").empty()) << "the match was played";
    ASSERT_FALSE(testing_support::Events(replay.trace(), "dive").empty()) << "the drag steered";
    EXPECT_EQ(TraceText(replay.trace()), windowTrace);
  }
}

TEST(RecordReplayTest, AutopilotMatchesReplayFromTheirRecording) {
  TempDir data;
  const std::string recording = (data.path() / "bot.json").string();
  // Matches of 10 s: three of them, with the result screens' presses between.
  const testing_support::ShortContent short10(10);
  hosts::HeadlessOptions o = MatchOptions(data, 2);
  o.contentDir = short10.str();
  o.autopilot = true;
  o.matches = 3;
  o.then = hosts::Then::Next;
  o.maxSeconds = 50;
  o.recordFile = recording;
  std::string recorded;
  {
    hosts::HeadlessHost host(o);
    ASSERT_EQ(host.Run(), 0);
    recorded = TraceText(host.trace());
  }
  TempDir replayData;
  hosts::HeadlessOptions r = MatchOptions(replayData, 2);
  r.contentDir = short10.str();
  r.input = hosts::InputScript::Load(recording);
  r.matches = 3;
  r.then = hosts::Then::Next;
  r.maxSeconds = 50;
  hosts::HeadlessHost replay(r);
  ASSERT_EQ(replay.Run(), 0);
  EXPECT_EQ(replay.results().size(), 3u);
  EXPECT_EQ(TraceText(replay.trace()), recorded);
}

TEST(RecordReplayTest, TheProgramRecordsAndReplaysARunByteForByte) {
  TempDir dir;
  const std::string recording = (dir.path() / "run.json").string();
  const std::string first = (dir.path() / "first.jsonl").string(), second = (dir.path() / "second.jsonl").string();
  const auto recorded = testing_support::RunGame({"--headless", "--autopilot", "--seed", "4", "--max-seconds", "20",
                                                  "--data-dir", (dir.path() / "a").string(), "--trace", first,
                                                  "--record", recording});
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  const auto replayed = testing_support::RunGame({"--headless", "--input", recording, "--seed", "4", "--max-seconds",
                                                  "20", "--data-dir", (dir.path() / "b").string(), "--trace", second});
  ASSERT_EQ(replayed.status, 0) << replayed.err;
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string trace = read(first);
  EXPECT_GT(trace.size(), 1000u);
  EXPECT_EQ(read(second), trace);
  // The record names its seed: without --seed it plays the same match.
  const std::string third = (dir.path() / "third.jsonl").string();
  const auto bare = testing_support::RunGame({"--headless", "--input", recording, "--max-seconds", "20", "--data-dir",
                                              (dir.path() / "c").string(), "--trace", third});
  ASSERT_EQ(bare.status, 0) << bare.err;
  EXPECT_EQ(read(third), trace);
}

// A record plays only the match it names: a flag that says otherwise, or other content, is
// refused in one line naming the file, before anything is played.
TEST(RecordReplayTest, ARecordRefusesAnotherMatch) {
  TempDir dir;
  const std::string recording = (dir.path() / "run.json").string();
  const auto recorded = testing_support::RunGame({"--headless", "--autopilot", "--seed", "4", "--level", "2", "--fps",
                                                  "30", "--max-seconds", "3", "--data-dir",
                                                  (dir.path() / "a").string(), "--record", recording});
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  const testing_support::ShortContent other(10);
  struct Case {
    const char* what;
    std::vector<std::string> flags;
    const char* named;  // what the line names besides the file
  };
  const Case cases[] = {{"another seed", {"--seed", "5"}, "--seed"},
                        {"another frame rate", {"--fps", "60"}, "--fps"},
                        {"another level", {"--level", "3"}, "--level"},
                        {"other content", {"--content", other.str()}, "$.content"}};
  const auto text = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  for (const Case& c : cases) {
    // Nothing is played, and the trace file is left as it was: kept whole where there was one,
    // not made where there was none.
    for (const bool traceThere : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (traceThere ? ", over an earlier trace" : ", with no trace yet"));
      const std::string trace = (dir.path() / "refused.jsonl").string();
      std::filesystem::remove(trace);
      const std::string earlier = "{\"earlier\": true}\n";
      if (traceThere) std::ofstream(trace) << earlier;
      std::vector<std::string> args = {"--headless", "--input", recording, "--data-dir",
                                       (dir.path() / "b").string(), "--trace", trace};
      args.insert(args.end(), c.flags.begin(), c.flags.end());
      const auto run = testing_support::RunGame(args);
      EXPECT_EQ(run.status, 2);
      ASSERT_EQ(run.errLines().size(), 1u) << run.err;
      EXPECT_NE(run.err.find(recording), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
      if (traceThere)
        EXPECT_EQ(text(trace), earlier);
      else
        EXPECT_FALSE(std::filesystem::exists(trace));
    }
  }
  // The flags it names, given again, are no conflict.
  const auto same = testing_support::RunGame({"--headless", "--input", recording, "--seed", "4", "--level", "2", "--fps",
                                              "30", "--data-dir", (dir.path() / "c").string()});
  EXPECT_EQ(same.status, 0) << same.err;
}

// The record already on the disk stays whole until the new one is: a run killed outright leaves
// it as it was, and a run asked to stop (Ctrl-C, SIGTERM) ends as a whole run whose record
// replays what was played, trace line for trace line.
TEST(RecordReplayTest, ARecordIsReplacedOnlyByAWholeOne) {
  namespace fs = std::filesystem;
  auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const char* const kOld = R"({"steps": [{"frame": 0, "down": false}]})";
  struct Case {
    const char* what;
    int signal;
  };
  const Case cases[] = {{"killed", SIGKILL}, {"asked to stop by SIGTERM", SIGTERM}, {"Ctrl-C", SIGINT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path recording = dir.path() / "run.json", trace = dir.path() / "trace.jsonl";
    std::ofstream(recording) << kOld;
    // Matches enough to be stopped in the middle of, however fast the machine.
    testing_support::GameProcess game({"--headless", "--autopilot", "--seed", "3", "--matches", "1000",
                                       "--then", "restart", "--data-dir", (dir.path() / "a").string(),
                                       "--trace", trace.string(), "--record", recording.string()},
                                      120);
    // Stopped once it has played a while: its trace is past its first kilobytes.
    while (!fs::exists(trace) || fs::file_size(trace) < 20000) ::usleep(10000);
    EXPECT_EQ(read(recording), kOld) << "the old record stays as it is during the run";
    game.Signal(c.signal);
    int signal = 0;
    const testing_support::GameRun run = game.Wait(&signal);
    if (c.signal == SIGKILL) {
      EXPECT_EQ(signal, SIGKILL);
      EXPECT_EQ(read(recording), kOld);
      continue;
    }
    EXPECT_EQ(run.status, 128 + c.signal) << run.err;
    EXPECT_EQ(run.errLines().size(), 1u) << run.err;
    std::vector<std::string> played;
    {
      std::ifstream in(trace);
      for (std::string line; std::getline(in, line);) played.push_back(line);
    }
    ASSERT_FALSE(played.empty());
    EXPECT_NE(played.back().find("\"event\":\"summary\""), std::string::npos) << "the trace ends whole";
    // The record replays what was played: every line before the summary, over as many matches.
    const std::string matches = std::to_string(nlohmann::json::parse(played.back())["matches"].size());
    const fs::path replayed = dir.path() / "replayed.jsonl";
    const auto replay = testing_support::RunGame({"--headless", "--input", recording.string(), "--seed", "3",
                                                  "--matches", matches, "--then", "restart", "--data-dir", (dir.path() / "b").string(), "--trace",
                                                  replayed.string()},
                                                 120);
    ASSERT_EQ(replay.status, 0) << replay.err;
    const std::string again = read(replayed);
    std::string before;
    for (std::size_t i = 0; i + 1 < played.size(); ++i) before += played[i] + "\n";
    EXPECT_GT(before.size(), 20000u);
    EXPECT_EQ(again.substr(0, before.size()), before);
  }
}

}  // namespace
