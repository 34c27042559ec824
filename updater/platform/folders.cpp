/*
 * Finds the documents, system and program folders from environment variables, the user-dirs.dirs
 * file and /proc. An unset variable and an empty one count the same, so either falls through to
 * the next source. DocumentsFolder tries its sources in order and stops at the first that gives
 * text. Whether the folder exists is not checked.
 */
#include "platform/folders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/path_parts.h"
#include "platform/text_convert.h"

namespace platform {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// The value of XDG_DOCUMENTS_DIR in user-dirs.dirs, with $HOME expanded.
std::string FromUserDirs(const std::string& home) {
  std::string config = Env("XDG_CONFIG_HOME");
  if (config.empty()) {
    if (home.empty()) return {};
    config = home + "/.config";
  }
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=";
  while (std::getline(in, line)) {
    // Leading blanks are skipped; a line starting with '#' or another key fails the comparison.
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // With a home of /home/u, "$HOME/Docs" loses its first 5 characters and becomes /home/u/Docs.
    if (value.rfind("$HOME", 0) == 0) {
      if (home.empty()) return {};
      value = home + value.substr(5);
    }
    // The first matching line decides, even when its value is empty or relative: DocumentsFolder
    // then falls back to Documents under the home folder.
    return value.empty() || value.front() != '/' ? std::string() : value;
  }
  return {};
}

}  // namespace

std::wstring DocumentsFolder() {
  std::string direct = Env("XDG_DOCUMENTS_DIR");
  if (!direct.empty()) return Utf8ToWide(direct);
  std::string home = Env("HOME");
  std::string fromFile = FromUserDirs(home);
  if (!fromFile.empty()) return Utf8ToWide(fromFile);
  if (!home.empty()) return Utf8ToWide(home + "/Documents");
  return {};
}

std::wstring SystemFolder() {
  std::string dir = Env("LMUPDATE_SYSTEM_DIR");
  return Utf8ToWide(dir.empty() ? std::string("/usr/local/lib") : dir);
}

std::wstring ProgramFolder() {
  std::error_code error;
  // The overload with an error code reports a failed read without throwing.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::wstring() : FolderOf(Utf8ToWide(program.string()));
}

}  // namespace platform
