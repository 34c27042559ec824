/*
 * Runs three command-line parsers on argument lists and checks the options they fill in or the
 * exact usage error they return. Publishing, resigning and changing a rollout share the
 * ParsedOptions result, so a test first looks at `error` and then at the fields its command uses.
 * The error tables pair one argument list with one complete message, which makes the wording part
 * of the contract. No file is opened: paths such as "release.key" are plain text here.
 */
#include "publish_options.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;

// Folders and options are mixed on purpose: "out" stands between two options and must still be
// taken as the second folder. Repeatable options have to keep the order of the command line.
TEST(PublishOptions, ReadsEveryOption) {
  const ParsedOptions p = ParsePublishOptions(
      {"build", "--run", "a.exe", "--register", "bin/b.dll", "--run", "c.exe=@filename@ /quiet false", "out",
       "--register", "d.dll=regsvr32 @filename@", "--system32", "b.dll", "--exclude", "*.pdb", "--exclude",
       "logs/**", "--only-changed", "old/Update.ini", "--quiet", "--delta-from", "builds/1.0", "--delta-from",
       "builds/1.1"});
  // An ASSERT, because the fields checked below mean nothing after a usage error.
  ASSERT_EQ(p.error, "");
  const PublishOptions& o = p.options;
  EXPECT_EQ(o.buildFolder, L"build");
  EXPECT_EQ(o.outFolder, L"out");
  ASSERT_EQ(o.runs.size(), 2u);
  EXPECT_EQ(o.runs[0].file, L"a.exe");
  // A bare file name gets a default action: "@filename@" for --run, and "regsvr32 /s @filename@"
  // for --register. Text after "=" replaces that default as a whole, so d.dll below loses the
  // "/s".
  EXPECT_EQ(o.runs[0].action, L"@filename@");
  EXPECT_EQ(o.runs[1].file, L"c.exe");
  EXPECT_EQ(o.runs[1].action, L"@filename@ /quiet false");
  ASSERT_EQ(o.registers.size(), 2u);
  EXPECT_EQ(o.registers[0].file, L"bin/b.dll");
  EXPECT_EQ(o.registers[0].action, L"regsvr32 /s @filename@");
  EXPECT_EQ(o.registers[1].action, L"regsvr32 @filename@");
  EXPECT_EQ(o.system32, std::vector<std::wstring>{L"b.dll"});
  EXPECT_EQ(o.excludes, (std::vector<std::wstring>{L"*.pdb", L"logs/**"}));
  EXPECT_EQ(o.previousManifest, L"old/Update.ini");
  EXPECT_EQ(o.deltaFrom, (std::vector<std::wstring>{L"builds/1.0", L"builds/1.1"}));
  EXPECT_TRUE(o.quiet);
  EXPECT_FALSE(o.help);
}

// The serial is the largest 64-bit value, so a parser that went through a signed or narrower type
// would fail here.
TEST(PublishOptions, ReadsTheSigningOptions) {
  const ParsedOptions p =
      ParsePublishOptions({"build", "out", "--sign", "release.key", "--serial", "18446744073709551615", "--expires", "7",
                           "--rollout", "30"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.secretKeyFile, L"release.key");
  EXPECT_EQ(p.options.serial, UINT64_MAX);
  EXPECT_EQ(p.options.expiresDays, 7u);
  EXPECT_EQ(p.options.rollout, 30u);
  // Absent options stay empty instead of holding a default, so that Publish can choose the serial,
  // expiry and share itself.
  const ParsedOptions defaults = ParsePublishOptions({"build", "out", "--sign", "release.key"});
  EXPECT_FALSE(defaults.options.serial);
  EXPECT_FALSE(defaults.options.expiresDays);
  EXPECT_FALSE(defaults.options.rollout);
}

// The unknown option after --help must not be reported, and the missing folders must not be
// either.
TEST(PublishOptions, HelpEndsTheReading) {
  const ParsedOptions p = ParsePublishOptions({"--help", "--bogus"});
  EXPECT_TRUE(p.options.help);
  EXPECT_EQ(p.error, "");
}

// One command line and the complete message it must give; shared by the tests of all three
// parsers.
struct UsageCase {
  Args args;
  const char* error;
};

TEST(PublishOptions, UsageErrors) {
  // Limits are tried from just outside: serial 18446744073709551616 is one above the 64-bit
  // maximum and must be refused, not wrapped to 0; rollout is tried at 0 and 101. A missing value
  // and an empty one have different messages. An action is split off at the first "=", so
  // "x.exe=@filename@ ?v=2" leaves a second "=" inside the action, which is refused.
  const UsageCase cases[] = {
      {{}, "expected BUILD_FOLDER and OUT_FOLDER"},
      {{"build"}, "expected BUILD_FOLDER and OUT_FOLDER"},
      {{"a", "b", "c"}, "expected BUILD_FOLDER and OUT_FOLDER"},
      {{"a", "b", "--verbose"}, "unknown option --verbose"},
      {{"a", "b", "--exclude"}, "--exclude needs a value"},
      {{"a", "b", "--exclude", ""}, "--exclude : an empty value"},
      {{"a", "b", "--run", "=@filename@"}, "--run =@filename@: no file named"},
      {{"a", "b", "--run", "x.exe=/quiet"}, "--run x.exe=/quiet: a run action must hold \"@filename@\""},
      {{"a", "b", "--run", "x.exe=regsvr32 @filename@"},
       "--run x.exe=regsvr32 @filename@: a run action must not hold \"regsvr32\""},
      {{"a", "b", "--register", "x.dll=/s @filename@"},
       "--register x.dll=/s @filename@: a register action must hold \"regsvr32\""},
      {{"a", "b", "--run", "x.exe=@filename@ ?v=2"}, "--run x.exe=@filename@ ?v=2: an action must not hold \"=\""},
      {{"a", "b", "--run", "x.exe=@filename@\r\ntaskend"},
       "--run x.exe=@filename@\r\ntaskend: an action must not hold control characters"},
      {{"a", "b", "--only-changed", "x", "--only-changed", "y"}, "--only-changed y: given twice"},
      {{"a", "b", "--serial", "5"}, "--serial needs --sign"},
      {{"a", "b", "--delta-from"}, "--delta-from needs a value"},
      {{"a", "b", "--delta-from", ""}, "--delta-from : an empty value"},
      {{"a", "b", "--expires", "5"}, "--expires needs --sign"},
      {{"a", "b", "--sign", "k", "--serial", "-5"}, "--serial -5: not a whole number"},
      {{"a", "b", "--sign", "k", "--serial", "18446744073709551616"}, "--serial 18446744073709551616: not a whole number"},
      {{"a", "b", "--sign", "k", "--expires", "0"}, "--expires 0: not a number of days from 1 to 36500"},
      {{"a", "b", "--sign", "k", "--expires", "1.5"}, "--expires 1.5: not a number of days from 1 to 36500"},
      {{"a", "b", "--rollout", "30"}, "--rollout needs --sign"},
      {{"a", "b", "--sign", "k", "--rollout", "0"}, "--rollout 0: not a percentage from 1 to 100"},
      {{"a", "b", "--sign", "k", "--rollout", "101"}, "--rollout 101: not a percentage from 1 to 100"},
      {{"a", "b", "--sign", "k", "--rollout", "30%"}, "--rollout 30%: not a percentage from 1 to 100"},
      {{"a", "b", "--sign", "k", "--rollout", "30", "--rollout", "60"}, "--rollout 60: given twice"},
      {{"a", "b", "--sign", "k", "--sign", "j"}, "--sign j: given twice"},
  };
  // The arguments are printed on a mismatch, since the message alone would not tell which row
  // failed.
  for (const UsageCase& c : cases) EXPECT_EQ(ParsePublishOptions(c.args).error, c.error) << ::testing::PrintToString(c.args);
}

}  // namespace

// Resigning takes one folder, which lands in `outFolder`; `buildFolder` has no part in it.
TEST(PublishOptions, ReadsResign) {
  const ParsedOptions p = ParseResignOptions({"release", "--sign", "k", "--serial", "9", "--expires", "3"});
  EXPECT_EQ(p.error, "");
  EXPECT_EQ(p.options.outFolder, L"release");
  EXPECT_EQ(p.options.secretKeyFile, std::optional<std::wstring>(L"k"));
  EXPECT_EQ(p.options.serial, std::optional<std::uint64_t>(9));
  EXPECT_EQ(p.options.expiresDays, std::optional<std::uint32_t>(3));
  // A missing --sign gives the same message as a wrong number of folders, because the key is
  // required here. Options that only make sense when packing, such as --run, are unknown to this
  // parser.
  const UsageCase cases[] = {
      {{"release"}, "expected resign RELEASE --sign SECRET_KEY_FILE"},
      {{"a", "b", "--sign", "k"}, "expected resign RELEASE --sign SECRET_KEY_FILE"},
      {{"a", "--sign", "k", "--run", "x"}, "unknown option --run"},
      {{"a", "--sign"}, "--sign needs a value"},
      {{"a", "--sign", "k", "--serial", "x"}, "--serial x: not a whole number"},
      {{"a", "--sign", "k", "--expires", "0"}, "--expires 0: not a number of days from 1 to 36500"},
      {{"a", "--sign", "k", "--sign", "j"}, "--sign j: given twice"},
  };
  for (const UsageCase& c : cases) EXPECT_EQ(ParseResignOptions(c.args).error, c.error);
}

// The share is the second plain argument and not an option, so "60" must arrive in `rollout` as a
// number.
TEST(PublishOptions, ReadsRollout) {
  const ParsedOptions p = ParseRolloutOptions({"release", "60", "--sign", "k", "--serial", "9"});
  EXPECT_EQ(p.error, "");
  EXPECT_EQ(p.options.outFolder, L"release");
  EXPECT_EQ(p.options.rollout, 60u);
  EXPECT_EQ(p.options.secretKeyFile, std::optional<std::wstring>(L"k"));
  EXPECT_EQ(p.options.serial, std::optional<std::uint64_t>(9));
  // Zero is allowed here, while the --rollout option of a publish run starts at 1.
  EXPECT_EQ(ParseRolloutOptions({"release", "0", "--sign", "k"}).options.rollout, 0u);  // halted
  // The range error names only the bad value, "101: ...", as there is no option name to put before
  // it. --rollout itself is unknown to this command.
  const UsageCase cases[] = {
      {{"release", "--sign", "k"}, "expected rollout RELEASE PERCENT --sign SECRET_KEY_FILE"},
      {{"release", "30"}, "expected rollout RELEASE PERCENT --sign SECRET_KEY_FILE"},
      {{"release", "30", "40", "--sign", "k"}, "expected rollout RELEASE PERCENT --sign SECRET_KEY_FILE"},
      {{"release", "101", "--sign", "k"}, "101: not a percentage from 0 to 100"},
      {{"release", "ten", "--sign", "k"}, "ten: not a percentage from 0 to 100"},
      {{"release", "30", "--sign", "k", "--rollout", "40"}, "unknown option --rollout"},
      {{"release", "30", "--sign", "k", "--expires", "0"}, "--expires 0: not a number of days from 1 to 36500"},
  };
  for (const UsageCase& c : cases) EXPECT_EQ(ParseRolloutOptions(c.args).error, c.error);
}
