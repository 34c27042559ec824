// lmpublish verify with an address: the download runs in lmpublish-fetch,
// the program installed beside lmpublish.
#pragma once

#include <string>

// Starts lmpublish-fetch with `baseUrl` and `folder` and waits for it; false
// when it cannot be started.
bool RunReleaseFetch(const std::wstring& baseUrl, const std::wstring& folder);
