#include "platform/files/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace platform {

namespace {

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "is a directory, not a file";
  if (S_ISFIFO(mode)) return "is a pipe, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
  if (S_ISSOCK(mode)) return "is a socket, not a regular file";
  return "is not a regular file";
}

std::string ErrorText(int error) { return std::generic_category().message(error); }

// The length of the well-formed UTF-8 sequence of two to four bytes at `at` (no overlong form,
// no surrogate, nothing past U+10FFFF), or 0.
std::size_t Utf8Length(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  return length;
}

}  // namespace

TextFile TextFile::Read(const std::filesystem::path& path, std::size_t maxBytes) {
  TextFile file;
  // Opening a pipe for reading waits for a writer unless it is opened without blocking.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    file.outcome = error == ENOENT || error == ENOTDIR ? Outcome::Missing : Outcome::Unreadable;
    file.problem = error == ENOENT || error == ENOTDIR ? "does not exist" : "cannot be read (" + ErrorText(error) + ")";
    return file;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    file.outcome = Outcome::NotRegular;
    file.problem = KindOf(info.st_mode);
    ::close(fd);
    return file;
  }
  // A regular file never blocks; the flag only mattered for the open.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file.outcome = Outcome::Read;
  char buffer[16384];
  for (;;) {
    const std::size_t room = maxBytes + 1 - file.text.size();
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, room));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      file.outcome = Outcome::Unreadable;
      file.problem = "cannot be read (" + ErrorText(errno) + ")";
      break;
    }
    file.text.append(buffer, static_cast<std::size_t>(n));
    if (file.text.size() > maxBytes) {
      file.text.resize(maxBytes);
      file.outcome = Outcome::TooLarge;
      file.problem = "is larger than " + std::to_string(maxBytes) + " bytes";
      break;
    }
  }
  ::close(fd);
  return file;
}

std::string Excerpt(const std::string& raw, std::size_t maxChars) {
  // A quoted value must not break the message's one line, nor move the terminal's cursor, nor
  // hand the terminal a byte that is not UTF-8.
  std::string text;
  for (std::size_t i = 0; i < raw.size();) {
    const auto byte = static_cast<unsigned char>(raw[i]);
    if (const std::size_t length = Utf8Length(raw, i); byte >= 0x80 && length > 0) {
      text.append(raw, i, length);
      i += length;
      continue;
    }
    if (byte < 0x20 || byte >= 0x7f) {
      static const char* const kHex = "0123456789abcdef";
      text += byte == '\n' ? std::string("\\n") : std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
    } else {
      text += raw[i];
    }
    ++i;
  }
  if (text.size() <= maxChars) return text;
  const std::size_t keep = maxChars / 2;
  // Cut on character boundaries: never inside a UTF-8 sequence.
  auto back = [&](std::size_t at) {
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
  };
  const std::size_t headEnd = back(keep);
  const std::size_t tailBegin = back(text.size() - keep);
  return text.substr(0, headEnd) + "..." + text.substr(tailBegin) + " (" + std::to_string(text.size()) +
         " characters)";
}

}  // namespace platform
