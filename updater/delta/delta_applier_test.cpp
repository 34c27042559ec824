/*
 * Builds small deltas by hand, runs them through the applier and compares the result code and,
 * where it matters, the bytes written. HandDelta holds the plain parts of a delta; a test alters
 * them, Encode compresses the streams and puts a header before them, and Apply hands that to
 * ApplyDelta from memory and reads the output file back. Damage to the parts still gets matching
 * stream lengths, so it passes the header and reaches the record and segment checks. Damage to the
 * header goes through the `edit` callback. The last test runs ApplyDeltaFile on real files.
 */
#include "delta/delta_applier.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "archive/zip_input.h"
#include "archive/zip_output.h"
#include "delta/delta_format.h"
#include "test_support.h"

namespace {

using delta::DeltaResult;
using delta::Record;

// compressBound gives room for the worst case, so the call below cannot run out of space. Empty
// data still gives a complete zlib stream, which the applier needs for each of its three streams.
std::string Deflate(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  // `size` goes in as the capacity and comes back as the compressed length; without the resize
  // below, the unused zeros would count as part of the stream.
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), Z_BEST_COMPRESSION);
  out.resize(size);
  return out;
}

std::uint32_t Crc(const std::string& data) {
  return static_cast<std::uint32_t>(
      crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string Records(const std::vector<Record>& records) {
  std::string out;
  for (const Record& record : records) {
    unsigned char raw[delta::kRecordSize];
    delta::EncodeRecord(record, raw);
    out.append(reinterpret_cast<const char*>(raw), sizeof raw);
  }
  return out;
}

// A delta written by hand: the header follows the given old and new files;
// `edit` may change the header before it is encoded.
struct HandDelta {
  // Sixteen bytes, so a position of 16 is the end: a seek may reach it but not pass it.
  std::string oldFile = "0123456789abcdef";
  // "456789" copied, then "xy"; back to "0123" with every byte raised by one, then "z!".
  std::string newFile = "456789xy1234z!";
  // Seek, copy, extra. The first moves from 0 to 4 and copies up to 10; the second goes back by 10
  // to 0 and copies up to 4. Together they make 6 + 2 + 4 + 2 = 14 bytes, the length of `newFile`,
  // and the damaged cases below shift these numbers just past a limit.
  std::vector<Record> records = {{4, 6, 2}, {-10, 4, 2}};
  // One byte for each copied byte, in record order: six zeros for the first copy, four ones for
  // the second. Encoded, that is the single segment 6, 4, 1, 1, 1, 1.
  std::string diff = std::string(6, '\0') + std::string(4, '\1');
  // The difference stream's segments as written by hand, instead of those of `diff`.
  std::string segments;
  // The extra bytes of both records back to back; the lengths in the records split them into "xy"
  // and "z!".
  std::string extra = "xyz!";

  // Sizes, CRCs and lengths are taken from the parts as they are now, so a changed part still gets
  // a consistent header. `edit` runs last and changes just the header, which lets it disagree with
  // the streams behind it.
  std::string Encode(void (*edit)(delta::Header&) = nullptr) const {
    const std::string control = Deflate(Records(records));
    const auto encoded =
        delta::EncodeDifferences({reinterpret_cast<const unsigned char*>(diff.data()), diff.size()});
    const std::string diffStream =
        Deflate(segments.empty() ? std::string(encoded.begin(), encoded.end()) : segments);
    const std::string extraStream = Deflate(extra);
    delta::Header header;
    header.oldSize = oldFile.size();
    header.newSize = newFile.size();
    header.oldCrc = Crc(oldFile);
    header.newCrc = Crc(newFile);
    header.controlLength = control.size();
    header.diffLength = diffStream.size();
    header.extraLength = extraStream.size();
    if (edit) edit(header);
    const auto head = delta::EncodeHeader(header);
    return std::string(head.begin(), head.end()) + control + diffStream + extraStream;
  }
};

struct Applied {
  DeltaResult result;
  std::string output;
};

// Runs one delta against one old file and returns the output even after a failure, when it may
// hold part of the new file.
Applied Apply(const std::string& patch, const std::string& oldFile) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.Path("out"), "");
  ZipInput patchInput;
  ZipInput oldInput;
  patchInput.OpenMemory(patch.data(), static_cast<std::uint32_t>(patch.size()));
  oldInput.OpenMemory(oldFile.data(), static_cast<std::uint32_t>(oldFile.size()));
  ZipOutput out;
  EXPECT_EQ(out.CreateFile(dir.WPath("out")), ZipResult::Ok);
  const DeltaResult result = delta::ApplyDelta(patchInput, oldInput, out);
  out.Close();
  // The fallback text keeps a file that cannot be read apart from an empty one, which is a correct
  // output in EmptyNewFileNeedsNoRecord.
  return {result, testsupport::ReadFile(dir.Path("out")).value_or("<unreadable>")};
}

TEST(DeltaApplier, RebuildsFromCopiesDifferencesAndExtraBytes) {
  const HandDelta hand;
  const Applied applied = Apply(hand.Encode(), hand.oldFile);
  ASSERT_EQ(applied.result, DeltaResult::Ok);
  EXPECT_EQ(applied.output, hand.newFile);
}

// Segments need not follow the records: a run may cross from one copy into
// the next, and changed bytes may be zero.
TEST(DeltaApplier, SegmentsMayCutTheDifferencesAnywhere) {
  // All four describe the same ten differences. The second has a segment without changed bytes,
  // then a changed run of four that covers the last two bytes of the first copy and the first two
  // of the second. The third calls all ten changed (octal 12), zeros included. The last pads the
  // count 6 to five bytes, the longest form ReadCount takes. The explicit lengths are needed
  // because the strings contain zero bytes.
  const std::string segmentations[] = {
      std::string("\6\4\1\1\1\1", 6),
      std::string("\3\0\1\4\0\0\1\1\0\2\1\1", 12),
      std::string("\0\12\0\0\0\0\0\0\1\1\1\1", 12),
      std::string("\x86\x80\x80\x80\0\x84\0\1\1\1\1", 11),
  };
  for (std::size_t i = 0; i < std::size(segmentations); ++i) {
    SCOPED_TRACE(i);
    HandDelta hand;
    hand.segments = segmentations[i];
    const Applied applied = Apply(hand.Encode(), hand.oldFile);
    ASSERT_EQ(applied.result, DeltaResult::Ok);
    EXPECT_EQ(applied.output, hand.newFile);
  }
}

// With a new size of 0 the record loop never runs, yet the three streams must still be at their
// end and the CRC-32 must be that of no bytes.
TEST(DeltaApplier, EmptyNewFileNeedsNoRecord) {
  HandDelta hand;
  hand.newFile.clear();
  hand.records.clear();
  hand.diff.clear();
  hand.extra.clear();
  const Applied applied = Apply(hand.Encode(), hand.oldFile);
  ASSERT_EQ(applied.result, DeltaResult::Ok);
  EXPECT_EQ(applied.output, "");
}

// One way to spoil a delta: `change` alters the parts before encoding, `edit` the finished header.
// Either may be null.
struct Damage {
  const char* name;
  void (*change)(HandDelta&);
  void (*edit)(delta::Header&);
  DeltaResult expected;
};

TEST(DeltaApplier, RefusesEveryDamagedDelta) {
  // The limits are met by one where possible. A seek of -11 from position 10 fails where -10 is
  // valid; a seek to 12 is allowed but leaves 4 old bytes for a copy of 6. The huge extra length
  // plus the copy of 6 is exactly 2^64 and would wrap to 0, so the applier subtracts instead of
  // adding. The lowest seek has no positive counterpart in 64 bits, hence the detour through seek
  // + 1 there. A 4 GiB old size is refused while decoding the header, before sizes are compared,
  // so it gives BadDelta and not OldMismatch.
  const Damage cases[] = {
      {"copy past the new size", [](HandDelta& d) { d.records[1].extra = 3; }, nullptr, DeltaResult::BadDelta},
      {"seek before the old start", [](HandDelta& d) { d.records[1].seek = -11; }, nullptr, DeltaResult::BadDelta},
      {"seek past the old end", [](HandDelta& d) { d.records[0].seek = 17; }, nullptr, DeltaResult::BadDelta},
      {"lowest seek", [](HandDelta& d) { d.records[1].seek = std::numeric_limits<std::int64_t>::min(); }, nullptr,
       DeltaResult::BadDelta},
      {"copy past the old end", [](HandDelta& d) { d.records[0].seek = 12; }, nullptr, DeltaResult::BadDelta},
      {"huge copy", [](HandDelta& d) { d.records[0].copy = ~0ull; }, nullptr, DeltaResult::BadDelta},
      {"huge extra", [](HandDelta& d) { d.records[0].extra = ~0ull - 5; }, nullptr, DeltaResult::BadDelta},
      {"record that does nothing", [](HandDelta& d) { d.records.insert(d.records.begin(), Record{}); }, nullptr,
       DeltaResult::BadDelta},
      {"records end early", [](HandDelta& d) { d.records.pop_back(); }, nullptr, DeltaResult::BadDelta},
      {"records left over", [](HandDelta& d) { d.records.push_back({0, 1, 0}); }, nullptr, DeltaResult::BadDelta},
      {"difference bytes short", [](HandDelta& d) { d.diff.pop_back(); }, nullptr, DeltaResult::BadDelta},
      {"difference bytes left over", [](HandDelta& d) { d.diff += '\0'; }, nullptr, DeltaResult::BadDelta},
      {"changed difference bytes left over", [](HandDelta& d) { d.diff += '\1'; }, nullptr, DeltaResult::BadDelta},
      {"segment of nothing", [](HandDelta& d) { d.segments = std::string("\0\0\6\0\0\4\1\1\1\1", 10); }, nullptr,
       DeltaResult::BadDelta},
      {"segment count past 4 GiB", [](HandDelta& d) { d.segments = "\x80\x80\x80\x80\x10\0"; }, nullptr,
       DeltaResult::BadDelta},
      {"segment count of six bytes", [](HandDelta& d) { d.segments = "\x86\x80\x80\x80\x80\0"; }, nullptr,
       DeltaResult::BadDelta},
      {"segment count left over", [](HandDelta& d) { d.segments = std::string("\6\0\0\4\1\1\1\1\x80", 9); },
       nullptr, DeltaResult::BadDelta},
      {"changed bytes cut short", [](HandDelta& d) { d.segments = std::string("\6\4\1\1\1", 5); }, nullptr,
       DeltaResult::BadDelta},
      {"extra bytes short", [](HandDelta& d) { d.extra.pop_back(); }, nullptr, DeltaResult::BadDelta},
      {"extra bytes left over", [](HandDelta& d) { d.extra += '?'; }, nullptr, DeltaResult::BadDelta},
      {"old file of another size", nullptr, [](delta::Header& h) { h.oldSize = 17; }, DeltaResult::OldMismatch},
      {"result of another CRC", nullptr, [](delta::Header& h) { h.newCrc ^= 1; }, DeltaResult::NewMismatch},
      {"old size of 4 GiB", nullptr, [](delta::Header& h) { h.oldSize = 1ull << 32; }, DeltaResult::BadDelta},
      {"stream lengths too long", nullptr, [](delta::Header& h) { h.extraLength += 1; }, DeltaResult::BadDelta},
      {"stream lengths too short", nullptr, [](delta::Header& h) { h.extraLength -= 1; }, DeltaResult::BadDelta},
      {"stream lengths overflowing", nullptr,
       [](delta::Header& h) {
         // These two add up to 1 modulo 2^64. DecodeHeader compares each length with the bytes
         // still left, so the first one is already refused.
         h.controlLength = ~0ull;
         h.diffLength = 2;
       },
       DeltaResult::BadDelta},
  };
  for (const Damage& damage : cases) {
    SCOPED_TRACE(damage.name);
    // A fresh delta for each case, so that one case's damage does not carry over into the next.
    HandDelta hand;
    if (damage.change) damage.change(hand);
    EXPECT_EQ(Apply(hand.Encode(damage.edit), HandDelta().oldFile).result, damage.expected);
  }
}

// A client meets a delta of another version only by mistake; it fetches the package then.
TEST(DeltaApplier, RefusesEveryOtherVersion) {
  const HandDelta hand;
  for (const char version : {'\0', '\1', '\3'}) {
    SCOPED_TRACE(static_cast<int>(version));
    std::string patch = hand.Encode();
    // Byte 8 follows the eight magic bytes and is the low byte of the little-endian version; the
    // check keeps the loop from altering some other field if the layout moves.
    ASSERT_EQ(patch[8], static_cast<char>(delta::kVersion));
    patch[8] = version;
    EXPECT_EQ(Apply(patch, hand.oldFile).result, DeltaResult::BadDelta);
  }
}

TEST(DeltaApplier, AnotherOldFileOfTheSameSizeFailsTheResultCheck) {
  const HandDelta hand;
  std::string edited = hand.oldFile;
  // Position 5 lies in the first copy (4 to 9), so the change reaches the output. Sizes, records
  // and streams all still fit, which leaves the final CRC-32 as the check that notices. A change
  // at 10 to 15 would not show, since no record copies from there.
  edited[5] = 'X';
  EXPECT_EQ(Apply(hand.Encode(), edited).result, DeltaResult::NewMismatch);
}

// A flip may hit a stream's padding bits and change nothing; what matters is
// that no damage ever gives another file.
TEST(DeltaApplier, NoFlippedByteOrTruncationGivesAnotherFile) {
  const HandDelta hand;
  const std::string patch = hand.Encode();
  ASSERT_EQ(Apply(patch, hand.oldFile).result, DeltaResult::Ok);
  for (std::size_t i = 0; i < patch.size(); ++i) {
    SCOPED_TRACE(i);
    std::string flipped = patch;
    flipped[i] = static_cast<char>(flipped[i] ^ 0x20);
    const Applied applied = Apply(flipped, hand.oldFile);
    // Success is possible here: the old file's CRC-32 in the header, for one, is not compared by
    // ApplyDelta, so a flip in it changes nothing.
    if (applied.result == DeltaResult::Ok) {
      EXPECT_EQ(applied.output, hand.newFile);
    }
    // Cutting at `i` leaves either less than a header or streams shorter than the header's
    // lengths; both are refused before any output.
    EXPECT_NE(Apply(patch.substr(0, i), hand.oldFile).result, DeltaResult::Ok);
  }
  // The reverse: one byte after the last stream breaks the rule that the lengths fill the file
  // exactly.
  EXPECT_NE(Apply(patch + '\0', hand.oldFile).result, DeltaResult::Ok);
}

TEST(DeltaApplier, FileFormTakesTheNewNameOnlyWhenWhole) {
  testsupport::TempDir dir;
  const HandDelta hand;
  testsupport::WriteFile(dir.Path("old"), hand.oldFile);
  testsupport::WriteFile(dir.Path("good.delta"), hand.Encode());
  // A wrong new CRC-32 is found only after the whole output has been written, the latest point at
  // which the rename can still be held back.
  testsupport::WriteFile(dir.Path("bad.delta"), hand.Encode([](delta::Header& h) { h.newCrc ^= 1; }));
  testsupport::WriteFile(dir.Path("kept"), "earlier");

  EXPECT_EQ(delta::ApplyDeltaFile(dir.WPath("good.delta"), dir.WPath("old"), dir.WPath("new"), true), DeltaResult::Ok);
  EXPECT_EQ(testsupport::ReadFile(dir.Path("new")), hand.newFile);
  EXPECT_EQ(delta::ApplyDeltaFile(dir.WPath("bad.delta"), dir.WPath("old"), dir.WPath("kept"), true),
            DeltaResult::NewMismatch);
  EXPECT_EQ(testsupport::ReadFile(dir.Path("kept")), "earlier");
  // The old file fails to open before a temporary file is created, so this call leaves nothing
  // behind.
  EXPECT_EQ(delta::ApplyDeltaFile(dir.WPath("good.delta"), dir.WPath("missing"), dir.WPath("other"), true),
            DeltaResult::ReadFailed);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(testsupport::FsPath(dir.path())))
    names.push_back(entry.path().filename().string());
  // The order of a directory iterator is unspecified. The exact list shows that "other" was not
  // made and that neither failure left a temporary file.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"bad.delta", "good.delta", "kept", "new", "old"}));
}

}  // namespace
