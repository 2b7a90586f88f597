#pragma once
// Whole files: read at once, written atomically. Settings documents, the macro file, logs and
// the bench program's port settings.
#include <cstddef>
#include <string>
#include <string_view>

enum class FileRead { Ok, Missing, Failed };
// Settings and macro files are small; anything larger is not one of them.
inline constexpr size_t kTextFileLimit = 1024 * 1024;
// Reads the whole file. Missing when there is no such file; Failed (with the reason in `error`)
// when it exists but cannot be read whole, is not a regular file (a folder, a FIFO, a device)
// or holds more than `limit` bytes. `content` is only set on Ok.
FileRead ReadFile(const std::string& path, std::string& content, std::string* error = nullptr,
                  size_t limit = kTextFileLimit);
bool ReadWholeFile(const std::string& path, std::string& content);
// Writing goes to a temporary file in the same folder that is renamed over the target only once
// complete and synced, so a failure never destroys the old file. A symbolic link is written
// through (its target is replaced, the link stays); an existing file keeps its permissions.
bool WriteFileAtomically(const std::string& path, std::string_view content, std::string* error = nullptr);
