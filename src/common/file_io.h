#pragma once
// Whole files: read at once, written atomically. Settings documents, the macro file, logs and
// the bench program's port settings.
#include <string>
#include <string_view>

enum class FileRead { Ok, Missing, Failed };
// Reads the whole file. Missing when there is no such file; Failed (with the reason in `error`)
// when it exists but cannot be read whole. `content` is only set on Ok.
FileRead ReadFile(const std::string& path, std::string& content, std::string* error = nullptr);
bool ReadWholeFile(const std::string& path, std::string& content);
// Writing goes to a temporary file in the same folder that is renamed over the target only once
// complete and synced, so a failure never destroys the old file. A symbolic link is written
// through (its target is replaced, the link stays); an existing file keeps its permissions.
bool WriteFileAtomically(const std::string& path, std::string_view content, std::string* error = nullptr);
