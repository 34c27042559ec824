/*
 * Builds the manifest text in memory and, separately, puts finished bytes on disk. ManifestText
 * turns each ReleaseFile into one block of encoded lines; WriteFileAtomically knows nothing of
 * that format and takes any bytes.
 */
#include "manifest_writer.h"

#include <cstdio>

#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/text_convert.h"

namespace {

void Line(std::string& out, const std::wstring& text) {
  std::string encoded;
  platform::WideToCp936(text, encoded);
  out += encoded;
  out += "\r\n";
}

}  // namespace

std::wstring CrcText(std::uint32_t crc) {
  // A 32-bit value has at most eight hexadecimal digits, so 16 characters leave room for the end
  // mark.
  char text[16];
  std::snprintf(text, sizeof text, "%x", crc);
  return platform::Utf8ToWide(text);
}

std::wstring TargetPathOf(const ReleaseFile& file) {
  // "bin/a.dll" becomes "@appdir@\bin\a.dll".
  std::wstring target = L"@appdir@\\" + file.relative;
  for (wchar_t& c : target)
    if (c == L'/') c = L'\\';
  return target;
}

std::string ManifestText(const std::vector<ReleaseFile>& files) {
  std::string out;
  for (const ReleaseFile& file : files) {
    // ReadPreviousManifest expects src to crc on consecutive lines in this order, so the order
    // must stay.
    Line(out, L"task");
    Line(out, L"src=" + file.name);
    Line(out, L"url=@downloadroot@/" + file.name);
    Line(out, L"targetpath=" + TargetPathOf(file));
    Line(out, L"length=" + std::to_wstring(file.size));
    Line(out, L"zipsize=" + std::to_wstring(file.zipSize));
    Line(out, L"crc=" + CrcText(file.crc));
    if (!file.action.empty()) Line(out, L"action=" + file.action);
    Line(out, L"taskend");
  }
  return out;
}

bool WriteFileAtomically(const std::wstring& path, const std::string& bytes) {
  const std::wstring temporary = path + L".part";
  platform::File file = platform::File::Open(temporary, platform::File::Mode::CreateTruncate);
  // Synced before the rename, so `path` never names data still waiting to be written.
  bool ok = file.IsOpen() && file.Write(bytes.data(), bytes.size()) == bytes.size() && file.Sync();
  // Close stands first so that it runs even after a failed write.
  ok = file.Close() && ok;
  ok = ok && platform::RenameFile(temporary, path);
  if (!ok) platform::DeleteFile(temporary);
  return ok;
}
