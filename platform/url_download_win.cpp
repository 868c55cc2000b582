// The system's URL download (URLDownloadToFileW) with a binding-status sink
// that reports progress. The sink keeps no state of its own beyond the
// caller's callback; its reference counting is a formality, because it lives
// on the stack for the whole call.
#include <windows.h>
#include <urlmon.h>

#include "platform/url_download.h"
#include "platform/wide_text_win.h"

namespace platform {

namespace {

constexpr int kEmptyBody = 1001;

class DownloadProgressSink final : public IBindStatusCallback {
 public:
  explicit DownloadProgressSink(const DownloadProgress& progress) : progress_(progress) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOTIMPL;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 0; }
  ULONG STDMETHODCALLTYPE Release() override { return 0; }
  HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnProgress(ULONG progress, ULONG total, ULONG, LPCWSTR) override {
    if (progress_) progress_(progress, total);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD*, BINDINFO*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return E_NOTIMPL; }

 private:
  const DownloadProgress& progress_;
};

bool HasContent(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) && (data.nFileSizeLow | data.nFileSizeHigh);
}

}  // namespace

int DownloadUrlToFile(const std::string& url, const std::string& path, const DownloadProgress& progress) {
  const std::wstring file = Wide(path);
  DownloadProgressSink sink(progress);
  const HRESULT result = URLDownloadToFileW(nullptr, Wide(url).c_str(), file.c_str(), 0, &sink);
  int code = FAILED(result) ? static_cast<int>(result & 0x7fffffff) | 1 : 0;
  if (code == 0 && !HasContent(file)) code = kEmptyBody;
  if (code != 0) DeleteFileW(file.c_str());
  return code;
}

}  // namespace platform
