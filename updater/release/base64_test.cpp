/*
 * Checks Base64 in both directions with the RFC's vectors and with all 256 byte values, then
 * checks that decoding refuses texts that are not canonical.
 */
#include "release/base64.h"

#include <gtest/gtest.h>

namespace {

TEST(Base64, Rfc4648Vectors) {
  const std::pair<const char*, const char*> rows[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"}};
  for (const auto& [bytes, text] : rows) {
    EXPECT_EQ(Base64Encode(bytes), text);
    EXPECT_EQ(Base64Decode(text), std::string(bytes));
  }
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  EXPECT_EQ(Base64Decode(Base64Encode(all)), all);
}

TEST(Base64, RefusesWhatIsNotCanonical) {
  // "Zh==" differs from the valid "Zg==" only in the bits that padding leaves unused.
  for (const char* text : {"Zg=", "Zg", "Z===", "Zh==", "Zm9=", "Zm=v", "Zm9v\n", "Zm 9", "Zm9v====", "=Zm9"})
    EXPECT_FALSE(Base64Decode(text)) << text;
}

}  // namespace
