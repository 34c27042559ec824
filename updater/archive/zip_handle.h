// One opaque handle for reader and writer objects, so that one Close serves
// both. Every operation checks the handle first: null gives BadArgs, a handle
// of the other kind gives WrongKind.
#pragma once

#include <cstdint>
#include <string_view>

#include "archive/zip_entry_info.h"
#include "archive/zip_reader.h"
#include "archive/zip_result.h"

namespace zip {

class Archive;
using Handle = Archive*;

// Null when the archive could not be opened or created; `result` (when given)
// tells why.
Handle Open(const void* source, std::uint32_t size, ZipSourceKind kind, ZipResult* result = nullptr);
Handle Create(void* target, std::uint32_t size, ZipSourceKind kind, ZipResult* result = nullptr);

ZipResult GetEntry(Handle archive, int index, ZipEntryInfo* info);
ZipResult GetEntryFormat(Handle archive, int index, ZipEntryFormat* format);
ZipResult FindEntry(Handle archive, std::wstring_view name, bool ignoreCase, int* index, ZipEntryInfo* info);
ZipResult ExtractEntry(Handle archive, int index, const void* target, std::uint32_t size, ZipSourceKind kind);
ZipResult AddEntry(Handle archive, std::wstring_view name, const void* source, std::uint32_t size,
                   ZipSourceKind kind);
// Closes and frees the object behind the handle, of either kind.
ZipResult Close(Handle archive);

}  // namespace zip
