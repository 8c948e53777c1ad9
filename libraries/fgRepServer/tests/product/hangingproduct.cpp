// A report product stand-in that hangs without dying: started by its client as a local server,
// it answers the creation and then never answers a call. It writes its process id to the file
// named by FG_HANGING_PRODUCT_PID, so that a test can tell whether it was ended.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/com/dispatchtable.h"
#include "platform/com/localserver.h"
#include "platform/com/objectbase.h"

FG_COM_SERVER_MODULE()

namespace {

const IID IID_IHanging = {0x5C7E2B90, 0x1D4A, 0x4E63, {0x8F, 0x21, 0x6A, 0x3B, 0x9C, 0x0D, 0x7E, 0x01}};

class IHanging : public IDispatch {
 public:
  virtual HRESULT GetCatalogForReport(BSTR reportPath, BSTR* catalogPath) = 0;
};

using platform::DispMember;
using platform::DispParam;
using platform::dispThunk;

const DispParam kPathParam[] = {{"path", VT_BSTR, platform::PARAMFLAG_FIN, nullptr}};
const DispMember kMembers[] = {
    {"GetCatalogForReport", 1, DISPATCH_METHOD, kPathParam, VT_BSTR, false, "method GetCatalogForReport",
     dispThunk<&IHanging::GetCatalogForReport>},
};
const platform::DispInterface kTable = {"IHanging", &IID_IHanging, "Hanging Report Product", kMembers};

class CHanging : public platform::ObjectRoot<platform::SingleThreaded>, public platform::DispatchImpl<IHanging> {
 public:
  static constexpr bool allowsAggregation = false;
  CHanging() : DispatchImpl(kTable) {}
  void* findInterface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHanging) return static_cast<IHanging*>(this);
    return nullptr;
  }
  HRESULT GetCatalogForReport(BSTR, BSTR*) override {
    for (;;) pause();
  }
};

}  // namespace

int main() {
  if (!platform::startedAsLocalServer()) return 2;
  if (const char* pidFile = std::getenv("FG_HANGING_PRODUCT_PID")) std::ofstream(pidFile) << getpid() << "\n";
  IClassFactory* factory = nullptr;
  if (FAILED(platform::classFactoryOf<CHanging>(IID_IClassFactory, reinterpret_cast<void**>(&factory)))) return 1;
  const int code = platform::runLocalServer(factory);
  factory->Release();
  return code;
}
