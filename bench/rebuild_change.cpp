/*
 * Makes the old and the new side of a library update. LibraryImage gives exactly 5 MiB;
 * RebuiltLibrary copies its input, shifts values in place and then inserts blocks, so its result
 * is 15,360 bytes longer.
 */
#include "rebuild_change.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

namespace bench {
namespace {

constexpr std::size_t kLibrarySize = 5u << 20;

}  // namespace

std::string LibraryImage() {
  std::ifstream in("/usr/lib/x86_64-linux-gnu/libQt6Core.so.6", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A missing file reads as empty, so it takes this branch as well.
  if (bytes.size() < kLibrarySize) {
    // A few hundred distinct 4-byte words in a random order compress about as code does.
    std::mt19937 random(1);
    std::string words(2048, '\0');
    for (char& c : words) c = static_cast<char>(random());
    bytes.clear();
    while (bytes.size() < kLibrarySize) bytes += words.substr(4 * (random() % 512), 4);
  }
  bytes.resize(kLibrarySize);
  return bytes;
}

std::string RebuiltLibrary(const std::string& library) {
  std::mt19937 random(2);
  std::string out = library;
  for (int i = 0; i < 3000; ++i) {
    // Picks a 4-byte slot: in 5 MiB the last one starts at 5,242,876, so the copy stays inside. A
    // slot may be picked twice.
    const std::size_t at = (random() % (out.size() / 4)) * 4;
    std::uint32_t value;
    std::memcpy(&value, out.data() + at, 4);
    value += 3 * 1024;
    std::memcpy(out.data() + at, &value, 4);
  }
  for (int i = 0; i < 5; ++i) {
    std::string code(3 * 1024, '\0');
    for (char& c : code) c = static_cast<char>(random());
    out.insert(random() % out.size(), code);
  }
  return out;
}

}  // namespace bench
