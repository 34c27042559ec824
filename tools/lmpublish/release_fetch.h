// A served release copied into a folder for lmpublish verify. The only part
// of lmpublish that speaks HTTP; it runs in lmpublish-fetch, a program of its
// own, so that lmpublish itself links no HTTP client.
#pragma once

#include <string>

// Downloads Update.sig, the Update.keys it names, Update.ini and the package
// of every task of that Update.ini from `baseUrl` into `folder`. Files the server does not give
// are left out (the checks of the folder report them); why each failed is
// written to standard error.
void FetchRelease(const std::wstring& baseUrl, const std::wstring& folder);
