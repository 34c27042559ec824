#include "net/url_parts.h"

#include <algorithm>

#include "log/outside_text.h"

namespace {

// The white space of the C locale's scan functions.
bool IsBlank(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

// Mimics the scan functions' conversions over one input, field by field.
class Scanner {
 public:
  explicit Scanner(std::wstring_view input) : in_(input) {}

  // %[^stop]: one or more units other than `stop`.
  bool Set(wchar_t stop, std::wstring& out) {
    std::size_t start = at_;
    while (at_ < in_.size() && in_[at_] != stop) ++at_;
    return Take(start, out);
  }
  // %s: skips white space, then one or more other units.
  bool Word(std::wstring& out) {
    Blanks();
    std::size_t start = at_;
    while (at_ < in_.size() && !IsBlank(in_[at_])) ++at_;
    return Take(start, out);
  }
  bool Literal(std::wstring_view text) {
    for (wchar_t c : text) {
      if (at_ >= in_.size() || in_[at_] != c) return false;
      ++at_;
    }
    return true;
  }
  void Blanks() {
    while (at_ < in_.size() && IsBlank(in_[at_])) ++at_;
  }

 private:
  bool Take(std::size_t start, std::wstring& out) {
    if (at_ == start) return false;
    out.assign(in_.substr(start, at_ - start));
    return true;
  }

  std::wstring_view in_;
  std::size_t at_ = 0;
};

// "%[^:]://%[^:]: %[^/]/%s": the number of fields filled.
int ScanWithPort(std::wstring_view url, UrlParts& p) {
  Scanner s(url);
  if (!s.Set(L':', p.scheme)) return 0;
  if (!s.Literal(L"://") || !s.Set(L':', p.host)) return 1;
  if (!s.Literal(L":")) return 2;
  s.Blanks();
  if (!s.Set(L'/', p.port)) return 2;
  if (!s.Literal(L"/") || !s.Word(p.path)) return 3;
  return 4;
}

// "%[^:]://%[^/]/%s": the number of fields filled.
int ScanWithoutPort(std::wstring_view url, UrlParts& p) {
  Scanner s(url);
  if (!s.Set(L':', p.scheme)) return 0;
  if (!s.Literal(L"://") || !s.Set(L'/', p.host)) return 1;
  if (!s.Literal(L"/") || !s.Word(p.path)) return 2;
  return 3;
}

bool Fits(const UrlParts& p) {
  return p.scheme.size() < kSchemeUnits && p.host.size() < kHostUnits &&
         p.port.size() < kPortUnits && p.path.size() < kPathUnits;
}

}  // namespace

bool SplitUrl(std::wstring_view url, UrlParts& parts) {
  parts = UrlParts{};
  int fields = ScanWithPort(url, parts);
  if (fields == 4) return Fits(parts);
  // Three fields: a port without a path behind it, or a colon in the path of
  // an address without a port; the second pattern refuses the one and reads
  // the other correctly.
  if (fields != 2 && fields != 3) return false;
  parts = UrlParts{};
  return ScanWithoutPort(url, parts) == 3 && Fits(parts);
}

std::wstring ServerOf(std::wstring_view url) {
  UrlParts parts;
  int fields = ScanWithPort(url, parts);
  if (fields >= 3) return parts.scheme + L"://" + parts.host + L":" + parts.port;
  if (fields < 2) return {};
  parts = UrlParts{};
  ScanWithoutPort(url, parts);
  return parts.scheme + L"://" + parts.host;
}

std::wstring AddressForLog(std::wstring_view url) {
  const std::size_t start = url.find(L"://");
  if (start == std::wstring_view::npos) return OutsideText(url);
  const std::size_t authority = start + 3;
  const std::size_t end = std::min(url.find(L'/', authority), url.size());
  const std::size_t at = url.substr(authority, end - authority).rfind(L'@');
  if (at == std::wstring_view::npos) return OutsideText(url);
  return OutsideText(std::wstring(url.substr(0, authority)) + L"***" + std::wstring(url.substr(authority + at)));
}
