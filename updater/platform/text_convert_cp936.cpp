// Code page 936 through iconv.
#include <cerrno>
#include <iconv.h>

#include "platform/text_convert.h"

namespace platform {
namespace {

constexpr wchar_t kReplacement = 0xFFFD;

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// iconv handles are costly to open and not thread-safe: one per thread and direction.
class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~Converter() {
    // A failed iconv_open gives -1, which is no handle to close.
    if (ok()) iconv_close(handle_);
  }
  // A copy would close the same handle twice.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return handle_; }
  // Null buffers return the handle to its initial state, so nothing of an earlier or failed
  // conversion carries over.
  void Reset() { iconv(handle_, nullptr, nullptr, nullptr, nullptr); }

 private:
  iconv_t handle_;
};

Converter& FromGbk() {
  // Naming the byte order keeps iconv from writing a byte order mark into the output.
  thread_local Converter c("UTF-32LE", "CP936");
  return c;
}

Converter& ToGbk() {
  thread_local Converter c("CP936", "UTF-32LE");
  return c;
}

}  // namespace

std::wstring Cp936ToWide(std::string_view bytes) {
  if (IsAscii(bytes)) return std::wstring(bytes.begin(), bytes.end());
  Converter& conv = FromGbk();
  std::wstring out;
  if (!conv.ok()) {
    // Without a converter each non-ASCII byte gives its own replacement, so a two-byte character
    // gives two.
    for (unsigned char c : bytes) out.push_back(c < 0x80 ? c : kReplacement);
    return out;
  }
  conv.Reset();
  out.reserve(bytes.size());
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char32_t buffer[256];
  while (inLeft > 0) {
    char* outPtr = reinterpret_cast<char*>(buffer);
    size_t outLeft = sizeof buffer;
    size_t r = iconv(conv.get(), &in, &inLeft, &outPtr, &outLeft);
    // Saved at once, because the appends below may allocate and change errno.
    int err = errno;
    size_t produced = (sizeof buffer - outLeft) / sizeof(char32_t);
    // What was converted before a stop is kept first, so a replacement lands in its right place.
    for (size_t k = 0; k < produced; ++k) out.push_back(static_cast<wchar_t>(buffer[k]));
    if (r != static_cast<size_t>(-1)) break;
    // Only the buffer is full: `in` already stands at the first unconverted byte.
    if (err == E2BIG) continue;
    // EILSEQ or a sequence cut off at the end: one replacement per bad byte.
    out.push_back(kReplacement);
    ++in;
    --inLeft;
    conv.Reset();
  }
  return out;
}

bool WideToCp936(std::wstring_view wide, std::string& out) {
  out.clear();
  bool ascii = true;
  for (wchar_t c : wide)
    if (static_cast<char32_t>(c) >= 0x80) ascii = false;
  if (ascii) {
    out.assign(wide.begin(), wide.end());
    return true;
  }
  Converter& conv = ToGbk();
  // Unlike the other direction there is no fallback here: `out` stays empty.
  if (!conv.ok()) return false;
  conv.Reset();
  bool complete = true;
  char encoded[8];
  // Converting one character at a time confines a failure to that character: "a", U+1F600, "b"
  // gives "a?b" and false.
  for (wchar_t c : wide) {
    char32_t cp = static_cast<char32_t>(c);
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    char* in = reinterpret_cast<char*>(&cp);
    size_t inLeft = sizeof cp;
    char* outPtr = encoded;
    size_t outLeft = sizeof encoded;
    if (iconv(conv.get(), &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
      out.push_back('?');
      complete = false;
      conv.Reset();
      continue;
    }
    out.append(encoded, sizeof encoded - outLeft);
  }
  return complete;
}

}  // namespace platform
