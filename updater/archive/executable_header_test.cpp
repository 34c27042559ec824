/*
 * Builds small imitation programs as strings, writes each to the same temporary file and checks
 * whether it is recognised. The table varies the signature, the offset close to the end of the
 * file, the file size and the leading letters.
 */
#include "archive/executable_header.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

std::string Program(std::uint32_t offset, const std::string& signature, std::size_t size) {
  std::string s(size, '\0');
  s[0] = 'M';
  s[1] = 'Z';
  // The offset goes in as little-endian bytes from 60 on; the bound on 60 + i lets the 40-byte
  // case be built without writing past its end.
  for (std::size_t i = 0; i < 4 && 60 + i < size; ++i) s[60 + i] = static_cast<char>((offset >> (8 * i)) & 0xFF);
  if (offset + signature.size() <= size) s.replace(offset, signature.size(), signature);
  return s;
}

TEST(ExecutableHeader, RecognisesTheFourSignaturesOnly) {
  // The explicit length keeps the two zero bytes, at which a plain literal would end.
  const std::string pe("PE\0\0", 4), ne("NE\0\0", 4), le("LE\0\0", 4), mz("MZ\0\0", 4);
  struct Case {
    const char* what;
    std::string bytes;
    bool executable;
  } cases[] = {
      {"PE", Program(128, pe, 512), true},
      {"NE", Program(128, ne, 512), true},
      {"LE", Program(128, le, 512), true},
      {"MZ at the offset", Program(128, mz, 512), true},
      {"PE without the two zero bytes", Program(128, "PEXX", 512), false},
      {"offset + 52 reaches the end", Program(460, pe, 512), false},
      {"offset + 52 just inside", Program(459, pe, 512), true},
      {"huge offset", Program(0xFFFFFFF0u, pe, 512), false},
      {"text file", std::string(512, 'a'), false},
      {"40 bytes", Program(0, "", 40), false},
      {"no MZ", "ZM" + Program(128, pe, 512).substr(2), false},
  };
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    testsupport::WriteFile(dir.Path("f"), c.bytes);
    platform::File f = platform::File::Open(dir.WPath("f"), platform::File::Mode::Read);
    EXPECT_EQ(HasExecutableHeader(f, c.bytes.size()), c.executable) << c.what;
  }
}

}  // namespace
