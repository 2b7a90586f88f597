#include "app/settings_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/text.h"

namespace settings {

std::string NextToken(std::string_view text, std::string_view delimiters, TokenCursor& cursor) {
  if (cursor.finished) return {};
  size_t i = cursor.position;
  while (i < text.size() && delimiters.find(text[i]) != std::string_view::npos) ++i;
  if (i >= text.size()) {
    cursor.finished = true;
    cursor.position = text.size();
    return {};
  }
  const size_t start = i;
  while (i < text.size() && delimiters.find(text[i]) == std::string_view::npos) ++i;
  // Past the delimiter that ends the token, or past the end of the text.
  cursor.position = i + 1;
  return std::string(text.substr(start, i - start));
}

std::string RemoveBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != ' ') out.push_back(c);
  }
  return out;
}

std::optional<std::string> FindSection(std::string_view text, std::string_view name) {
  TokenCursor cursor;
  while (!cursor.finished && cursor.position < text.size()) {
    const std::string token = NextToken(text, "[]", cursor);
    if (cursor.finished) break;
    if (EqualsIgnoringCase(RemoveBlanks(token), name)) {
      std::string body = NextToken(text, "[]", cursor);
      if (body.empty()) return std::nullopt;
      return body;
    }
  }
  return std::nullopt;
}

void ParseBody(std::string_view body, const std::function<void(const std::string&, const std::string&)>& onPair) {
  static constexpr std::string_view kDelimiters = "=\r\n";
  TokenCursor cursor;
  while (cursor.position < body.size()) {
    const std::string key = NextToken(body, kDelimiters, cursor);
    if (cursor.finished) break;
    const std::string value = NextToken(body, kDelimiters, cursor);
    onPair(RemoveBlanks(key), RemoveBlanks(value));
    if (cursor.finished) break;
  }
}

Section::Section(std::string_view body) {
  ParseBody(body, [this](const std::string& key, const std::string& value) { pairs_.emplace_back(key, value); });
}

std::optional<std::string> Section::Value(std::string_view key) const {
  for (auto it = pairs_.rbegin(); it != pairs_.rend(); ++it) {
    if (EqualsIgnoringCase(it->first, key)) return it->second;
  }
  return std::nullopt;
}

bool Section::Int(std::string_view key, int& out) const {
  const auto value = Value(key);
  if (!value) return false;
  out = ToInt(*value);
  return true;
}

bool Section::Text(std::string_view key, std::string& out) const {
  const auto value = Value(key);
  if (!value) return false;
  out = *value;
  return true;
}

int ToInt(std::string_view value) {
  size_t i = 0;
  while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
    negative = value[i] == '-';
    ++i;
  }
  long long magnitude = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (value[i] - '0');
    if (magnitude > static_cast<long long>(INT_MAX) + 1) magnitude = static_cast<long long>(INT_MAX) + 1;
  }
  long long result = negative ? -magnitude : magnitude;
  if (result > INT_MAX) result = INT_MAX;
  if (result < INT_MIN) result = INT_MIN;
  return static_cast<int>(result);
}

SectionWriter::SectionWriter(std::string_view name) {
  out_.append("[").append(name).append("]\r\n");
}

SectionWriter& SectionWriter::Int(std::string_view key, int value) {
  return Text(key, std::to_string(value));
}

SectionWriter& SectionWriter::Hex2(std::string_view key, uint8_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const char text[2] = {kDigits[value >> 4], kDigits[value & 0x0F]};
  return Text(key, std::string_view(text, 2));
}

SectionWriter& SectionWriter::Text(std::string_view key, std::string_view value) {
  out_.append(key).append(" = ").append(value).append("\r\n");
  return *this;
}

std::string SectionWriter::Finish() const { return out_ + "\r\n"; }

}  // namespace settings

void CSettingsArchive::WriteString(std::string_view text) {
  if (storing_ && output_ != nullptr) output_->append(text);
}

std::string_view CSettingsArchive::SharedText() const {
  if (storing_ || shared_ == nullptr) return {};
  return *shared_;
}

std::optional<settings::Section> CSettingsArchive::ReadSection(std::string_view name) const {
  if (storing_) return std::nullopt;
  const auto body = settings::FindSection(SharedText(), name);
  if (!body) return std::nullopt;
  return settings::Section(*body);
}

FileRead ReadFile(const std::string& path, std::string& content, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return FileRead::Missing;
    if (error != nullptr) *error = std::strerror(errno);
    return FileRead::Failed;
  }
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n == 0) break;
    if (errno == EINTR) continue;
    // Read only in part: what came is not the file.
    if (error != nullptr) *error = std::strerror(errno);
    ::close(fd);
    return FileRead::Failed;
  }
  ::close(fd);
  content = std::move(text);
  return FileRead::Ok;
}

bool ReadWholeFile(const std::string& path, std::string& content) { return ReadFile(path, content) == FileRead::Ok; }

namespace {
// The file a path names: the end of a chain of symbolic links, or the path itself.
std::string ResolveLinks(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string target(static_cast<size_t>(PATH_MAX), '\0');
    const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n <= 0) return current;
    target.resize(static_cast<size_t>(n));
    if (target.front() != '/') {
      const size_t slash = current.find_last_of('/');
      if (slash != std::string::npos) target = current.substr(0, slash + 1) + target;
    }
    current = target;
  }
  return current;
}
}  // namespace

bool WriteFileAtomically(const std::string& requested, std::string_view content, std::string* error) {
  auto fail = [&](const std::string& what, int code) {
    if (error != nullptr) *error = what + ": " + std::strerror(code);
    return false;
  };
  // Through a symbolic link to its target: replacing the link itself would cut it loose.
  const std::string path = ResolveLinks(requested);
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp = folder + (folder.back() == '/' ? "" : "/") + "." + base + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return fail("cannot create a temporary file in " + folder, errno);
  size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      return fail("cannot write " + temp, code);
    }
    written += static_cast<size_t>(n);
  }
  // mkstemp creates the file 0600: an existing file keeps its own permissions, a new one gets
  // what any program's new file gets.
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) {
    ::fchmod(fd, old.st_mode & 07777);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  const bool synced = ::fsync(fd) == 0;
  const int syncCode = errno;
  const bool closed = ::close(fd) == 0;
  if (!synced || !closed) {
    const int code = synced ? errno : syncCode;
    ::unlink(temp.c_str());
    return fail("cannot complete " + temp, code);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int code = errno;
    ::unlink(temp.c_str());
    return fail("cannot replace " + path, code);
  }
  // The rename itself is only durable once the folder is.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}
