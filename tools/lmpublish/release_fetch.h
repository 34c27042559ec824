// A served release copied into a folder for lmpublish verify. The only part
// of lmpublish that speaks HTTP; it is linked into the program alone.
#pragma once

#include <string>

// Downloads Update.sig, Update.ini and the package of every task of that
// Update.ini from `baseUrl` into `folder`. Files the server does not give
// are left out; the checks of the folder report them.
void FetchRelease(const std::wstring& baseUrl, const std::wstring& folder);
