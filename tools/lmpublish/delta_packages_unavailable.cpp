// Where libdivsufsort is missing (the Windows build): no deltas are made.
#include "delta_packages.h"

bool CanMakeDeltas() { return false; }

std::vector<std::string> MakeDeltaPackages(const std::vector<ReleaseFile>&, const DeltaJob&,
                                           std::vector<delta::DeltaEntry>&) {
  return {"this lmpublish cannot make deltas: it was built without libdivsufsort"};
}
