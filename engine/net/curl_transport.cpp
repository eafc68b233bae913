/*
 * One worker thread owns curl's multi handle, and callers on other threads leave it work under a
 * mutex. Start queues a Transfer, Cancel and ClearCookies set flags, and each then wakes the loop
 * in Run, which begins or drops transfers and lets curl move bytes. OnBody and OnHeader gather the
 * answer in the Transfer until Finish or Fail passes a response to Deliver. The `live` map decides
 * whether a request may still call `done`. Where both locks are needed, callbackMutex is taken
 * before mutex.
 */
#include "engine/net/curl_transport.h"

#include <curl/curl.h>

#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

namespace eng {

namespace {

void GlobalInitOnce() {
  // Never undone: something else in the process may still use curl at exit.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Returns a view into the caller's text, which must outlive it. Line ends are cut only at the
// back, because curl hands over header lines with their CRLF.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// State of one request. curl keeps raw pointers to this object, its header list and its body, so
// it must stay at one heap address and outlive the work on its easy handle. The destructor frees
// the list but not the handle.
struct Transfer {
  uint64_t serial = 0;
  HttpRequest request;
  Transport::Done done;
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  std::string postBody;
  HttpResponse response;

  ~Transfer() {
    if (headerList != nullptr) curl_slist_free_all(headerList);
  }
};

// curl may call this many times for one answer, so the pieces are appended. Returning anything but
// the number of bytes offered would make curl abort the transfer.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->response.body.append(data, size * count);
  return size * count;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  size_t length = size * count;
  std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {
    // A new status line (after "100 Continue"): only the final answer's headers count.
    transfer->response.headers.clear();
    return length;
  }
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return length;  // the blank line ending the block
  std::string_view name = Trim(line.substr(0, colon));
  if (!name.empty()) {
    transfer->response.headers.emplace_back(Lower(name), std::string(Trim(line.substr(colon + 1))));
  }
  return length;
}

}  // namespace

struct CurlTransport::Impl {
  Options options;
  CURLM* multi = nullptr;
  CURLSH* share = nullptr;
  curl_slist* resolveList = nullptr;  // from options.resolve; read by every transfer

  std::mutex mutex;  // guards the fields down to `stopping`
  std::deque<std::unique_ptr<Transfer>> starts;
  // `done` is called only while the entry holds the transfer's own serial. Start id 7 (serial 1),
  // cancel it, then Start id 7 again (serial 2): the first transfer finds 2 instead of 1 and is
  // dropped silently.
  std::unordered_map<uint64_t, uint64_t> live;  // request id -> serial of the Start that owns it
  uint64_t nextSerial = 1;
  bool cancelled = false;
  bool clearCookies = false;
  bool stopping = false;

  // Held while a `done` runs, so Cancel from another thread can wait it out.
  std::mutex callbackMutex;
  std::thread worker;

  // Worker thread only.
  std::unordered_map<CURL*, std::unique_ptr<Transfer>> active;

  bool IsLive(const Transfer& transfer) {
    std::lock_guard lock(mutex);
    auto it = live.find(transfer.request.id);
    return it != live.end() && it->second == transfer.serial;
  }

  // Erasing the entry before the call limits delivery to once per Start. The inner lock ends
  // before `done` runs, so `done` may call Start or Cancel, which take `mutex` themselves.
  // callbackMutex stays held, so a Cancel on another thread waits.
  void Deliver(Transfer& transfer, HttpResponse response) {
    std::lock_guard callbackLock(callbackMutex);
    {
      std::lock_guard lock(mutex);
      auto it = live.find(transfer.request.id);
      if (it == live.end() || it->second != transfer.serial) return;
      live.erase(it);
    }
    if (transfer.done) transfer.done(std::move(response));
  }

  void Fail(Transfer& transfer, std::string error) {
    HttpResponse response;
    response.outcome = HttpOutcome::ConnectionError;
    response.error = std::move(error);
    Deliver(transfer, std::move(response));
  }

  // The cookies sit in the share, so a short-lived handle attached to it can erase them without
  // sending a request.
  void ClearSharedCookies() {
    CURL* easy = curl_easy_init();
    if (easy == nullptr) return;
    curl_easy_setopt(easy, CURLOPT_SHARE, share);
    curl_easy_setopt(easy, CURLOPT_COOKIELIST, "ALL");
    curl_easy_cleanup(easy);
  }

  bool Configure(Transfer& transfer, std::string& error) {
    const HttpRequest& request = transfer.request;
    CURL* easy = transfer.easy;
    bool post = request.method == "POST";
    if (!post && request.method != "GET") {
      error = "unsupported method";
      return false;
    }
    for (const auto& [name, value] : request.headers) {
      // A line break in a name or value would end the header early and start another one, and a
      // colon in the name would move the split between name and value.
      if (name.empty() || HasLineBreak(name) || HasLineBreak(value) ||
          name.find(':') != std::string::npos) {
        error = "invalid request header";
        return false;
      }
      // "Name;" is curl's way to send a header with an empty value.
      std::string line = value.empty() ? name + ";" : name + ": " + value;
      transfer.headerList = curl_slist_append(transfer.headerList, line.c_str());
    }
    if (post) {
      bool hasType = false;
      for (const auto& header : request.headers) hasType |= Lower(header.first) == "content-type";
      if (!hasType) {
        transfer.headerList = curl_slist_append(transfer.headerList,
                                                "Content-Type: application/x-www-form-urlencoded");
      }
      // No "Expect: 100-continue" round trip for larger forms.
      transfer.headerList = curl_slist_append(transfer.headerList, "Expect:");
    }

    if (curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str()) != CURLE_OK) {
      error = "invalid url";
      return false;
    }
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    // Keeps curl from using signals for time-outs, which do not mix with a process of several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, options.timeoutSeconds);
    if (options.keepCookies) {
      // A share of cookies turns the cookie engine on by itself, so it is left out without them.
      curl_easy_setopt(easy, CURLOPT_SHARE, share);
      curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // cookie engine on, nothing loaded from disk
    }
    if (resolveList != nullptr) curl_easy_setopt(easy, CURLOPT_RESOLVE, resolveList);
    if (!options.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, options.caFile.c_str());
    if (transfer.headerList != nullptr)
      curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerList);
    if (post) {
      // curl does not copy CURLOPT_POSTFIELDS, so the encoded form is kept in the Transfer for as
      // long as the handle is in use. An empty form sends a body of 0 bytes.
      transfer.postBody = UrlEncodeForm(request.form);
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer.postBody.c_str());
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(transfer.postBody.size()));
    } else {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    return true;
  }

  void Begin(std::unique_ptr<Transfer> transfer) {
    transfer->easy = curl_easy_init();
    if (transfer->easy == nullptr) {
      Fail(*transfer, "out of memory");
      return;
    }
    std::string error;
    // If `error` is still empty after this test, Configure succeeded and curl refused the handle.
    // The handle is cleaned up while the Transfer it points into still exists.
    if (!Configure(*transfer, error) || curl_multi_add_handle(multi, transfer->easy) != CURLM_OK) {
      curl_easy_cleanup(transfer->easy);
      Fail(*transfer, error.empty() ? "could not start request" : error);
      return;
    }
    CURL* easy = transfer->easy;
    active.emplace(easy, std::move(transfer));
  }

  void Remove(CURL* easy) {
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
  }

  void DropCancelled() {
    for (auto it = active.begin(); it != active.end();) {
      if (IsLive(*it->second)) {
        ++it;
        continue;
      }
      Remove(it->first);
      it = active.erase(it);
    }
  }

  // Takes the Transfer out of `active` but keeps it alive to the end of this method, past the
  // removal of the handle that points into it.
  void Finish(CURL* easy, CURLcode result) {
    auto it = active.find(easy);
    if (it == active.end()) return;
    std::unique_ptr<Transfer> transfer = std::move(it->second);
    active.erase(it);

    HttpResponse response = std::move(transfer->response);
    if (result != CURLE_OK) {
      // A failed transfer drops what had arrived: a time-out halfway through the body gives status
      // 0, no headers and an empty body.
      response = HttpResponse{};
      response.outcome = HttpOutcome::ConnectionError;
      response.error = curl_easy_strerror(result);
    } else {
      long status = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      response.status = status;
      response.outcome = OutcomeForStatus(status);
      if (status <= 0) response.error = "no answer";
    }
    Remove(easy);
    transfer->easy = nullptr;
    Deliver(*transfer, std::move(response));
  }

  void Run() {
    while (true) {
      std::deque<std::unique_ptr<Transfer>> begun;
      bool clear = false;
      bool sweep = false;
      {
        std::lock_guard lock(mutex);
        if (stopping) break;
        begun.swap(starts);
        // Both flags are read and reset under the lock, so a Cancel that arrives later sets its
        // flag again for the next pass.
        clear = std::exchange(clearCookies, false);
        sweep = std::exchange(cancelled, false);
      }
      if (clear) ClearSharedCookies();
      for (auto& transfer : begun) {
        if (IsLive(*transfer)) Begin(std::move(transfer));
      }
      if (sweep) DropCancelled();

      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        // Handle and result are passed by value, because the message is no longer valid once
        // Finish removes the handle.
        if (message->msg == CURLMSG_DONE) Finish(message->easy_handle, message->data.result);
      }
      // Returns early on socket activity, curl's own timers or curl_multi_wakeup.
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Handles go before their transfers, because they still point at the header lists and bodies.
    for (auto& [easy, transfer] : active) Remove(easy);
    active.clear();
  }
};

CurlTransport::CurlTransport() : CurlTransport(Options{}) {}

CurlTransport::CurlTransport(Options options) : impl_(std::make_unique<Impl>()) {
  GlobalInitOnce();
  impl_->options = options;
  impl_->multi = curl_multi_init();
  impl_->share = curl_share_init();
  for (const std::string& entry : impl_->options.resolve)
    impl_->resolveList = curl_slist_append(impl_->resolveList, entry.c_str());
  // Every handle lives on the worker thread, so the share needs no lock callbacks.
  curl_share_setopt(impl_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  // Started last: the worker reads the options, curl handles and resolve list without a lock,
  // which works because they are set before the thread exists and stay unchanged while it runs.
  impl_->worker = std::thread([impl = impl_.get()] { impl->Run(); });
}

CurlTransport::~CurlTransport() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  curl_multi_wakeup(impl_->multi);
  // After the join no easy handle is left in the multi handle or attached to the share, so both
  // can be cleaned up. The resolve list is freed last because transfers used it until then.
  impl_->worker.join();
  curl_multi_cleanup(impl_->multi);
  curl_share_cleanup(impl_->share);
  if (impl_->resolveList != nullptr) curl_slist_free_all(impl_->resolveList);
}

void CurlTransport::Start(const HttpRequest& request, Done done) {
  auto transfer = std::make_unique<Transfer>();
  transfer->request = request;
  transfer->done = std::move(done);
  {
    std::lock_guard lock(impl_->mutex);
    transfer->serial = impl_->nextSerial++;
    // Entry and queue item appear under one lock, so the worker cannot mistake a new transfer for
    // a cancelled one. Reusing an id that is still open takes ownership from the older transfer,
    // whose answer is then discarded.
    impl_->live[request.id] = transfer->serial;
    impl_->starts.push_back(std::move(transfer));
  }
  // A wake-up sent while the worker is not polling ends its next poll at once, so the request does
  // not wait out the 1000 ms.
  curl_multi_wakeup(impl_->multi);
}

void CurlTransport::Cancel(uint64_t id) {
  // A `done` that cancels another request runs on the worker and holds the callback lock already.
  std::unique_lock callbackLock(impl_->callbackMutex, std::defer_lock);
  if (std::this_thread::get_id() != impl_->worker.get_id()) callbackLock.lock();
  {
    std::lock_guard lock(impl_->mutex);
    // Finding nothing can mean that `done` was already called, since Deliver erases the entry
    // first. For a caller on another thread, the callback lock taken above ensures that this call
    // has returned.
    if (impl_->live.erase(id) == 0) return;
    impl_->cancelled = true;
  }
  curl_multi_wakeup(impl_->multi);
}

void CurlTransport::ClearCookies() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->clearCookies = true;
  }
  curl_multi_wakeup(impl_->multi);
}

}  // namespace eng
