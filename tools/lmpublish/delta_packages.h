// The deltas of a release: for each file that differs from its copy in an
// earlier build, one delta from that copy, kept only when it is under half
// the file's package.
#pragma once

#include <string>
#include <vector>

#include "delta/delta_list.h"
#include "release_file.h"

struct DeltaJob {
  std::wstring buildFolder;
  std::wstring outFolder;
  std::vector<std::wstring> oldBuilds;  // --delta-from, in the order given
};

// False where lmpublish was built without the suffix sort deltas need.
bool CanMakeDeltas();

// Writes the deltas into the output folder (`files` with their crc and
// zipSize set) and lists them in `made`. One line per problem.
std::vector<std::string> MakeDeltaPackages(const std::vector<ReleaseFile>& files, const DeltaJob& job,
                                           std::vector<delta::DeltaEntry>& made);
