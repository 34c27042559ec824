// The rebuild-like change of a shared library: five insertions of 3 KB and
// 3000 32-bit values shifted, as a new build of a slightly changed source gives.
#pragma once

#include <string>

namespace bench {

// 5 MiB of a real library (Qt Core where installed, else code-like bytes).
std::string LibraryImage();
// `library` rebuilt: the same bytes with the change applied, fixed by a seed.
std::string RebuiltLibrary(const std::string& library);

}  // namespace bench
