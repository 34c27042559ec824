// What applying a delta came to.
#pragma once

namespace delta {

enum class DeltaResult {
  Ok,
  BadDelta,     // not a delta, or damaged: a length out of bounds, a broken stream
  OldMismatch,  // the old file's size is not the one the delta was made from
  NewMismatch,  // the result's CRC-32 is not the one the delta names
  ReadFailed,   // the delta or the old file could not be read
  WriteFailed,  // the result could not be written
};

const wchar_t* DescribeDeltaResult(DeltaResult result);

}  // namespace delta
