#include "platform/internet_request.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/text_convert.h"

namespace platform {

// What a call in the background writes into, and how it ended. The client
// holds it through the request's context until it says the handle is gone.
struct RequestState {
  // Guards ended, cancelled and error, which other threads set. The remaining fields belong to the
  // one call in progress.
  std::mutex mutex;
  std::condition_variable changed;
  bool ended = false;
  // Not cleared again: a cancelled request starts no further call.
  bool cancelled = false;
  DWORD error = 0;
  // Kept here and not in Send, because a cancelled call may still read the text after Send has
  // returned.
  std::wstring headers;
  DWORD available = 0;
  DWORD got = 0;
  // Read has the client write here and not into the caller's buffer, which may be gone when a
  // cancelled call finishes.
  std::vector<char> buffer;
};

namespace {

// Broken stands for errors that may pass, such as a time-out or a lost connection. The rest, such
// as an expired certificate, is Other.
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
    // Negative times become 0, since the option is unsigned. Sending shares the limit for
    // receiving.
    DWORD value = milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0;
    InternetSetOptionW(handle, option, &value, sizeof value);
  }
}

// The client calls this on its own threads.
void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, void* information, DWORD) {
  auto* owner = reinterpret_cast<std::shared_ptr<RequestState>*>(context);
  // The session and the connection are opened without a context, so their own events end here.
  if (!owner) return;
  if (status == INTERNET_STATUS_REQUEST_COMPLETE) {
    const auto* result = static_cast<const INTERNET_ASYNC_RESULT*>(information);
    RequestState& state = **owner;
    std::lock_guard<std::mutex> lock(state.mutex);
    state.ended = true;
    // A failure that carries no code gets one, as an error of 0 would be taken for success by Run.
    state.error = result->dwResult ? ERROR_SUCCESS : (result->dwError ? result->dwError : ERROR_INTERNET_INTERNAL_ERROR);
    state.changed.notify_all();
  } else if (status == INTERNET_STATUS_HANDLE_CLOSING) {
    // This is the last event of a request handle, so the client's share of the state is dropped
    // here. The state itself lives on while the InternetRequest holds its own share.
    delete owner;
  }
}

}  // namespace

InternetSession::InternetSession(const std::wstring& agent, long connectMs, long receiveMs,
                                 int connectionsPerServer, const InternetProxy& proxy)
    : connectMs_(connectMs), receiveMs_(receiveMs), proxy_(proxy) {
  DWORD connections = connectionsPerServer > 0 ? static_cast<DWORD>(connectionsPerServer) : 1;
  // A process-wide setting: the client allows only two by default.
  InternetSetOptionW(nullptr, INTERNET_OPTION_MAX_CONNS_PER_SERVER, &connections, sizeof connections);
  HINTERNET session = nullptr;
  switch (proxy.kind) {
    case InternetProxy::Kind::System:
      session = InternetOpenW(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC);
      break;
    case InternetProxy::Kind::Direct:
      session = InternetOpenW(agent.c_str(), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, INTERNET_FLAG_ASYNC);
      break;
    case InternetProxy::Kind::Named:
      // The client leaves loopback out of any proxy unless told not to.
      session = InternetOpenW(agent.c_str(), INTERNET_OPEN_TYPE_PROXY, proxy.server.c_str(), L"<-loopback>",
                              INTERNET_FLAG_ASYNC);
      break;
  }
  if (!session) return;
  if (InternetSetStatusCallbackW(session, OnStatus) == INTERNET_INVALID_STATUS_CALLBACK) {
    InternetCloseHandle(session);
    return;
  }
  SetTimeouts(session, connectMs, receiveMs);
  // HTTP/2 where the server offers it over TLS (Windows 10 and later); an
  // older client refuses the option and speaks HTTP/1.1 as before.
  DWORD protocols = HTTP_PROTOCOL_FLAG_HTTP2;
  InternetSetOptionW(session, INTERNET_OPTION_ENABLE_HTTP_PROTOCOL, &protocols, sizeof protocols);
  // One try per connection: the caller decides about trying again.
  DWORD retries = 1;
  InternetSetOptionW(session, INTERNET_OPTION_CONNECT_RETRIES, &retries, sizeof retries);
  handle_ = session;
}

InternetSession::~InternetSession() {
  if (handle_) InternetCloseHandle(handle_);
}

std::wstring InternetSession::ConfiguredProxies() const {
  if (!handle_) return {};
  DWORD size = 0;
  InternetQueryOptionW(handle_, INTERNET_OPTION_PROXY, nullptr, &size);
  if (size < sizeof(INTERNET_PROXY_INFO)) return {};
  // The structure and the texts it points to come in one block.
  std::vector<unsigned char> block(size);
  if (!InternetQueryOptionW(handle_, INTERNET_OPTION_PROXY, block.data(), &size)) return {};
  INTERNET_PROXY_INFO info;
  std::memcpy(&info, block.data(), sizeof info);
  if (info.dwAccessType != INTERNET_OPEN_TYPE_PROXY || !info.lpszProxy) return {};
  return reinterpret_cast<const wchar_t*>(info.lpszProxy);
}

InternetRequest::InternetRequest(const InternetSession& session, const std::string& url)
    : state_(std::make_shared<RequestState>()) {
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
                INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NO_UI;
  // A proxy that asks for credentials is answered by the client itself.
  const InternetProxy& proxy = session.proxy();
  if (proxy.kind == InternetProxy::Kind::Direct) flags |= INTERNET_FLAG_NO_AUTH;
  if (secure) flags |= INTERNET_FLAG_SECURE;
  auto* context = new std::shared_ptr<RequestState>(state_);
  request_ = HttpOpenRequestW(connection_, L"GET", object.c_str(), L"HTTP/1.1", nullptr, nullptr, flags,
                              reinterpret_cast<DWORD_PTR>(context));
  if (!request_) {
    failure_ = FailureOf(GetLastError());
    delete context;
    return;
  }
  // Not every client hands the session's time-outs down to its requests.
  SetTimeouts(request_, session.connectMs(), session.receiveMs());
  if (!proxy.user.empty()) {
    for (auto [option, text] : {std::pair{INTERNET_OPTION_PROXY_USERNAME, &proxy.user},
                                std::pair{INTERNET_OPTION_PROXY_PASSWORD, &proxy.password}})
      InternetSetOptionW(request_, option, const_cast<wchar_t*>(text->c_str()), static_cast<DWORD>(text->size()));
  }
  failure_ = InternetFailure::None;
}

InternetRequest::~InternetRequest() {
  // A call still going on in the background ends with the request (on Wine
  // only at its time-out, writing into the state the client still holds).
  if (request_) InternetCloseHandle(request_);
  if (connection_) InternetCloseHandle(connection_);
}

// Meant for another thread while Run waits. It wakes the waiting thread but does not stop the
// call, which goes on until the destructor closes the handle.
void InternetRequest::Cancel() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->cancelled = true;
  state_->changed.notify_all();
}

template <typename Call>
bool InternetRequest::Run(Call call, bool& later) {
  later = false;
  if (failure_ != InternetFailure::None) return false;
  RequestState& state = *state_;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.ended = false;
    if (state.cancelled) {
      failure_ = InternetFailure::Other;
      return false;
    }
  }
  if (call(request_)) return true;
  DWORD error = GetLastError();
  if (error == ERROR_IO_PENDING) {
    later = true;
    std::unique_lock<std::mutex> lock(state.mutex);
    state.changed.wait(lock, [&] { return state.ended || state.cancelled; });
    // Cancelled: the error says nothing about the network.
    if (!state.ended) {
      failure_ = InternetFailure::Other;
      return false;
    }
    if (state.error == ERROR_SUCCESS) return true;
    error = state.error;
  }
  failure_ = FailureOf(error);
  unconnected_ = error == ERROR_INTERNET_CANNOT_CONNECT || error == ERROR_INTERNET_NAME_NOT_RESOLVED;
  return false;
}

bool InternetRequest::Send(const std::vector<std::string>& headers) {
  state_->headers.clear();
  for (const std::string& header : headers) state_->headers += Utf8ToWide(header) + L"\r\n";
  bool later = false;
  return Run(
      [this](HINTERNET request) {
        const std::wstring& lines = state_->headers;
        return HttpSendRequestW(request, lines.c_str(), static_cast<DWORD>(lines.size()), nullptr, 0);
      },
      later);
}

bool InternetRequest::Multiplexed() const {
  DWORD used = 0;
  DWORD size = sizeof used;
  return failure_ == InternetFailure::None &&
         InternetQueryOptionW(request_, INTERNET_OPTION_HTTP_PROTOCOL_USED, &used, &size) &&
         (used & HTTP_PROTOCOL_FLAG_HTTP2) != 0;
}

std::string InternetRequest::Head() {
  if (failure_ != InternetFailure::None) return {};
  std::wstring text(1024, L'\0');
  while (true) {
    DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    DWORD index = 0;
    if (HttpQueryInfoW(request_, HTTP_QUERY_RAW_HEADERS_CRLF, text.data(), &bytes, &index)) {
      text.resize(bytes / sizeof(wchar_t));
      return WideToUtf8(text);
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
    // On this error bytes holds the size needed: 5000 bytes make 2501 characters, one of them
    // spare. On success it leaves out the final zero.
    text.resize(bytes / sizeof(wchar_t) + 1);
  }
}

// Returns the number of bytes copied, 0 at the end of the body, or -1 on failure.
long long InternetRequest::Read(char* buffer, std::size_t size) {
  RequestState& state = *state_;
  // Only what has arrived is asked for: a read that waits for more and then
  // fails may drop the bytes it had already. A wait in the background says
  // only that data came: the count comes from asking again.
  bool later = true;
  while (later)
    if (!Run([&state](HINTERNET request) { return InternetQueryDataAvailable(request, &state.available, 0, 0); },
             later))
      return -1;
  if (state.available == 0) return 0;
  // With 5000 bytes available and room for 4096, this call takes 4096 and leaves the rest to the
  // next one.
  const DWORD wanted = std::min(state.available, static_cast<DWORD>(size));
  if (state.buffer.size() < wanted) state.buffer.resize(wanted);
  state.got = 0;
  if (!Run([&state, wanted](HINTERNET request) { return InternetReadFile(request, state.buffer.data(), wanted, &state.got); },
           later))
    return -1;
  // Reached only when the read has ended, so the client no longer writes into the state's buffer.
  std::memcpy(buffer, state.buffer.data(), state.got);
  return state.got;
}

std::string ResolveUrl(const std::string& base, const std::string& reference) {
  std::wstring wideBase = Utf8ToWide(base);
  std::wstring wideReference = Utf8ToWide(reference);
  std::wstring out(2048, L'\0');
  DWORD length = static_cast<DWORD>(out.size());
  if (!InternetCombineUrlW(wideBase.c_str(), wideReference.c_str(), out.data(), &length, 0)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
    // After a first try that was too small, length holds the room needed. Any other error gives an
    // empty string.
    out.resize(length + 1);
    length = static_cast<DWORD>(out.size());
    if (!InternetCombineUrlW(wideBase.c_str(), wideReference.c_str(), out.data(), &length, 0)) return {};
  }
  out.resize(length);
  return WideToUtf8(out);
}

}  // namespace platform
