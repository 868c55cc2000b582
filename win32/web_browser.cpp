#include "win32/web_browser.h"

#include <exdisp.h>
#include <oleidl.h>

namespace win32 {

namespace {

constexpr wchar_t kContainerClass[] = L"QxtxtWebBrowser";

void RegisterContainerClass() {
  static const bool registered = [] {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.hInstance = GetModuleHandleW(nullptr);
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    type.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    type.lpfnWndProc = DefWindowProcW;
    type.lpszClassName = kContainerClass;
    return RegisterClassExW(&type) != 0;
  }();
  (void)registered;
}

// Whether the library of the HTML engine the control shows pages with can be
// loaded: the control itself can be made without it, and would then show
// nothing at all. (Whether the engine can draw is the control's business:
// Wine's without its Gecko part loads pages and draws none.)
bool HtmlEngineAvailable() {
  HMODULE engine = LoadLibraryW(L"mshtml.dll");
  if (engine == nullptr) return false;
  FreeLibrary(engine);
  return true;
}

template <typename Interface>
void ReleaseAndClear(Interface*& pointer) {
  if (pointer) pointer->Release();
  pointer = nullptr;
}

}  // namespace

// What the control asks its container for: a client site, an in-place site
// in the container window, and a frame, which has no menus, tools or status
// line to offer. Counted references, as COM objects are: the control keeps
// its own while it lives.
class WebBrowser::Site final : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame {
 public:
  explicit Site(HWND container) : container_(container) {}

  void SetInPlaceObject(IOleInPlaceObject* object) { in_place_ = object; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (id == IID_IUnknown || id == IID_IOleClientSite) {
      *object = static_cast<IOleClientSite*>(this);
    } else if (id == IID_IOleWindow || id == IID_IOleInPlaceSite) {
      *object = static_cast<IOleInPlaceSite*>(this);
    } else if (id == IID_IOleInPlaceUIWindow || id == IID_IOleInPlaceFrame) {
      *object = static_cast<IOleInPlaceFrame*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&references_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return ULONG(left);
  }

  // IOleClientSite
  HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
    *moniker = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override {
    *container = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow, for the in-place site and the frame alike
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
    *window = container_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite: the control takes the container's whole client area.
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, RECT* place,
                                             RECT* clip, OLEINPLACEFRAMEINFO* info) override {
    *frame = this;
    AddRef();
    *document = nullptr;
    GetClientRect(container_, place);
    *clip = *place;
    info->fMDIApp = FALSE;
    info->hwndFrame = GetAncestor(container_, GA_ROOT);
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnPosRectChange(const RECT* place) override {
    if (in_place_) in_place_->SetObjectRects(place, place);
    return S_OK;
  }

  // IOleInPlaceUIWindow and IOleInPlaceFrame: no borders, menus or status
  // line to lend; keys are the control's own.
  HRESULT STDMETHODCALLTYPE GetBorder(RECT*) override { return INPLACE_E_NOTOOLSPACE; }
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(const BORDERWIDTHS*) override { return INPLACE_E_NOTOOLSPACE; }
  HRESULT STDMETHODCALLTYPE SetBorderSpace(const BORDERWIDTHS*) override { return INPLACE_E_NOTOOLSPACE; }
  HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, OLEMENUGROUPWIDTHS*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*, WORD) override { return S_FALSE; }

 private:
  ~Site() = default;

  LONG references_ = 1;
  HWND container_;
  IOleInPlaceObject* in_place_ = nullptr;  // borrowed from the control, which outlives its use here
};

// The control's interfaces we hold a reference to.
struct WebBrowser::Control {
  IOleObject* object = nullptr;
  IOleInPlaceObject* in_place = nullptr;
  IWebBrowser2* browser = nullptr;

  ~Control() {
    ReleaseAndClear(browser);
    ReleaseAndClear(in_place);
    ReleaseAndClear(object);
  }
};

std::unique_ptr<WebBrowser> WebBrowser::Create(HWND parent, RECT place) {
  if (!HtmlEngineAvailable()) return nullptr;
  auto control = std::make_unique<Control>();
  if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                              reinterpret_cast<void**>(&control->object)))) {
    return nullptr;
  }
  RegisterContainerClass();
  HWND container = CreateWindowExW(0, kContainerClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                   place.left, place.top, place.right - place.left, place.bottom - place.top, parent,
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
  auto* site = new Site(container);
  // From here the browser's destructor takes the control down again.
  std::unique_ptr<WebBrowser> made(new WebBrowser(container, site, std::move(control)));
  Control& own = *made->control_;
  RECT inside;
  GetClientRect(container, &inside);
  const bool activated =
      SUCCEEDED(own.object->SetClientSite(site)) &&
      SUCCEEDED(own.object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site, 0, container, &inside)) &&
      SUCCEEDED(own.object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&own.in_place))) &&
      SUCCEEDED(own.object->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&own.browser)));
  if (!activated) return nullptr;
  site->SetInPlaceObject(own.in_place);
  own.in_place->SetObjectRects(&inside, &inside);
  // Script errors of a page are no business of the user's.
  own.browser->put_Silent(VARIANT_TRUE);
  return made;
}

WebBrowser::WebBrowser(HWND container, Site* site, std::unique_ptr<Control> control)
    : container_(container), site_(site), control_(std::move(control)) {}

WebBrowser::~WebBrowser() {
  if (control_->in_place) control_->in_place->InPlaceDeactivate();
  site_->SetInPlaceObject(nullptr);
  control_->object->Close(OLECLOSE_NOSAVE);
  control_->object->SetClientSite(nullptr);
  control_.reset();
  site_->Release();
  if (IsWindow(container_)) DestroyWindow(container_);
}

bool WebBrowser::Navigate(const std::wstring& address) {
  BSTR url = SysAllocStringLen(address.data(), UINT(address.size()));
  VARIANT none;
  VariantInit(&none);
  const HRESULT result = control_->browser->Navigate(url, &none, &none, &none, &none);
  SysFreeString(url);
  return SUCCEEDED(result);
}

std::wstring WebBrowser::Location() const {
  BSTR url = nullptr;
  if (FAILED(control_->browser->get_LocationURL(&url)) || url == nullptr) return L"";
  std::wstring location(url, SysStringLen(url));
  SysFreeString(url);
  return location;
}

}  // namespace win32
