// PNG files of the window tests' screenshots: 8-bit RGB, one zlib stream.
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/win32/test_screen.h"

namespace win32test {

namespace {

// Most significant byte first, as PNG requires: 0x00000102 is written as 00 00 01 02.
void PutWord(std::vector<unsigned char>& out, std::uint32_t word) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(word >> shift));
}

// The length counts the data alone, while the checksum covers type and data, which is why the two
// are joined in `body` first. `type` must have at least four characters.
void PutChunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data) {
  PutWord(out, static_cast<std::uint32_t>(data.size()));
  std::vector<unsigned char> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  PutWord(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

}  // namespace

bool SaveArtifact(const PixelImage& image, const std::string& name) {
  const char* folder = std::getenv("LMU_ARTIFACTS_DIR");
  // Without the environment variable nothing is saved and the result is false, so a test that
  // expects true needs it set.
  if (folder == nullptr || image.IsNull()) return false;
  std::vector<unsigned char> raw;
  for (int y = 0; y < image.height(); ++y) {
    // Each row starts with its filter byte, so a 2 by 2 picture takes 2 * (1 + 6) = 14 bytes.
    raw.push_back(0);  // no filter
    for (int x = 0; x < image.width(); ++x) {
      COLORREF c = image.At(x, y);
      raw.insert(raw.end(), {static_cast<unsigned char>(GetRValue(c)), static_cast<unsigned char>(GetGValue(c)),
                             static_cast<unsigned char>(GetBValue(c))});
    }
  }
  // The bound is the worst case; compress replaces it with the real size, to which the buffer is
  // then cut.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<unsigned char> packed(packedSize);
  if (compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())) != Z_OK) return false;
  packed.resize(packedSize);

  std::vector<unsigned char> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned char> header;
  PutWord(header, static_cast<std::uint32_t>(image.width()));
  PutWord(header, static_cast<std::uint32_t>(image.height()));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter method, no interlace
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", packed);
  PutChunk(file, "IEND", {});

  std::error_code error;
  // An error here is not reported by itself; a folder that is still missing makes fopen fail.
  std::filesystem::create_directories(folder, error);
  std::string path = std::string(folder) + "/" + name;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  // fclose comes first so that the file is closed even after a short write, and a failure to flush
  // counts too.
  return std::fclose(out) == 0 && written;
}

}  // namespace win32test
