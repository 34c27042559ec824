/*
 * Maps each run phase to a fixed name for the log.
 */
#include "engine/run_phase.h"

const wchar_t* RunPhaseName(RunPhase phase) {
  switch (phase) {
    case RunPhase::Manifest: return L"manifest";
    case RunPhase::Download: return L"download";
    case RunPhase::Unpack: return L"unpack";
    case RunPhase::Copy: return L"copy";
    case RunPhase::Run: return L"run";
    case RunPhase::Register: return L"register";
  }
  // Reached only by a value outside the enumerators; callers still get a printable string.
  return L"";
}
