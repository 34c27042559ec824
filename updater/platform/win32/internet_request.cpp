#include "platform/internet_request.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <utility>

#include "platform/text_convert.h"

namespace platform {
namespace {

InternetFailure FailureOf(DWORD error) {
  switch (error) {
    case ERROR_INTERNET_TIMEOUT:
    case ERROR_INTERNET_CONNECTION_RESET:
    case ERROR_INTERNET_CONNECTION_ABORTED:
    case ERROR_INTERNET_SECURITY_CHANNEL_ERROR:
    case ERROR_HTTP_INVALID_SERVER_RESPONSE:
    // The resolver or the link may be back soon.
    case ERROR_INTERNET_NAME_NOT_RESOLVED:
    case ERROR_INTERNET_DISCONNECTED:
    // Some clients pass the socket's own errors on.
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAETIMEDOUT:
      return InternetFailure::Broken;
    default:
      return InternetFailure::Other;
  }
}

void SetTimeouts(HINTERNET handle, long connectMs, long receiveMs) {
  for (auto [option, milliseconds] : {std::pair{INTERNET_OPTION_CONNECT_TIMEOUT, connectMs},
                                      std::pair{INTERNET_OPTION_SEND_TIMEOUT, receiveMs},
                                      std::pair{INTERNET_OPTION_RECEIVE_TIMEOUT, receiveMs}}) {
    DWORD value = milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0;
    InternetSetOptionW(handle, option, &value, sizeof value);
  }
}

}  // namespace

InternetSession::InternetSession(const std::wstring& agent, long connectMs, long receiveMs,
                                 int connectionsPerServer)
    : connectMs_(connectMs), receiveMs_(receiveMs) {
  DWORD connections = connectionsPerServer > 0 ? static_cast<DWORD>(connectionsPerServer) : 1;
  // A process-wide setting: the client allows only two by default.
  InternetSetOptionW(nullptr, INTERNET_OPTION_MAX_CONNS_PER_SERVER, &connections, sizeof connections);
  HINTERNET session = InternetOpenW(agent.c_str(), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  if (!session) return;
  SetTimeouts(session, connectMs, receiveMs);
  // One try per connection: the caller decides about trying again.
  DWORD retries = 1;
  InternetSetOptionW(session, INTERNET_OPTION_CONNECT_RETRIES, &retries, sizeof retries);
  handle_ = session;
}

InternetSession::~InternetSession() {
  if (handle_) InternetCloseHandle(handle_);
}

InternetRequest::InternetRequest(const InternetSession& session, const std::string& url) {
  failure_ = InternetFailure::Other;
  if (!session.IsOpen()) return;
  std::wstring address = Utf8ToWide(url);
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = 1;
  if (!InternetCrackUrlW(address.c_str(), static_cast<DWORD>(address.size()), 0, &parts)) return;
  bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  if (!secure && parts.nScheme != INTERNET_SCHEME_HTTP) return;
  std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring object = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                        std::wstring(parts.lpszExtraInfo ? parts.lpszExtraInfo : L"", parts.dwExtraInfoLength);
  if (object.empty()) object = L"/";

  connection_ = InternetConnectW(session.handle(), host.c_str(), parts.nPort, nullptr, nullptr,
                                 INTERNET_SERVICE_HTTP, 0, 0);
  if (!connection_) {
    failure_ = FailureOf(GetLastError());
    return;
  }
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION |
                INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_AUTH | INTERNET_FLAG_NO_AUTO_REDIRECT |
                INTERNET_FLAG_NO_UI;
  if (secure) flags |= INTERNET_FLAG_SECURE;
  request_ = HttpOpenRequestW(connection_, L"GET", object.c_str(), L"HTTP/1.1", nullptr, nullptr, flags, 0);
  if (!request_) {
    failure_ = FailureOf(GetLastError());
    return;
  }
  // Not every client hands the session's time-outs down to its requests.
  SetTimeouts(request_, session.connectMs(), session.receiveMs());
  failure_ = InternetFailure::None;
}

InternetRequest::~InternetRequest() { Cancel(); }

void InternetRequest::Cancel() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Closing the handles is the client's way to end a call blocked in them.
  if (request_) InternetCloseHandle(std::exchange(request_, nullptr));
  if (connection_) InternetCloseHandle(std::exchange(connection_, nullptr));
}

void* InternetRequest::Handle() {
  std::lock_guard<std::mutex> lock(mutex_);
  return failure_ == InternetFailure::None ? request_ : nullptr;
}

void InternetRequest::Fail() {
  DWORD error = GetLastError();
  std::lock_guard<std::mutex> lock(mutex_);
  // After a Cancel the error says only that the handle went away.
  failure_ = request_ ? FailureOf(error) : InternetFailure::Other;
}

bool InternetRequest::Send(const std::vector<std::string>& headers) {
  HINTERNET request = Handle();
  if (!request) return false;
  std::wstring lines;
  for (const std::string& header : headers) lines += Utf8ToWide(header) + L"\r\n";
  if (HttpSendRequestW(request, lines.c_str(), static_cast<DWORD>(lines.size()), nullptr, 0)) return true;
  Fail();
  return false;
}

std::string InternetRequest::Head() {
  HINTERNET request = Handle();
  if (!request) return {};
  std::wstring text(1024, L'\0');
  while (true) {
    DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    DWORD index = 0;
    if (HttpQueryInfoW(request, HTTP_QUERY_RAW_HEADERS_CRLF, text.data(), &bytes, &index)) {
      text.resize(bytes / sizeof(wchar_t));
      return WideToUtf8(text);
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
    text.resize(bytes / sizeof(wchar_t) + 1);
  }
}

long long InternetRequest::Read(char* buffer, std::size_t size) {
  HINTERNET request = Handle();
  if (!request) return -1;
  // Only what has arrived is asked for: a read that waits for more and then
  // fails may drop the bytes it had already.
  DWORD available = 0;
  if (!InternetQueryDataAvailable(request, &available, 0, 0)) {
    Fail();
    return -1;
  }
  if (available == 0) return 0;
  DWORD got = 0;
  if (!InternetReadFile(request, buffer, std::min(available, static_cast<DWORD>(size)), &got)) {
    Fail();
    return -1;
  }
  return got;
}

std::string ResolveUrl(const std::string& base, const std::string& reference) {
  std::wstring wideBase = Utf8ToWide(base);
  std::wstring wideReference = Utf8ToWide(reference);
  std::wstring out(2048, L'\0');
  DWORD length = static_cast<DWORD>(out.size());
  if (!InternetCombineUrlW(wideBase.c_str(), wideReference.c_str(), out.data(), &length, 0)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
    out.resize(length + 1);
    length = static_cast<DWORD>(out.size());
    if (!InternetCombineUrlW(wideBase.c_str(), wideReference.c_str(), out.data(), &length, 0)) return {};
  }
  out.resize(length);
  return WideToUtf8(out);
}

}  // namespace platform
