/*
 * Turns the outcome of applying a delta into fixed text, which callers must not free.
 */
#include "delta/delta_result.h"

namespace delta {

const wchar_t* DescribeDeltaResult(DeltaResult result) {
  switch (result) {
    case DeltaResult::Ok: return L"applied";
    case DeltaResult::BadDelta: return L"the delta is damaged";
    case DeltaResult::OldMismatch: return L"the installed file's size is not the delta's source's";
    case DeltaResult::NewMismatch: return L"the result's CRC-32 is not the delta's";
    case DeltaResult::ReadFailed: return L"the delta or the installed file could not be read";
    case DeltaResult::WriteFailed: return L"the result could not be written";
  }
  // Reached only by a value outside the enumerators; without a default label, compilers can warn
  // about an outcome left out above.
  return L"unknown";
}

}  // namespace delta
