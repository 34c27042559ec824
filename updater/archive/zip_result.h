// Result codes of the ZIP reader and writer, and the kinds of sources and targets.
#pragma once

#include <cstdint>

// X(name, value): the one list of results.
#define LMU_ZIP_RESULTS(X)      \
  X(Ok, 0)                      \
  X(NoDuplicate, 0x100)         \
  X(NoFile, 0x200)              \
  X(NoAlloc, 0x300)             \
  X(WriteFailed, 0x400)         \
  X(NotFound, 0x500)            \
  X(MoreData, 0x600)            \
  X(Corrupt, 0x700)             \
  X(ReadFailed, 0x800)          \
  X(BadArgs, 0x10000)           \
  X(BadMemSize, 0x30000)        \
  X(EarlierFailure, 0x40000)    \
  X(CentralWritten, 0x50000)    \
  X(SizeMismatch, 0x60000)      \
  X(WrongKind, 0x80000)         \
  X(NotReady, 0x1000000)        \
  X(SeekFailed, 0x2000000)      \
  X(CannotRewrite, 0x4000000)   \
  X(CodecFailed, 0x5000000)     \
  /* a size, an offset or the entry count would need ZIP64 */ \
  X(TooLarge, 0x6000000)        \
  /* Open: no end record found, or a seek or read failed */ \
  X(EndRecordNotFound, -1)      \
  /* Open: the end record contradicts itself */ \
  X(EndRecordInconsistent, -103)

enum class ZipResult : std::int32_t {
#define LMU_ZIP_RESULT_ENUM(name, value) name = (value),
  LMU_ZIP_RESULTS(LMU_ZIP_RESULT_ENUM)
#undef LMU_ZIP_RESULT_ENUM
};

// The code's name ("Corrupt"), or "unknown".
const char* ZipResultName(ZipResult result);

// What a source or target argument is. Handle: a pointer to a
// platform::NativeHandle (a descriptor, or a Windows HANDLE) of an open file. FileName: a null-terminated wide path. Memory: a block.
enum class ZipSourceKind : std::int32_t {
  Handle = 1,
  FileName = 2,
  Memory = 3,
  Folder = 4,  // writer entries only
};
