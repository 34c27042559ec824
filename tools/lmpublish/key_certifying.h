// lmpublish certify: a key statement signed by the root key, written after
// the changes of root that lead to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "certify_options.h"

// Writes `options.outFile` (in one rename): the changes of root of
// `options.chainFile`, if given, then the new statement, signed by the root
// of `options.rootKeyFile` and, with `options.previousRootKeyFile`, by that
// old root too. `now` is Unix time. One line per problem; nothing is written
// when there are any.
std::vector<std::string> CertifyKeys(const CertifyOptions& options, std::int64_t now);
