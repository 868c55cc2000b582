// The system's URL download (URLDownloadToFileW) with a binding-status sink
// that reports progress and, as the download's HTTP negotiator, sees the
// status of the response. The sink keeps no state beyond the caller's
// callback and what the download reports; its reference counting is a
// formality, because it lives on the stack for the whole call.
//
// The download is always the server's newest file: the sink asks for it, and
// the system's cache of web files holds no copy of the address before or
// after (a program published again at the same address must not come from
// an earlier download). The calling thread has COM for the call's length,
// as the URL download needs it.
#include <windows.h>
#include <urlmon.h>
#include <wininet.h>

#include "platform/url_download.h"
#include "platform/wide_text_win.h"

namespace platform {

namespace {

// Codes of our own beside the system's results.
constexpr int kEmptyBody = 1001;
constexpr int kHttpError = 1003;
constexpr int kBodyCutShort = 1004;
constexpr int kTooLarge = 1005;
constexpr int kLongerThanAnnounced = 1006;

class DownloadSink final : public IBindStatusCallback, public IHttpNegotiate {
 public:
  DownloadSink(std::int64_t max_bytes, const DownloadProgress& progress) : max_bytes_(max_bytes), progress_(progress) {}

  // The download asks for the negotiator by QueryInterface.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (id == IID_IUnknown || id == IID_IBindStatusCallback) {
      *object = static_cast<IBindStatusCallback*>(this);
    } else if (id == IID_IHttpNegotiate) {
      *object = static_cast<IHttpNegotiate*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return E_NOTIMPL; }
  // Aborting here ends the download with a failure: a body announced or
  // grown past the bound stops as soon as that shows.
  HRESULT STDMETHODCALLTYPE OnProgress(ULONG progress, ULONG total, ULONG status, LPCWSTR) override {
    if (progress > max_bytes_ || total > max_bytes_) {
      too_large_ = true;
      return E_ABORT;
    }
    // The system's download may take in bytes past the announced length;
    // neither fewer nor more than announced is the body.
    if (status == BINDSTATUS_ENDDOWNLOADDATA) {
      cut_short_ = total > 0 && progress < total;
      too_long_ = total > 0 && progress > total;
    }
    if (progress_) progress_(progress, total);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD* flags, BINDINFO*) override {
    *flags = BINDF_GETNEWESTVERSION | BINDF_PRAGMA_NO_CACHE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR* extra_headers) override {
    *extra_headers = nullptr;
    return S_OK;
  }
  // The final response's, after any redirects.
  HRESULT STDMETHODCALLTYPE OnResponse(DWORD status, LPCWSTR, LPCWSTR, LPWSTR* extra_headers) override {
    if (extra_headers) *extra_headers = nullptr;
    status_ = status;
    return S_OK;
  }

  // The download's own result may be success for an HTTP error page or a
  // body that ended before its announced length; neither counts here.
  int Failure() const {
    if (too_large_) return kTooLarge;
    if (status_ >= 400) return kHttpError;
    if (cut_short_) return kBodyCutShort;
    if (too_long_) return kLongerThanAnnounced;
    return 0;
  }

 private:
  const std::int64_t max_bytes_;
  const DownloadProgress& progress_;
  DWORD status_ = 0;
  bool cut_short_ = false;
  bool too_large_ = false;
  bool too_long_ = false;
};

bool HasContent(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) && (data.nFileSizeLow | data.nFileSizeHigh);
}

// COM on the calling thread for as long as it lives: a thread that has it
// already keeps it as it is.
class ComForThisThread {
 public:
  ComForThisThread() : own_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComForThisThread() {
    if (own_) CoUninitialize();
  }
  ComForThisThread(const ComForThisThread&) = delete;
  ComForThisThread& operator=(const ComForThisThread&) = delete;

 private:
  const bool own_;
};

}  // namespace

int DownloadUrlToFile(const std::string& url, const std::string& path, std::int64_t max_bytes,
                      const DownloadProgress& progress) {
  const ComForThisThread com;
  const std::wstring file = Wide(path), address = Wide(url);
  DownloadSink sink(max_bytes, progress);
  DeleteUrlCacheEntryW(address.c_str());
  const HRESULT result = URLDownloadToFileW(nullptr, address.c_str(), file.c_str(), 0, &sink);
  DeleteUrlCacheEntryW(address.c_str());
  int code = sink.Failure();
  if (code == 0 && FAILED(result)) code = static_cast<int>(result & 0x7fffffff) | 1;
  if (code == 0 && !HasContent(file)) code = kEmptyBody;
  if (code != 0) DeleteFileW(file.c_str());
  return code;
}

}  // namespace platform
