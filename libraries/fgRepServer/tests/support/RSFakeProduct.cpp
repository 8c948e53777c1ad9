/*
 * Runs an in-process imitation of a report product as IDispatch objects: an application object
 * hands out reports, and a report hands out publishers. A caller turns a member name into an id
 * with GetIDsOfNames and passes it to Invoke, which calls the hook, records the call, then either
 * plays the configured failure or performs the member. The failure table and call log are guarded
 * by one mutex; the public settings are read without it, so set them before other threads call in.
 * Each object keeps a plain reference to its RSFakeProduct, which must outlive it.
 */
#include "RSFakeProduct.h"

#include "FGReportRun.h"

#include <fstream>

#include "platform/com/bstr.h"
#include "platform/com/errorinfo.h"
#include "platform/com/objectbase.h"
#include "platform/com/variant.h"

FG_COM_SERVER_MODULE()

namespace {

enum class Role { application, report, publisher };

// A member's position plus one is its DISPID, so OpenReportNoExecute on the application is 3.
// GetIDsOfNames and Invoke both index this table, which keeps them in step.
const std::vector<std::string>& membersOf(Role role) {
  static const std::vector<std::string> application = {"GetCatalogForReport", "OpenCatalog", "OpenReportNoExecute",
                                                       "Quit"};
  static const std::vector<std::string> report = {"RunScript", "Reexecute", "PublishPDF", "CloseReport"};
  static const std::vector<std::string> publisher = {"Publish"};
  switch (role) {
    case Role::application: return application;
    case Role::report: return report;
    case Role::publisher: return publisher;
  }
  return application;
}

std::string argumentText(const VARIANT& value) {
  if (value.vt == VT_BSTR) return platform::fromBstr(value.bstrVal);
  if (value.vt == (VT_BYREF | VT_BSTR)) return platform::fromBstr(*value.pbstrVal);
  if (value.vt == VT_BOOL) return value.boolVal != 0 ? "true" : "false";
  return "?";
}

class FakeObject : public platform::ObjectRoot<platform::MultiThreaded>, public IDispatch {
 public:
  static constexpr bool allowsAggregation = false;
  FakeObject(RSFakeProduct& product, Role role) : product_(product), role_(role) {}

  void* findInterface(REFIID iid) {
    // Both interfaces give the same pointer, as COM identity requires.
    if (iid == IID_IUnknown || iid == IID_IDispatch) return static_cast<IDispatch*>(this);
    return nullptr;
  }

  HRESULT GetTypeInfoCount(uint32_t* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }

  HRESULT GetIDsOfNames(REFIID, OLECHAR** names, uint32_t count, LCID, DISPID* ids) override {
    // One name per lookup; names of arguments, which would follow the member's name, are refused.
    if (count != 1) return E_INVALIDARG;
    const std::string name = platform::utf16ToUtf8(names[0]);
    const auto& members = membersOf(role_);
    for (size_t i = 0; i < members.size(); ++i) {
      if (members[i] != name) continue;
      const RSFakeProduct::Failure failure = product_.failureOf(name);
      if (failure == RSFakeProduct::Failure::lookup) return DISP_E_UNKNOWNNAME;
      // The unknownId case returns S_OK with DISPID_UNKNOWN, so a caller has to check the id as
      // well as the HRESULT.
      ids[0] = failure == RSFakeProduct::Failure::unknownId ? DISPID_UNKNOWN : static_cast<DISPID>(i + 1);
      return S_OK;
    }
    ids[0] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }

  HRESULT Invoke(DISPID id, REFIID, LCID, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, uint32_t*) override {
    const auto& members = membersOf(role_);
    // The flags must equal DISPATCH_METHOD exactly; combining it with DISPATCH_PROPERTYGET is
    // rejected too.
    if (id < 1 || static_cast<size_t>(id) > members.size() || flags != DISPATCH_METHOD) return DISP_E_MEMBERNOTFOUND;
    const std::string member = members[static_cast<size_t>(id - 1)];
    // The hook runs before the failure is looked up, so calling failMember from it still changes
    // the outcome of this very call.
    if (product_.beforeCall) product_.beforeCall(member);
    RSFakeProduct::Call call{member, {}};
    // DISPPARAMS stores arguments last to first. Counting down restores call order: with three
    // arguments the reads are rgvarg[2], rgvarg[1], rgvarg[0].
    for (uint32_t i = params->cArgs; i > 0; --i) call.arguments.push_back(argumentText(params->rgvarg[i - 1]));
    // Recorded before any failure is played, so failed invocations appear in the log as well.
    product_.record(call);

    switch (product_.failureOf(member)) {
      case RSFakeProduct::Failure::invoke: return raise(exception, E_FAIL, "fake failure of " + member);
      case RSFakeProduct::Failure::signOnRefused: return raise(exception, kSignOnRefused, "sign on, please");
      case RSFakeProduct::Failure::invokeNoText: return E_FAIL;
      case RSFakeProduct::Failure::wrongResult:
        if (member == "RunScript") {
          result->vt = VT_BOOL;
          result->boolVal = VARIANT_FALSE;
        } else {
          result->vt = VT_I4;
          result->lVal = 7;
        }
        return S_OK;
      // The lookup and unknownId failures act only in GetIDsOfNames; an id obtained earlier still
      // performs normally here.
      default: break;
    }
    return perform(member, params, result);
  }

 private:
  // The HRESULT is DISP_E_EXCEPTION whatever the cause; the specific code travels in scode. The
  // caller frees the strings.
  static HRESULT raise(EXCEPINFO* exception, HRESULT code, const std::string& text) {
    if (exception != nullptr) {
      *exception = EXCEPINFO{};
      exception->bstrDescription = platform::toBstr(text);
      exception->bstrSource = platform::toBstr("Fake");
      exception->scode = code;
    }
    return DISP_E_EXCEPTION;
  }

  // The new object's reference passes to the caller through result, so clearing that VARIANT
  // releases it.
  HRESULT makeChild(Role role, VARIANT* result) {
    platform::ComObject<FakeObject>* child = nullptr;
    const HRESULT hr = platform::makeObject<FakeObject>(&child, product_, role);
    if (FAILED(hr)) return hr;
    result->vt = VT_DISPATCH;
    result->pdispVal = child;
    return S_OK;
  }

  HRESULT perform(const std::string& member, DISPPARAMS* params, VARIANT* result) {
    if (member == "GetCatalogForReport") {
      result->vt = VT_BSTR;
      result->bstrVal = platform::toBstr(product_.catalogPath);
      return S_OK;
    }
    if (member == "OpenReportNoExecute") return makeChild(Role::report, result);
    if (member == "PublishPDF") return makeChild(Role::publisher, result);
    if (member == "RunScript") {
      // Being the last argument, the by-reference error string is at index 0.
      VARIANT& errors = params->rgvarg[0];
      if (errors.vt != (VT_BYREF | VT_BSTR)) return DISP_E_TYPEMISMATCH;
      if (!product_.scriptErrors.empty()) {
        // The old string is freed before its slot is overwritten. With empty scriptErrors the
        // caller's string stays as it was.
        SysFreeString(*errors.pbstrVal);
        *errors.pbstrVal = platform::toBstr(product_.scriptErrors);
      }
      result->vt = VT_BOOL;
      // True even when error text was handed back, so script errors show only in the text.
      result->boolVal = VARIANT_TRUE;
      return S_OK;
    }
    if (member == "Publish") {
      const std::string path = platform::fromBstr(params->rgvarg[0].bstrVal);
      if (product_.publishWrites) std::ofstream(path, std::ios::binary) << product_.publishedText;
      // Publishing to out.pdf also leaves out.pdf.a1B2c3.
      if (product_.leavesTemporary) std::ofstream(path + ".a1B2c3", std::ios::binary) << "%PDF";
      return S_OK;
    }
    // OpenCatalog, Quit, Reexecute and CloseReport succeed here without touching result.
    return S_OK;
  }

  RSFakeProduct& product_;
  Role role_;
};

}  // namespace

HRESULT RSFakeProduct::createApplication(IDispatch** out) {
  platform::ComObject<FakeObject>* application = nullptr;
  const HRESULT hr = platform::makeObject<FakeObject>(&application, *this, Role::application);
  *out = application;
  return hr;
}

// The setting lasts until it is replaced; passing Failure::none restores normal behaviour.
void RSFakeProduct::failMember(const std::string& member, Failure failure) {
  std::lock_guard<std::mutex> guard(lock_);
  failures_[member] = failure;
}

RSFakeProduct::Failure RSFakeProduct::failureOf(const std::string& member) {
  std::lock_guard<std::mutex> guard(lock_);
  const auto found = failures_.find(member);
  return found == failures_.end() ? Failure::none : found->second;
}

void RSFakeProduct::record(Call call) {
  std::lock_guard<std::mutex> guard(lock_);
  calls_.push_back(std::move(call));
}

std::vector<RSFakeProduct::Call> RSFakeProduct::calls() {
  std::lock_guard<std::mutex> guard(lock_);
  return calls_;
}

std::vector<std::string> RSFakeProduct::memberNames() {
  std::vector<std::string> names;
  // calls() takes the lock and returns a copy, so this method must not hold the non-recursive
  // mutex itself.
  for (const Call& call : calls()) names.push_back(call.member);
  return names;
}

int32_t RSFakeProduct::liveObjects() { return platform::thisServerModule().lockCount(); }
