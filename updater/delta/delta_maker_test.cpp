/*
 * Checks deltas by their effect: each one made here is applied to the old file, and the result
 * must equal the new file byte for byte. A table of old and new pairs covers empty, grown, shrunk,
 * reordered and lightly edited files, and also bounds the delta's size against the plainly
 * deflated new file. The last test runs the same round trip through files on disk. All data comes
 * from seeded generators, so a failure repeats.
 */
#include "delta/delta_maker.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "archive/zip_input.h"
#include "archive/zip_output.h"
#include "delta/delta_applier.h"
#include "test_support.h"

namespace {

// The span only points into the string, which must outlive it.
std::span<const unsigned char> Bytes(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// Random bytes hardly compress, so a small delta can only come from matches with the old file.
std::string Noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(random());
  return out;
}

std::size_t DeflatedSize(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), Z_BEST_COMPRESSION);
  return size;
}

// Code-like bytes: a few hundred distinct words in a random order, so that
// the file compresses about as a program does.
std::string CodeLike(std::size_t size, unsigned seed) {
  // The 512 words of four bytes come from another seed than their order, so the two are not drawn
  // from the same sequence.
  std::mt19937 random(seed);
  const std::string words = Noise(4 * 512, seed + 1);
  std::string out;
  while (out.size() < size) out += words.substr(4 * (random() % 512), 4);
  out.resize(size);
  return out;
}

// Both files are made by functions so that the new one can be derived from the old one when the
// case runs.
struct RoundTrip {
  const char* name;
  std::function<std::string()> oldFile;
  std::function<std::string(const std::string&)> newFile;
  // The delta's size at most this share of the deflated new file (1: no bound).
  double maxShare;
};

TEST(DeltaMaker, EveryDeltaRebuildsTheNewFile) {
  const RoundTrip cases[] = {
      {"both empty", [] { return std::string(); }, [](const std::string&) { return std::string(); }, 1},
      {"from empty", [] { return std::string(); }, [](const std::string&) { return Noise(5000, 1); }, 1.1},
      {"to empty", [] { return Noise(5000, 2); }, [](const std::string&) { return std::string(); }, 1},
      {"identical", [] { return Noise(200000, 3); }, [](const std::string& old) { return old; }, 0.01},
      {"grown", [] { return Noise(100000, 4); }, [](const std::string& old) { return old + Noise(3000, 5); }, 0.05},
      {"shrunk", [] { return Noise(100000, 6); },
       [](const std::string& old) { return old.substr(0, 30000) + old.substr(50000); }, 0.01},
      {"blocks moved",
       [] { return Noise(120000, 7); },
       [](const std::string& old) {
         // The three blocks of 40000 bytes come out in reverse order, followed by 5000 bytes used
         // a second time: 125000 bytes in all. This needs moves backwards in the old file and a
         // source range that is copied twice.
         return old.substr(80000) + old.substr(40000, 40000) + old.substr(0, 40000) + old.substr(90000, 5000);
       },
       0.01},
      {"replaced entirely", [] { return Noise(50000, 8); }, [](const std::string&) { return Noise(60000, 9); }, 1.1},
      {"small file edited", [] { return std::string("hello, world"); },
       [](const std::string&) { return std::string("hello, there, world"); }, 1},
      {"shifted addresses and insertions",
       [] { return CodeLike(300000, 10); },
       [](const std::string& old) {
         std::string out = old;
         std::mt19937 random(11);
         for (int i = 0; i < 200; ++i) {
           // Rounding down to a multiple of four hits whole words, as CodeLike lays them out.
           const std::size_t at = (random() % (out.size() / 4)) * 4;
           std::uint32_t value;
           std::memcpy(&value, out.data() + at, 4);
           // The sum carries into higher bytes, so a changed word differs from the old one in only
           // some of its bytes.
           value += 0x1000;
           std::memcpy(out.data() + at, &value, 4);
         }
         // Each insertion moves everything behind it by 1000 bytes, so later matches lie at a new
         // distance from their source.
         for (int i = 0; i < 3; ++i) out.insert(random() % out.size(), Noise(1000, 12 + i));
         return out;
       },
       0.05},
  };
  for (const RoundTrip& trip : cases) {
    SCOPED_TRACE(trip.name);
    const std::string oldFile = trip.oldFile();
    const std::string newFile = trip.newFile(oldFile);
    const auto patch = delta::MakeDelta(Bytes(oldFile), Bytes(newFile));
    ASSERT_TRUE(patch.has_value());
    // The 100 bytes allow for the header and the three streams, which exist even when there is
    // nothing to store. With both files empty, the deflated file takes 8 bytes and the limit is
    // 108.
    EXPECT_LE(static_cast<double>(patch->size()), trip.maxShare * static_cast<double>(DeflatedSize(newFile)) + 100);

    testsupport::TempDir dir;
    ZipInput patchInput;
    ZipInput oldInput;
    patchInput.OpenMemory(patch->data(), static_cast<std::uint32_t>(patch->size()));
    oldInput.OpenMemory(oldFile.data(), static_cast<std::uint32_t>(oldFile.size()));
    ZipOutput out;
    ASSERT_EQ(out.CreateFile(dir.WPath("new")), ZipResult::Ok);
    EXPECT_EQ(delta::ApplyDelta(patchInput, oldInput, out), delta::DeltaResult::Ok);
    // Closed before the file is read back, so that the comparison sees the finished output.
    out.Close();
    // Compared inside EXPECT_TRUE so that a failure does not print the binary contents; a missing
    // file compares unequal as well.
    EXPECT_TRUE(testsupport::ReadFile(dir.Path("new")) == newFile);
  }
}

TEST(DeltaMaker, FileFormWritesADeltaThatApplies) {
  testsupport::TempDir dir;
  const std::string oldFile = Noise(70000, 20);
  // Dropping the first 1000 bytes shifts every match, and the tail has to travel as new data.
  const std::string newFile = oldFile.substr(1000) + "tail";
  testsupport::WriteFile(dir.Path("old"), oldFile);
  testsupport::WriteFile(dir.Path("new"), newFile);
  ASSERT_TRUE(delta::MakeDeltaFile(dir.WPath("old"), dir.WPath("new"), dir.WPath("d")));
  EXPECT_FALSE(delta::MakeDeltaFile(dir.WPath("missing"), dir.WPath("new"), dir.WPath("e")));
  // A failed call must not leave a file under the delta's name.
  EXPECT_FALSE(testsupport::ReadFile(dir.Path("e")).has_value());
  ASSERT_EQ(delta::ApplyDeltaFile(dir.WPath("d"), dir.WPath("old"), dir.WPath("out"), true), delta::DeltaResult::Ok);
  EXPECT_TRUE(testsupport::ReadFile(dir.Path("out")) == newFile);
}

}  // namespace
