// The phases of a run's tasks, in their order; a failed run stops in one.
#pragma once

#include <cstdint>

enum class RunPhase : std::uint8_t { Manifest, Download, Unpack, Copy, Run, Register };

// The phase's name in the log: "manifest", "download", ...
const wchar_t* RunPhaseName(RunPhase phase);
