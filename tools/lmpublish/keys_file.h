// A key statement file of lmpublish certify (Update.keys), read back for the
// commands that build on it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "release/key_statement.h"

struct KeysFile {
  std::string text;  // the bytes as read
  std::vector<KeyStatement> chain;
};

// The file, read strictly, every statement's signatures holding; nothing
// with a problem line.
std::optional<KeysFile> ReadKeysFile(const std::wstring& path, std::string& problem);
