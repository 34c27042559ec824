// One "key = value" line of the update manifest, readable without an engine,
// so that the tools read manifests as the updater does.
#pragma once

#include <string>

// Splits `line` at its last "="; true when the part before it, without
// spaces, is `key`. `value` is then the rest, without leading spaces when
// `trimValue` is set.
bool ReadManifestKeyValue(const std::wstring& line, const wchar_t* key, std::wstring& value, bool trimValue);
