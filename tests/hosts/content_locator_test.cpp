// Which content folder the game plays: the one named, the one installed beside the binary, and
// the source tree's only for a binary still in its build folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "hosts/content_locator.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using hosts::ContentPlaces;
using hosts::LocateContent;
using testing_support::TempDir;

// A machine with an installed copy of the game, a build folder, a source tree, and a copy of
// the binary on its own.
struct Machine {
  // Declared first because members are initialised in declaration order and the paths below are
  // built from it.
  TempDir root;
  fs::path installedBinary = root.path() / "prefix/bin/brushclash";
  fs::path installedContent = root.path() / "prefix/share/brushclash/content";
  fs::path buildDir = root.path() / "checkout/build";
  fs::path sourceContent = root.path() / "checkout/content";
  fs::path strayBinary = root.path() / "elsewhere/brushclash";

  // The binaries are small text files that are never run, since the tests only need their paths to
  // exist. The build folder comes into being as the parent of its own binary.
  Machine() {
    for (const fs::path& binary : {installedBinary, buildDir / "brushclash", strayBinary}) {
      fs::create_directories(binary.parent_path());
      std::ofstream(binary) << "binary";
    }
    fs::create_directories(installedContent);
    fs::create_directories(sourceContent);
  }
  // The first place is relative to the folder holding the binary: prefix/bin plus
  // ../share/brushclash/content gives prefix/share/brushclash/content, and checkout/build gives
  // checkout/share/brushclash/content.
  ContentPlaces places() const { return {"../share/brushclash/content", buildDir, sourceContent}; }
};

TEST(ContentLocatorTest, FindsTheContentInItsOrder) {
  Machine m;
  fs::create_directories(m.root.path() / "checkout/share/brushclash");
  // The binary reached through this link has a different path text from buildDir, so comparing the
  // two as plain strings would miss that they are the same folder.
  fs::create_directory_symlink(m.buildDir, m.root.path() / "build-link");
  struct Case {
    const char* what;
    // An empty string means no folder was named. The named case expects "mine" back as given,
    // neither made absolute nor joined to the binary's folder.
    std::string named;
    fs::path binary;
    bool installBesideBuild;
    fs::path expected;
  };
  const Case cases[] = {
      {"a named folder wins over an installed one", "mine", m.installedBinary, false, "mine"},
      {"an installed binary reads the content beside its prefix", "", m.installedBinary, false, m.installedContent},
      {"a binary in its build folder reads the source tree", "", m.buildDir / "brushclash", false, m.sourceContent},
      {"the build folder reached through a link is still the build folder", "",
       m.root.path() / "build-link/brushclash", false, m.sourceContent},
      {"installed content beside the build folder comes before the source tree", "", m.buildDir / "brushclash",
       true, m.root.path() / "checkout/share/brushclash/content"},
  };
  for (const Case& c : cases) {
    // The folder stays for the rest of the loop, so the case that sets this flag has to be last: a
    // later one expecting the source tree would find installed content first.
    if (c.installBesideBuild) fs::create_directories(m.root.path() / "checkout/share/brushclash/content");
    EXPECT_EQ(LocateContent(c.named, c.binary, m.places()), c.expected) << c.what;
  }
}

TEST(ContentLocatorTest, ABinaryAwayFromItsBuildFolderNeverReadsTheSourceTree) {
  Machine m;
  // With this folder left in place, the installed binary would find its content and the first case
  // would not be refused.
  fs::remove_all(m.installedContent);
  struct Case {
    const char* what;
    fs::path binary;
    std::string reason;
  };
  // The expected paths have the ".." already folded away: elsewhere/../share/brushclash/content
  // under the root must be reported as share/brushclash/content under the root.
  const Case cases[] = {
      {"an installed binary whose content is gone", m.installedBinary,
       "looked in " + m.installedContent.string()},
      {"a binary copied out of the build folder", m.strayBinary,
       "looked in " + (m.root.path() / "share/brushclash/content").string()},
      {"a binary that does not know its own path", fs::path(), "the binary's own path is unknown"},
  };
  for (const Case& c : cases) {
    try {
      const fs::path found = LocateContent("", c.binary, m.places());
      // Reached only when a folder came back instead of an exception, so the failure shows which
      // one would have been played.
      ADD_FAILURE() << c.what << ": played " << found;
    } catch (const std::invalid_argument& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
      // Whatever the reason, the message must also name the option that lets the player point to a
      // folder.
      EXPECT_NE(message.find("--content DIR"), std::string::npos) << message;
    }
  }
}

TEST(ContentLocatorTest, TheRunningBinaryIsThisProgram) {
  const fs::path self = hosts::RunningBinary();
  // Tied to the name of the test executable, so renaming that build target means changing this
  // line too.
  EXPECT_EQ(self.filename(), "brushclash_tests");
  EXPECT_TRUE(self.is_absolute()) << self;
  EXPECT_TRUE(fs::is_regular_file(self)) << self;
}

}  // namespace
