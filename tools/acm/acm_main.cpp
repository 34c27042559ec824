// acm: makes, unpacks and lists `.acm` packages (one-entry ZIP archives).
#include <cstdio>
#include <cstring>
#include <string>

#include "archive/cnk_zip.h"
#include "archive/zip_handle.h"
#include "engine/crc_ex.h"
#include "platform/file_system.h"
#include "platform/file_time.h"
#include "platform/path_parts.h"
#include "platform/temporary_path.h"
#include "platform/text_convert.h"

namespace {

// The usage text states these values too, so both must change together.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "Usage: acm pack PACKAGE FILE\n"
    "  or:  acm unpack PACKAGE TARGET\n"
    "  or:  acm list ARCHIVE\n"
    "  pack      make PACKAGE holding FILE\n"
    "  unpack    write the package's entry to TARGET once it is checked against the\n"
    "            entry's size and CRC-32 (a failure leaves TARGET as it was)\n"
    "  list      list every entry of a ZIP archive\n"
    "  --help    show this text\n"
    "exit status: 0 success, 1 failure, 2 usage error\n";

// Returns the failure status, so that a command can report and leave in one statement.
int Fail(const char* command, const std::string& why) {
  std::fprintf(stderr, "acm %s: %s\n", command, why.c_str());
  return kExitFailed;
}

std::string Utf8(const std::wstring& text) { return platform::WideToUtf8(text); }

// A time of 0 shows as "-". Any other takes 19 characters with a four-digit year, the width of the
// time columns in List.
std::string FormatTime(platform::FileTime time) {
  if (time == 0) return "-";
  const platform::CalendarTime c = platform::FileTimeToCalendar(time);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute,
                c.second);
  return text;
}

// Filled by EntryProblem and read by WriteEntry, which relies on index, the recorded size and the
// CRC-32 being set.
struct Entry {
  int index = -1;
  ZipEntryInfo info;
  ZipEntryFormat format;
};

// Why the package cannot be unpacked to `target`, or empty with its entry.
std::string EntryProblem(zip::Handle archive, const std::wstring& target, Entry& entry) {
  ZipResult result;
  ZipEntryInfo& info = entry.info;
  // Index -1 asks about the archive as a whole: info.index then holds the number of entries, which
  // the next check needs.
  if ((result = zip::GetEntry(archive, -1, &info)) != ZipResult::Ok) return ZipResultName(result);
  if (info.index != 1) return "the package holds " + std::to_string(info.index) + " entries instead of 1";
  // The package is looked up by the last part of the target path, so unpacking to "out/a.txt"
  // needs an entry for "a.txt". This call also overwrites the archive-wide info with that of the
  // entry found.
  if ((result = zip::FindEntry(archive, platform::NameOf(target), true, &entry.index, &info)) != ZipResult::Ok)
    return std::string("no usable entry named after the target: ") + ZipResultName(result);
  // Finding an entry is not enough: its name must equal the target's exactly, or the message shows
  // both spellings.
  if (info.name != platform::NameOf(target))
    return "the entry is named \"" + Utf8(info.name) + "\", not \"" + Utf8(platform::NameOf(target)) + "\"";
  // The format record supplies the CRC-32 that WriteEntry compares with the written data.
  if ((result = zip::GetEntryFormat(archive, entry.index, &entry.format)) != ZipResult::Ok)
    return std::string("cannot read the entry's record: ") + ZipResultName(result);
  return "";
}

// The entry goes to a temporary beside the target, which gets the target's
// name only once its data is checked and on the disk: a failure leaves the
// target as it was.
std::string WriteEntry(zip::Handle archive, const Entry& entry, const std::wstring& target) {
  const std::wstring partial = platform::TemporaryPathFor(target);
  std::string problem;
  const ZipResult result = zip::ExtractEntry(archive, entry.index, partial.c_str(), 0, ZipSourceKind::FileName);
  if (result != ZipResult::Ok) {
    problem = std::string("cannot write the entry: ") + ZipResultName(result);
  } else {
    // No manifest checks the data here: compare it with the entry's own record.
    const auto size = platform::FileSize(partial);
    // The tests run in this order so that a missing file or a wrong size is settled before the
    // whole file is read for its CRC-32.
    if (!size || *size != entry.info.uncompressedSize || !CRC_Ex().CheckFile(partial, entry.format.crc32))
      problem = "the written data does not match the entry's CRC-32 and size";
    else if (!platform::SyncFile(partial) || !platform::RenameFile(partial, target))
      problem = "cannot put the file at " + Utf8(target);
  }
  // Runs for a failed extraction, check, sync or rename alike, so no partial file stays beside the
  // target. After success the temporary has already become the target.
  if (!problem.empty()) platform::DeleteFile(partial);
  return problem;
}

int Pack(const std::wstring& package, const std::wstring& file) {
  const ZipResult result = PackFile(package, file);
  // The two causes that lie with the input file get messages naming it; what remains is reported
  // against the package, with the result's name.
  switch (result) {
    case ZipResult::Ok:
      return kExitOk;
    case ZipResult::NoFile:
      return Fail("pack", "cannot read " + Utf8(file) + " as a file");
    case ZipResult::TooLarge:
      return Fail("pack", Utf8(file) + " is too large for a package (4 GiB or more would need ZIP64, which packages do not use)");
    default:
      return Fail("pack", "cannot write " + Utf8(package) + ": " + ZipResultName(result));
  }
}

int Unpack(const std::wstring& package, const std::wstring& target) {
  ZipResult result;
  zip::Handle archive = zip::Open(package.c_str(), 0, ZipSourceKind::FileName, &result);
  // No handle means nothing to close, so this is the one early return; from here on, problems are
  // collected in a string until the archive is closed.
  if (!archive) return Fail("unpack", std::string("cannot open the package: ") + ZipResultName(result));
  Entry entry;
  std::string problem = EntryProblem(archive, target, entry);
  // Writing starts only when the entry passed every check, since entry.index is not usable before
  // that.
  if (problem.empty()) problem = WriteEntry(archive, entry, target);
  zip::Close(archive);
  if (!problem.empty()) return Fail("unpack", problem + "; " + Utf8(target) + " left as it was");
  return kExitOk;
}

int List(const std::wstring& path) {
  ZipResult result;
  zip::Handle archive = zip::Open(path.c_str(), 0, ZipSourceKind::FileName, &result);
  if (!archive) return Fail("list", std::string("cannot open the archive: ") + ZipResultName(result));
  ZipEntryInfo whole;
  // As in EntryProblem, -1 yields the entry count in whole.index, which bounds the loop below.
  zip::GetEntry(archive, -1, &whole);
  std::printf("%-5s %-6s %10s %10s %-8s %-19s  %-19s  %-19s  %s\n", "index", "method", "compressed", "size",
              "attrib", "modified (UTC)", "accessed (UTC)", "created (UTC)", "name");
  // A bad entry gets its own line and the listing goes on. The flag turns the exit status into 1
  // at the end, so a script still notices.
  bool failed = false;
  for (int i = 0; i < whole.index; ++i) {
    ZipEntryInfo info;
    ZipEntryFormat format;
    result = zip::GetEntry(archive, i, &info);
    // The format is asked for only if the entry itself could be read, so result keeps the first
    // error.
    if (result == ZipResult::Ok) result = zip::GetEntryFormat(archive, i, &format);
    if (result != ZipResult::Ok) {
      std::printf("%-5d entry cannot be read: %s\n", i, ZipResultName(result));
      failed = true;
      continue;
    }
    // ZIP numbers stored data 0 and deflated data 8. "deflat" is cut to the six characters of its
    // column.
    const char* method = format.method == 0 ? "stored" : format.method == 8 ? "deflat" : "other";
    std::printf("%-5d %-6s %10u %10u %08x %-19s  %-19s  %-19s  %s\n", info.index, method, info.compressedSize,
                info.uncompressedSize, info.attributes, FormatTime(info.modificationTime).c_str(),
                FormatTime(info.accessTime).c_str(), FormatTime(info.creationTime).c_str(), Utf8(info.name).c_str());
  }
  zip::Close(archive);
  // The table goes to stdout and this message to stderr, so redirected output holds only the
  // listing.
  if (failed) return Fail("list", "some entries cannot be read");
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  // Help counts only as the sole argument: "acm --help pack" falls through to the usage error.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  // Without arguments the command is empty, matches nothing below and ends in the usage error.
  const std::string command = argc > 1 ? argv[1] : "";
  // argc includes the program and the command, so 4 means two operands and 3 means one.
  const bool two = argc == 4, one = argc == 3;
  // Arguments are taken as UTF-8 and widened once here; the commands work on wide paths
  // throughout.
  if (command == "pack" && two) return Pack(platform::Utf8ToWide(argv[2]), platform::Utf8ToWide(argv[3]));
  if (command == "unpack" && two) return Unpack(platform::Utf8ToWide(argv[2]), platform::Utf8ToWide(argv[3]));
  if (command == "list" && one) return List(platform::Utf8ToWide(argv[2]));
  std::fputs(kUsage, stderr);
  return kExitUsage;
}
