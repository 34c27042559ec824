#include "net/curl_transfer.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using Ending = JobTransfer::Ending;

// What libcurl reports, and whether the attempt is worth another one.
TEST(CurlTransfer, TransientFailuresAreBrokenTransfers) {
  struct Case {
    CURLcode code;
    long osError;
    Ending ending;
  };
  const Case cases[] = {
      {CURLE_OK, 0, Ending::Complete},
      {CURLE_RECV_ERROR, ECONNRESET, Ending::Broken},
      {CURLE_PARTIAL_FILE, 0, Ending::Broken},
      {CURLE_OPERATION_TIMEDOUT, 0, Ending::Broken},  // a connection that takes too long
      {CURLE_COULDNT_RESOLVE_HOST, 0, Ending::Broken},  // the resolver may be back soon
      {CURLE_COULDNT_CONNECT, ENETUNREACH, Ending::Broken},
      {CURLE_COULDNT_CONNECT, EHOSTUNREACH, Ending::Broken},
      {CURLE_COULDNT_CONNECT, ECONNREFUSED, Ending::Failed},  // the server's own answer
      {CURLE_WRITE_ERROR, 0, Ending::Failed},  // stopped here
      {CURLE_PEER_FAILED_VERIFICATION, 0, Ending::Failed},
      {CURLE_TOO_MANY_REDIRECTS, 0, Ending::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(curl_easy_strerror(c.code));
    EXPECT_EQ(CurlEnding(c.code, c.osError), c.ending);
  }
}

}  // namespace
