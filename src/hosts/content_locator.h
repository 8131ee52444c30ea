#pragma once
// Where the game's content is. A player's copy of the game keeps it beside the binary's install
// prefix; a developer's build, still in the folder it was built in, reads the source tree's
// content/ so that edits show at the next run. An installed binary never reads the source tree:
// that folder may be gone, or hold a newer game than the binary.
#include <filesystem>
#include <string>

namespace hosts {

struct ContentPlaces {
  /// The content folder relative to the folder that holds the installed binary.
  std::filesystem::path installed = "../share/brushclash/content";
  /// The folder the binary was built in: only a binary still there reads `sourceContent`.
  std::filesystem::path buildDir;
  std::filesystem::path sourceContent;
};

/// The content folder to load: `named` when given (--content); else the installed folder beside
/// `binary`; else, for a binary in its build folder, the source tree's. Throws
/// std::invalid_argument naming the folder looked in when none holds the content.
std::filesystem::path LocateContent(const std::string& named, const std::filesystem::path& binary,
                                    const ContentPlaces& places);

/// The running program's own file, links resolved (/proc/self/exe; under Node.js the script it
/// runs); empty when unknown.
std::filesystem::path RunningBinary();

}  // namespace hosts
