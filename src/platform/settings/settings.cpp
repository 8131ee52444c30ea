#include "platform/settings/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <variant>

#include "platform/files/text_file.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Enough numbered copies for years of damaged files; past that something is badly wrong.
constexpr int kMaxKeptCopies = 10000;

// What a settings file gave: the members that are whole numbers in range or words from their
// key's list, the keys of the others, and whether the text was one whole JSON object.
struct ReadSettings {
  std::map<std::string, int, std::less<>> values;
  std::map<std::string, std::string, std::less<>> words;
  std::string badKeys;  // "level", "volume" ...
  bool object = false;  // it began as a JSON object
  bool whole = false;   // ... and ended as one, with nothing after it
};

// Reads the top-level members of an object one by one, so that whatever was read whole before
// a fault (a cut, a stray byte, the size bound) still counts. A member counts once the text
// after it (a comma or the closing brace) shows that its value ended there.
class SettingsReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  SettingsReader(ReadSettings& out, const Settings::Ranges& ranges, const Settings::Choices& choices)
      : out_(out), ranges_(ranges), choices_(choices) {}

  bool null() override { return Scalar(std::nullopt); }
  bool boolean(bool) override { return Scalar(std::nullopt); }
  bool number_integer(number_integer_t v) override { return Scalar(ToInt(v)); }
  bool number_unsigned(number_unsigned_t v) override {
    return Scalar(v > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? std::nullopt
                                                                                   : ToInt(static_cast<std::int64_t>(v)));
  }
  bool number_float(number_float_t, const string_t&) override { return Scalar(std::nullopt); }
  bool string(string_t& v) override { return Scalar(ToWord(std::move(v))); }
  bool binary(binary_t&) override { return Scalar(std::nullopt); }
  bool start_object(std::size_t) override { return Open(true); }
  bool start_array(std::size_t) override { return Open(false); }
  bool key(string_t& k) override {
    if (depth_ == 1) {
      Commit();
      key_ = std::move(k);
    }
    return true;
  }
  bool end_object() override {
    if (--depth_ == 0) {
      Commit();
      out_.whole = true;
    }
    return true;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    out_.whole = false;
    return false;
  }

 private:
  // A member's value as read: a whole number or a word.
  using Stored = std::variant<int, std::string>;

  std::optional<Stored> ToInt(std::int64_t v) const {
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
    if (choices_.contains(key_)) return std::nullopt;  // a key of words holds no number
    const auto range = ranges_.find(key_);
    if (range != ranges_.end() && (v < range->second.least || v > range->second.most)) return std::nullopt;
    return Stored(static_cast<int>(v));
  }

  std::optional<Stored> ToWord(std::string v) const {
    const auto choice = choices_.find(key_);
    if (choice == choices_.end() || std::find(choice->second.begin(), choice->second.end(), v) == choice->second.end())
      return std::nullopt;
    return Stored(std::move(v));
  }

  bool Scalar(std::optional<Stored> value) {
    if (depth_ == 0) return false;  // a bare value: not an object
    if (depth_ == 1) pending_ = {true, value};
    return true;
  }

  bool Open(bool object) {
    if (depth_ == 0) {
      if (!object || out_.object) return false;
      out_.object = true;
    } else if (depth_ == 1) {
      pending_ = {true, std::nullopt};
    }
    ++depth_;
    return true;
  }

  void Commit() {
    if (!pending_.first) return;
    out_.values.erase(key_);
    out_.words.erase(key_);
    if (const Stored* value = pending_.second ? &*pending_.second : nullptr) {
      if (const int* number = std::get_if<int>(value))
        out_.values.insert_or_assign(key_, *number);
      else
        out_.words.insert_or_assign(key_, std::get<std::string>(*value));
    } else {
      out_.badKeys += (out_.badKeys.empty() ? "\"" : ", \"") + Excerpt(key_, 40) + "\"";
    }
    pending_ = {false, std::nullopt};
  }

  ReadSettings& out_;
  const Settings::Ranges& ranges_;
  const Settings::Choices& choices_;
  int depth_ = 0;
  std::string key_;
  std::pair<bool, std::optional<Stored>> pending_{false, std::nullopt};  // a member read, not yet ended
};

ReadSettings ReadWithReader(const std::string& text, const Settings::Ranges& ranges,
                            const Settings::Choices& choices) {
  ReadSettings out;
  SettingsReader reader(out, ranges, choices);
  nlohmann::json::sax_parse(text, &reader);
  return out;
}

// Where the last comma between two members of the outer object is (outside strings and nested
// values), or npos.
std::size_t LastMemberComma(const std::string& text) {
  std::size_t last = std::string::npos;
  int depth = 0;
  bool inString = false, escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      --depth;
    } else if (c == ',' && depth == 1) {
      last = i;
    }
  }
  return last;
}

ReadSettings ReadMembers(const std::string& text, const Settings::Ranges& ranges, const Settings::Choices& choices) {
  ReadSettings out = ReadWithReader(text, ranges, choices);
  if (!out.object || out.whole) return out;
  // A comma shows that the member before it ended, even when nothing follows it: the text up to
  // the outer object's last comma, closed, holds every member that ended.
  const std::size_t comma = LastMemberComma(text);
  if (comma == std::string::npos) return out;
  ReadSettings upToComma = ReadWithReader(text.substr(0, comma) + "}", ranges, choices);
  if (!upToComma.whole) return out;
  upToComma.whole = false;
  return upToComma;
}

[[noreturn]] void ThrowErrno(int error, const std::string& what, const fs::path& path) {
  throw std::system_error(error, std::generic_category(), what + " " + path.string());
}

void WriteAll(int fd, const std::string& text, const fs::path& path) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, "cannot write settings to", path);
    }
    done += static_cast<std::size_t>(n);
  }
}

// The whole new file goes to a temporary file beside the real one and reaches the disk before
// it takes the real one's name, so the old settings stay whole until the new ones are. It is
// named after the real one, so each file's unfinished saves are its own.
fs::path WriteTemporary(const fs::path& file, const std::string& text) {
  std::string name = file.string() + ".tmp-XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) ThrowErrno(errno, "cannot create a temporary settings file in", file.parent_path());
  const fs::path path = name;
  try {
    WriteAll(fd, text, path);
    if (::fsync(fd) != 0) ThrowErrno(errno, "cannot flush settings to", path);
  } catch (...) {
    ::close(fd);
    ::unlink(path.c_str());
    throw;
  }
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(path.c_str());
    ThrowErrno(error, "cannot write settings to", path);
  }
  return path;
}

// Copies `from` to a new file `to`, on the disk when it returns; false when `to` exists.
bool CopyFile(const fs::path& from, const fs::path& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) ThrowErrno(errno, "cannot read", from);
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    if (error == EEXIST) return false;
    ThrowErrno(error, "cannot create", to);
  }
  try {
    char buffer[16384];
    for (;;) {
      const ssize_t n = ::read(in, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ThrowErrno(errno, "cannot read", from);
      if (n == 0) break;
      WriteAll(out, std::string(buffer, static_cast<std::size_t>(n)), to);
    }
    if (::fsync(out) != 0) ThrowErrno(errno, "cannot flush", to);
    const int closed = ::close(out);
    out = -1;
    if (closed != 0) ThrowErrno(errno, "cannot write", to);
  } catch (...) {
    if (out >= 0) ::close(out);
    ::close(in);
    ::unlink(to.c_str());
    throw;
  }
  ::close(in);
  return true;
}

void CreateFolder(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw std::system_error(ec, "cannot create the settings folder " + dir.string());
}

// Makes a rename inside `dir` survive a power cut. Returns errno, or 0.
int SyncFolder(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

std::string ToText(const std::map<std::string, int, std::less<>>& values,
                   const std::map<std::string, std::string, std::less<>>& words) {
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, value] : values) doc[key] = value;
  for (const auto& [key, word] : words) doc[key] = word;
  // A key read from a damaged file need not be UTF-8; it must not stop the save.
  return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace

Settings::Settings(std::filesystem::path dataDir, Ranges ranges, const std::string& fileName, Choices choices)
    : dir_(std::move(dataDir)), file_(dir_ / fileName), ranges_(std::move(ranges)), choices_(std::move(choices)) {
  RemoveUnfinishedSaves();
  Load();
}

std::filesystem::path Settings::DefaultDataDir() {
  // The XDG rules ignore a relative XDG_DATA_HOME.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && *xdg != '\0' && fs::path(xdg).is_absolute()) {
    return fs::path(xdg) / "brushclash";
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return fs::path(home) / ".local" / "share" / "brushclash";
  return fs::path(".") / "brushclash-data";
}

int Settings::GetInt(std::string_view key, int fallback) const {
  const auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

bool Settings::SetInt(std::string_view key, int value) {
  words_.erase(std::string(key));
  values_.insert_or_assign(std::string(key), value);
  return Save();
}

void Settings::Hold(std::string_view key, int value) {
  words_.erase(std::string(key));
  values_.insert_or_assign(std::string(key), value);
}

std::string Settings::GetWord(std::string_view key, std::string_view fallback) const {
  const auto it = words_.find(key);
  return it == words_.end() ? std::string(fallback) : it->second;
}

bool Settings::Has(std::string_view key) const { return values_.contains(key) || words_.contains(key); }

bool Settings::SetWord(std::string_view key, std::string_view word) {
  values_.erase(std::string(key));
  words_.insert_or_assign(std::string(key), std::string(word));
  return Save();
}

const std::string& Settings::Warning() const { return warning_; }

const std::string& Settings::SaveProblem() const { return saveProblem_; }

// A save killed between its temporary file and the rename leaves the temporary file behind;
// nothing else ever reads it. With the settings file a link, the saves go beside its target.
void Settings::RemoveUnfinishedSaves() {
  const auto removeIn = [](const fs::path& file) {
    std::error_code ec;
    const std::string prefix = file.filename().string() + ".tmp-";
    for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.rfind(prefix, 0) == 0 && it->is_regular_file(ec)) fs::remove(it->path(), ec);
    }
  };
  removeIn(file_);
  if (const fs::path target = Target(); target != file_) removeIn(target);
}

void Settings::Load() {
  const TextFile file = TextFile::Read(file_, kMaxFileBytes);
  switch (file.outcome) {
    case TextFile::Outcome::Missing:
      return;  // a first launch
    case TextFile::Outcome::NotRegular:
    case TextFile::Outcome::Unreadable:
      return KeepAside(file.problem, false);
    case TextFile::Outcome::Read:
    case TextFile::Outcome::TooLarge:
      break;
  }
  const ReadSettings read = ReadMembers(file.text, ranges_, choices_);
  values_ = read.values;
  words_ = read.words;
  if (!read.object) return KeepAside("not a JSON object", false);
  // Whatever was read whole is written back, so that the next launch still has it.
  const bool writeBack = !values_.empty() || !words_.empty();
  if (file.outcome == TextFile::Outcome::TooLarge) return KeepAside(file.problem, writeBack);
  if (!read.whole) return KeepAside("not valid JSON", writeBack);
  if (!read.badKeys.empty()) KeepAside("not a value its key may hold: " + read.badKeys, writeBack);
}

void Settings::KeepAside(const std::string& reason, bool writeBack) {
  badFileInPlace_ = true;
  const std::string damaged = "settings file " + file_.string() + " is damaged (" + reason + ")";
  if (!writeBack) {
    // Nothing in it can be read: it goes aside whole, and the first save writes a new one.
    try {
      KeepDamaged(false);
      warning_ = damaged + "; kept as " + keptAside_.string() + ", bad settings read as defaults";
    } catch (const std::system_error& e) {
      warning_ = damaged + " and could not be kept aside (" + e.what() + "); bad settings read as defaults";
    }
    return;
  }
  if (Save()) {
    warning_ = damaged + "; kept as " + keptAside_.string() +
               "; the settings that could be read were written back, the rest read as defaults";
  } else {
    warning_ = damaged + " and stays as it is; the settings that could be read hold for this run only (" +
               saveProblem_ + ")";
  }
}

fs::path Settings::Target() const {
  // A link to a file of the player's is kept: the saves replace the file it names. A link to
  // anything else (a device, a folder, nothing) counts as the file itself.
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(file_, ec))) return file_;
  const fs::path target = fs::canonical(file_, ec);
  return !ec && fs::is_regular_file(target, ec) ? target : file_;
}

// Keeps the damaged file as the first free `settings.json.corrupt-N`. One that still holds
// readable settings stays where it is until its replacement takes its name: it is linked there
// (or, where links cannot be made, copied). Anything else (a folder, a pipe, a device, a file
// with nothing readable) is moved there.
void Settings::KeepDamaged(bool leaveInPlace) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(file_, ec))) {
    badFileInPlace_ = false;  // gone meanwhile: nothing left to keep
    return;
  }
  const fs::path target = Target();
  const bool link = leaveInPlace && fs::is_regular_file(fs::symlink_status(target, ec));
  for (int n = 1; n <= kMaxKeptCopies; ++n) {
    const fs::path candidate = file_.string() + ".corrupt-" + std::to_string(n);
    if (fs::exists(fs::symlink_status(candidate, ec))) continue;
    if (!link) {
      if (::rename(file_.c_str(), candidate.c_str()) != 0) ThrowErrno(errno, "cannot move aside", file_);
    } else if (::link(target.c_str(), candidate.c_str()) != 0) {
      if (errno == EEXIST) continue;
      if (!CopyFile(target, candidate)) continue;
    }
    keptAside_ = candidate;
    badFileInPlace_ = false;
    // The save that follows syncs the folder again; a copy kept is kept even unsynced.
    SyncFolder(dir_);
    return;
  }
  ThrowErrno(EEXIST, "no free name to keep the damaged settings file beside", file_);
}

// The new file is whole on the disk before it takes the real one's name, and a damaged file it
// replaces is kept beside it first: at every moment the disk holds the last readable settings.
bool Settings::Save() {
  try {
    CreateFolder(dir_);
    // Nothing readable is lost by moving a damaged folder, pipe or device aside first.
    if (badFileInPlace_ && !fs::is_regular_file(Target())) KeepDamaged(false);
    const fs::path target = Target();
    const fs::path temporary = WriteTemporary(target, ToText(values_, words_));
    try {
      if (badFileInPlace_) KeepDamaged(true);
    } catch (...) {
      ::unlink(temporary.c_str());
      throw;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
      const int error = errno;
      ::unlink(temporary.c_str());
      ThrowErrno(error, "cannot replace settings file", target);
    }
    // The new file holds the values from here on, even if the folder cannot be synced.
    if (const int error = SyncFolder(target.parent_path()); error != 0)
      ThrowErrno(error, "cannot flush the settings folder", target.parent_path());
  } catch (const std::system_error& e) {
    saveProblem_ = e.what();
    return false;
  }
  saveProblem_.clear();
  return true;
}

}  // namespace platform
