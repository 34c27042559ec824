/*
 * Feeds PackageCheck the calls a download would make, in order: OnBegin, OnData, then Accepts. The
 * fixture's `expected_` describes `body_`, and it must outlive each check, which holds only a
 * reference to it.
 */
#include "engine/package_check.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text_convert.h"
#include "test_support.h"

namespace {

class PackageCheckTest : public ::testing::Test {
 protected:
  PackageCheckTest() {
    for (int i = 0; i < 300000; ++i) body_.push_back(static_cast<char>(i * 31 + i / 7));
    expected_ = {"a.acm", body_.size(), crypto::Sha256Of(body_)};
  }

  std::wstring Target() const { return dir_.WPath("a.acm.tmp"); }

  testsupport::TempDir dir_;
  std::string body_;
  SignedFile expected_;
};

TEST_F(PackageCheckTest, PassesTheListedBytesAcrossRestartsAndResumes) {
  PackageCheck check(expected_, Target());
  check.OnBegin(0);
  check.OnData("garbage from a first attempt", 28);
  // Drops the 28 bytes of garbage from both count and hash; otherwise neither could match.
  check.OnBegin(0);  // started again from zero
  check.OnData(body_.data(), 1000);
  // The transfer broke after 70000 bytes, which are on disk; it resumes behind them.
  testsupport::WriteFile(dir_.Path("a.acm.tmp"), body_.substr(0, 70000));
  // The 1000 bytes passed before are forgotten, and the first 70000 come from the file instead.
  check.OnBegin(70000);
  check.OnData(body_.data() + 70000, body_.size() - 70000);
  EXPECT_TRUE(check.Accepts());
}

TEST_F(PackageCheckTest, FailsOnOtherShorterLongerOrUnreadableBytes) {
  std::string changed = body_;
  // One flipped bit keeps the size right, so only the digest can tell; the other two rows already
  // fail on size.
  changed[123456] ^= 1;
  const std::string rows[] = {changed, body_.substr(0, body_.size() - 1), body_ + "x"};
  for (const std::string& bytes : rows) {
    PackageCheck check(expected_, Target());
    check.OnBegin(0);
    check.OnData(bytes.data(), bytes.size());
    EXPECT_FALSE(check.Accepts()) << bytes.size();
  }
  PackageCheck resumed(expected_, dir_.WPath("missing.tmp"));
  resumed.OnBegin(5);  // the kept bytes cannot be read again
  resumed.OnData(body_.data() + 5, body_.size() - 5);
  EXPECT_FALSE(resumed.Accepts());
}

}  // namespace
