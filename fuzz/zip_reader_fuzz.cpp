// Feeds arbitrary bytes to the ZIP reader: opened from memory and from a file,
// listed, looked up, and every entry extracted to memory and to a file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archive/zip_reader.h"
#include "test_support.h"

namespace {

// One folder per process. While an input runs, the reader's root folder (the
// current folder) is a fresh folder in it, so folder entries cannot land
// anywhere else; between inputs the current folder is the fuzzer's own, so
// the corpus paths it was given keep their meaning even when relative.
struct Workspace {
  Workspace() : original(std::filesystem::current_path()) {}
  testsupport::TempDir dir;
  std::filesystem::path original;
};

Workspace& Work() {
  static Workspace workspace;
  return workspace;
}

void Exercise(ZipReader& reader, const std::wstring& outFile, const std::string& outFileUtf8) {
  ZipEntryInfo whole;
  if (reader.GetEntry(-1, &whole) != ZipResult::Ok) return;
  std::vector<unsigned char> piece(1000);
  const int count = whole.index;
  for (int i = -1; i <= count; ++i) {
    ZipEntryInfo info;
    ZipEntryFormat format;
    reader.GetEntry(i, &info);
    reader.GetEntryFormat(i, &format);
    if (i >= 0 && i < count && !info.name.empty()) {
      int index = -1;
      reader.FindEntry(info.name, true, &index, nullptr);
      reader.FindEntry(info.name, false, &index, &info);
    }
    for (int guard = 0; guard < 100000; ++guard)
      if (reader.ExtractEntry(i, piece.data(), static_cast<std::uint32_t>(piece.size()), ZipSourceKind::Memory) !=
          ZipResult::MoreData)
        break;
    // An entry may make its file read-only; the next one must still be written.
    if (reader.ExtractEntry(i, outFile.c_str(), 0, ZipSourceKind::FileName) == ZipResult::Ok) {
      std::error_code ec;
      std::filesystem::permissions(outFileUtf8, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
  }
  int index = -1;
  reader.FindEntry(L"missing.dll", true, &index, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Workspace& work = Work();
  std::error_code ec;
  std::filesystem::create_directory(work.dir.Path("root"), ec);
  std::filesystem::current_path(work.dir.Path("root"), ec);
  const std::string archive = work.dir.Path("input.zip");
  const std::string outFileUtf8 = work.dir.Path("out.bin");
  const std::wstring outFile = testsupport::W(outFileUtf8);
  {
    ZipReader reader;
    if (reader.Open(data, static_cast<std::uint32_t>(size), ZipSourceKind::Memory) == ZipResult::Ok)
      Exercise(reader, outFile, outFileUtf8);
  }
  if (std::FILE* f = std::fopen(archive.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
    ZipReader reader;
    if (reader.Open(testsupport::W(archive).c_str(), 0, ZipSourceKind::FileName) == ZipResult::Ok)
      Exercise(reader, outFile, outFileUtf8);
  }
  std::filesystem::current_path(work.original, ec);
  std::filesystem::remove_all(work.dir.Path("root"), ec);
  return 0;
}
