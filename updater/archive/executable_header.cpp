/*
 * Decides from two small blocks, the first 64 bytes and the four at the offset they hold, whether
 * a file is a program; a failed seek, a short read or too small a size gives false.
 */
#include "archive/executable_header.h"

#include "archive/little_endian.h"

namespace {

bool ReadExactly(platform::File& file, std::uint64_t at, unsigned char* buffer, std::size_t length) {
  if (!file.Seek(static_cast<std::int64_t>(at))) return false;
  std::size_t done = 0;
  while (done < length) {
    long long n = file.Read(buffer + done, length - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool HasExecutableHeader(platform::File& file, std::uint64_t size) {
  if (size <= 40) return false;
  unsigned char head[64];
  const std::size_t headLength = size < sizeof head ? static_cast<std::size_t>(size) : sizeof head;
  if (!ReadExactly(file, 0, head, headLength) || head[0] != 'M' || head[1] != 'Z' || headLength < 64) return false;
  const std::uint64_t h = GetLe32(head + 60);
  // The sum is made in 64 bits, so an offset such as 0xFFFFFFF0 cannot wrap past the check.
  if (h + 52 >= size) return false;
  unsigned char signature[4];
  if (!ReadExactly(file, h, signature, sizeof signature)) return false;
  const std::uint32_t value = GetLe32(signature);
  return value == 0x00004550 || value == 0x0000454E || value == 0x0000454C || value == 0x00005A4D;
}
