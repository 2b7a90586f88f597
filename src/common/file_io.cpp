#include "common/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

FileRead ReadFile(const std::string& path, std::string& content, std::string* error, size_t limit) {
  const auto fail = [error](std::string reason) {
    if (error != nullptr) *error = std::move(reason);
    return FileRead::Failed;
  };
  // Non-blocking, so that opening a FIFO does not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return FileRead::Missing;
    return fail(std::strerror(errno));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return fail(std::strerror(e));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(S_ISDIR(st.st_mode) ? "it is a folder, not a file" : "it is not a regular file");
  }
  const std::string tooLarge = "it is larger than " + (limit % (1024 * 1024) == 0
                                                           ? std::to_string(limit / (1024 * 1024)) + " MiB"
                                                           : std::to_string(limit) + " bytes");
  if (static_cast<unsigned long long>(st.st_size) > limit) {
    ::close(fd);
    return fail(tooLarge);
  }
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<size_t>(n));
      if (text.size() > limit) {  // it grew while being read
        ::close(fd);
        return fail(tooLarge);
      }
      continue;
    }
    if (n == 0) break;
    if (errno == EINTR) continue;
    // Read only in part: what came is not the file.
    const int e = errno;
    ::close(fd);
    return fail(std::strerror(e));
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
