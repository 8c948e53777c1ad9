/*
 * Runs automation objects that live in another process. The factory starts one server program per
 * creation; startServer gives the child one end of a socket pair, waits for a first frame holding
 * a status and an object id, and wraps that id in a RemoteDispatch. A proxy encodes each forwarded
 * call, passes the bytes to its Connection and decodes the reply; objects found in a reply become
 * further proxies on the same Connection. The last holder of the Connection closes the socket and
 * ends the server. A Connection marked dead refuses every later call.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "localproxy.h"
#include "platform/com/calldeadline.h"
#include "platform/com/dispatch.h"
#include "platform/com/standaloneobject.h"
#include "wire.h"

extern char** environ;

namespace platform {

namespace {

// The descriptor number the socket has inside the child; the environment entry built in
// startServer tells the child the same number.
constexpr int kChildSocket = 3;
constexpr auto kStartLimit = std::chrono::seconds(30);

// One server process and the socket to it, shared by every proxy of its objects.
class Connection {
 public:
  Connection(int fd, pid_t pid) : fd_(fd), pid_(pid) {}
  // The socket is closed before the wait, because the closed connection is what tells the server
  // to end; the other way round, reap would sit out its full delay and then kill it.
  ~Connection() {
    close(fd_);
    reap();
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // S_OK with the reply; RPC_E_DISCONNECTED when the server is gone (then every later call fails
  // at once); RPC_E_TIMEOUT when the thread's call deadline passed first (the server is ended).
  HRESULT call(const std::string& request, std::string& reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (dead_) return RPC_E_DISCONNECTED;
    const auto deadline = CallDeadline::current();
    bool late = false;
    // Passed to receiveFrame as the test for giving up. The process is looked at first, so a
    // server that has exited counts as disconnected even when the deadline has passed too; late is
    // set only for one that still runs.
    const auto gone = [this, deadline, &late] {
      if (exited()) return true;
      late = std::chrono::steady_clock::now() >= deadline;
      return late;
    };
    if (wire::sendFrame(fd_, request) && wire::receiveFrame(fd_, reply, gone)) return S_OK;
    // After a failed send or a partly read frame the position in the stream is unknown, so no
    // further frame could be matched to a request.
    dead_ = true;
    if (!late) return RPC_E_DISCONNECTED;
    end();
    CallDeadline::noteExpired();
    return RPC_E_TIMEOUT;
  }
  // Sends without reading an answer. The server must not reply to such a request, or the next call
  // would take that reply for its own. A failure is only remembered in dead_, since the caller has
  // no use for it.
  void post(const std::string& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (dead_) return;
    if (!wire::sendFrame(fd_, request)) dead_ = true;
  }
  // Waits for the first frame, which the server sends unasked. Two limits apply: the start limit
  // given by the caller and the thread's own call deadline, whichever comes first.
  bool receiveHello(std::string& reply, std::chrono::steady_clock::time_point deadline) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto callDeadline = CallDeadline::current();
    const bool ok = wire::receiveFrame(fd_, reply, [this, deadline, callDeadline] {
      const auto now = std::chrono::steady_clock::now();
      return exited() || now > deadline || now >= callDeadline;
    });
    if (!ok) {
      dead_ = true;
      // Only an expired call deadline kills the server here and is noted as such. After a plain
      // start failure the process is left to the destructor, which first gives it time to end.
      if (std::chrono::steady_clock::now() >= callDeadline) {
        end();
        CallDeadline::noteExpired();
      }
    }
    return ok;
  }

 private:
  // Whether the process has ended; it is reaped here once.
  bool exited() {
    if (reaped_) return true;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs, so this does not block. Once the
    // child is reaped its pid may be given to another process, so reaped_ keeps later calls from
    // waiting for or killing that number.
    if (waitpid(pid_, &status, WNOHANG) == pid_) reaped_ = true;
    return reaped_;
  }
  void reap() {
    // With its socket closed the server ends by itself; one that does not is stopped.
    for (int i = 0; i < 50 && !exited(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    end();
  }
  // A server that does not answer in time is not waited for.
  void end() {
    if (reaped_) return;
    kill(pid_, SIGKILL);
    int status = 0;
    // A signal can interrupt the wait; without the retry the killed child could stay behind as a
    // zombie.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
  }

  int fd_;
  pid_t pid_;
  // Guards the stream and both flags below. The destructor works without it, as no other holder is
  // left by then.
  std::mutex mutex_;
  bool dead_ = false;
  bool reaped_ = false;
};

// Stands in for one server object, known by id_. It keeps no state of the object itself, so each
// name lookup and each Invoke costs a round trip.
class RemoteDispatch final : public StandaloneObject<IDispatch, IID_IDispatch> {
 public:
  RemoteDispatch(std::shared_ptr<Connection> connection, uint32_t id) : connection_(std::move(connection)), id_(id) {}

  HRESULT GetTypeInfoCount(uint32_t* count) override {
    // Reports zero type infos without asking the server, which fits GetTypeInfo answering
    // E_NOTIMPL.
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo** info) override {
    if (info != nullptr) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, OLECHAR** names, uint32_t count, LCID locale, DISPID* ids) override {
    if (count == 0) return S_OK;
    if (names == nullptr || ids == nullptr) return E_INVALIDARG;
    wire::Writer request;
    request.u8(wire::kGetIDsOfNames);
    request.u32(id_);
    request.u32(locale);
    request.u32(count);
    for (uint32_t i = 0; i < count; ++i) {
      // A null name is sent as length 0 plus a null mark, so the server can tell it from an empty
      // string.
      const uint32_t length = names[i] == nullptr ? 0 : static_cast<uint32_t>(std::char_traits<char16_t>::length(names[i]));
      request.text(names[i], length, names[i] == nullptr);
    }
    std::string reply;
    const HRESULT called = connection_->call(request.bytes(), reply);
    if (FAILED(called)) return called;
    wire::Reader in(reply);
    int32_t hr = 0;
    uint32_t returned = 0;
    // The reply must carry as many ids as names were asked for; any other number means the two
    // sides disagree, and nothing is written to ids.
    if (!in.i32(hr) || !in.u32(returned) || returned != count) return RPC_E_DISCONNECTED;
    // The ids are stored even when hr is a failure, so a caller who asked for several names can
    // still see which ones were resolved.
    for (uint32_t i = 0; i < count; ++i) {
      if (!in.i32(ids[i])) return RPC_E_DISCONNECTED;
    }
    return hr;
  }
  HRESULT Invoke(DISPID member, REFIID, LCID locale, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, uint32_t* argumentError) override;

 private:
  // The last reference is gone: the server may drop its object.
  ~RemoteDispatch() override {
    try {
      wire::Writer request;
      request.u8(wire::kRelease);
      request.u32(id_);
      connection_->post(request.bytes());
    } catch (...) {
      // Out of memory: the server keeps the object until the connection closes.
    }
  }

  std::shared_ptr<Connection> connection_;
  uint32_t id_;
};

wire::ObjectDecoder decoderFor(const std::shared_ptr<Connection>& connection) {
  // The shared pointer is captured by value, so the decoder and every proxy it makes keep the
  // server alive. The id is the server's name for the object.
  return [connection](uint32_t id, IDispatch*& object) {
    auto* proxy = new (std::nothrow) RemoteDispatch(connection, id);
    if (proxy == nullptr) return false;
    // This reference belongs to whoever receives the object; the proxy goes away when it is
    // released.
    proxy->AddRef();
    object = proxy;
    return true;
  };
}

// Objects of this process are not sent to the server; only a null one may go.
bool refuseObjects(IUnknown*, uint32_t&) { return false; }

// Stores a value the server sent back into what a by-reference argument points at.
HRESULT storeByref(VARIANT& argument, VARIANT& value) {
  // Dropping the flag leaves the type pointed at: VT_BYREF | VT_I4 is 0x4003 and becomes 3, VT_I4.
  const VARTYPE base = argument.vt & ~VT_BYREF;
  // Handled before the type comparison, because a VARIANT target accepts a value of any type.
  if (base == VT_VARIANT) {
    VariantClear(argument.pvarVal);
    *argument.pvarVal = value;
    return S_OK;
  }
  if (value.vt != base) return DISP_E_TYPEMISMATCH;
  if (base & VT_ARRAY) {
    if (*argument.pparray != nullptr) {
      // The old array is wrapped in a temporary VARIANT so that VariantClear frees it together
      // with its elements.
      VARIANT old;
      VariantInit(&old);
      old.vt = base;
      old.parray = *argument.pparray;
      VariantClear(&old);
    }
    *argument.pparray = value.parray;
    return S_OK;
  }
  switch (base) {
    case VT_UI1: *argument.pbVal = value.bVal; break;
    case VT_I2: *argument.piVal = value.iVal; break;
    case VT_BOOL: *argument.pboolVal = value.boolVal; break;
    case VT_I4: *argument.plVal = value.lVal; break;
    case VT_ERROR: *argument.pscode = value.scode; break;
    case VT_R4: *argument.pfltVal = value.fltVal; break;
    case VT_R8: *argument.pdblVal = value.dblVal; break;
    case VT_CY: *argument.pcyVal = value.cyVal; break;
    case VT_BSTR:
      SysFreeString(*argument.pbstrVal);
      *argument.pbstrVal = value.bstrVal;
      break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      // Interface pointers of both kinds go through the IUnknown member, since IDispatch derives
      // from it. The old object loses the reference the argument held.
      if (*argument.ppunkVal != nullptr) (*argument.ppunkVal)->Release();
      *argument.ppunkVal = value.punkVal;
      break;
    default: return DISP_E_BADVARTYPE;
  }
  return S_OK;
}

HRESULT RemoteDispatch::Invoke(DISPID member, REFIID, LCID locale, uint16_t flags, DISPPARAMS* params,
                               VARIANT* result, EXCEPINFO* exception, uint32_t* argumentError) {
  // Named arguments are counted within cArgs, so there can't be more of them than arguments in
  // total. A null array is accepted only with a count of zero.
  if (params == nullptr || (params->cArgs > 0 && params->rgvarg == nullptr) ||
      (params->cNamedArgs > 0 && params->rgdispidNamedArgs == nullptr) || params->cNamedArgs > params->cArgs)
    return E_INVALIDARG;
  // The fields have no names in the message, so their order here is the protocol and must match
  // what the server reads.
  wire::Writer request;
  request.u8(wire::kInvoke);
  request.u32(id_);
  request.i32(member);
  request.u32(locale);
  request.u16(flags);
  request.u32(params->cArgs);
  for (uint32_t i = 0; i < params->cArgs; ++i) {
    const HRESULT hr = wire::encodeVariant(request, params->rgvarg[i], refuseObjects);
    if (FAILED(hr)) {
      // Reports the position in rgvarg, where COM keeps the arguments last to first. Nothing has
      // been sent at this point.
      if (argumentError != nullptr) *argumentError = i;
      return hr;
    }
  }
  request.u32(params->cNamedArgs);
  for (uint32_t i = 0; i < params->cNamedArgs; ++i) request.i32(params->rgdispidNamedArgs[i]);
  // Tells the server whether the caller wants a result and exception details.
  request.u8(result != nullptr ? 1 : 0);
  request.u8(exception != nullptr ? 1 : 0);

  std::string reply;
  const HRESULT called = connection_->call(request.bytes(), reply);
  if (FAILED(called)) return called;
  wire::Reader in(reply);
  const wire::ObjectDecoder objects = decoderFor(connection_);
  int32_t hr = 0;
  uint8_t hasResult = 0;
  if (!in.i32(hr) || !in.u8(hasResult)) return RPC_E_DISCONNECTED;
  VARIANT value;
  VARTYPE declared = 0;
  VariantInit(&value);
  if (hasResult != 0) {
    if (FAILED(wire::decodeVariant(in, value, declared, objects))) return RPC_E_DISCONNECTED;
  }
  uint32_t outputs = 0;
  if (!in.u32(outputs)) {
    VariantClear(&value);
    return RPC_E_DISCONNECTED;
  }
  // Each output names the argument it belongs to. The index is checked against cArgs and the
  // argument must be by reference, otherwise the store would write through something that is no
  // pointer. Outputs stored before a bad one stay stored.
  for (uint32_t k = 0; k < outputs; ++k) {
    uint32_t index = 0;
    VARIANT output;
    VARTYPE outputType = 0;
    if (!in.u32(index) || index >= params->cArgs || (params->rgvarg[index].vt & VT_BYREF) == 0 ||
        FAILED(wire::decodeVariant(in, output, outputType, objects))) {
      VariantClear(&value);
      return RPC_E_DISCONNECTED;
    }
    // A value that doesn't fit its argument is dropped without failing the call; clearing it frees
    // what storeByref did not take.
    if (FAILED(storeByref(params->rgvarg[index], output))) VariantClear(&output);
  }
  uint8_t hasException = 0;
  if (!in.u8(hasException)) {
    VariantClear(&value);
    return RPC_E_DISCONNECTED;
  }
  if (hasException != 0) {
    // Starts zeroed, so that clearExcepInfo can release a half-read record: strings not reached
    // yet are null.
    EXCEPINFO info{};
    int32_t scode = 0;
    const bool ok = in.u16(info.wCode) && in.bstr(info.bstrSource) && in.bstr(info.bstrDescription) &&
                    in.bstr(info.bstrHelpFile) && in.u32(info.dwHelpContext) && in.i32(scode);
    info.scode = scode;
    if (!ok) {
      clearExcepInfo(&info);
      VariantClear(&value);
      return RPC_E_DISCONNECTED;
    }
    // The strings inside info pass to the caller with the plain copy; without a receiver they are
    // freed here.
    if (exception != nullptr) {
      *exception = info;
    } else {
      clearExcepInfo(&info);
    }
  }
  uint32_t failedArgument = 0;
  if (in.u32(failedArgument) && argumentError != nullptr && FAILED(hr)) *argumentError = failedArgument;
  // The old content of result is cleared only now, after the reply has been read, so a broken
  // reply leaves it untouched. It must hold an initialized VARIANT.
  if (result != nullptr) {
    VariantClear(result);
    *result = value;
  } else {
    VariantClear(&value);
  }
  return hr;
}

// The words of a command line; double quotes group words with blanks.
std::vector<std::string> splitCommandLine(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      // Marks a word as begun even when nothing stands between the quotes, so "" yields an empty
      // word.
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

HRESULT startServer(const std::string& commandLine, IDispatch** out) {
  *out = nullptr;
  std::vector<std::string> words = splitCommandLine(commandLine);
  if (words.empty()) return CO_E_SERVER_EXEC_FAILURE;
  words.push_back("-Embedding");
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return CO_E_SERVER_EXEC_FAILURE;
  // The child's end is moved above the standard numbers so that dup2 onto 3 always happens and
  // clears close-on-exec there.
  const int childEnd = fcntl(pair[1], F_DUPFD_CLOEXEC, 10);
  close(pair[1]);
  if (childEnd < 0) {
    close(pair[0]);
    return CO_E_SERVER_EXEC_FAILURE;
  }
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // Compares the 21 characters of the name with its equals sign, so an inherited entry is left
    // out and the child sees just the one added below.
    if (std::strncmp(*entry, "FIELDGATE_COM_SOCKET=", 21) != 0) environment.emplace_back(*entry);
  }
  environment.push_back("FIELDGATE_COM_SOCKET=" + std::to_string(kChildSocket));
  // These arrays point into the strings of words and environment, which therefore must not change
  // or grow until posix_spawn has returned.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, childEnd, kChildSocket);
  pid_t pid = 0;
  // The program is taken as a path; posix_spawn does not search PATH. The parent's end is
  // close-on-exec, so the child doesn't hold it and can notice when the parent closes it.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(childEnd);
  if (spawned != 0) {
    close(pair[0]);
    return CO_E_SERVER_EXEC_FAILURE;
  }
  std::shared_ptr<Connection> connection;
  try {
    // From here on the Connection owns the socket and the process, and every later return cleans
    // up through it. If it can't be created, both are released by hand below.
    connection = std::make_shared<Connection>(pair[0], pid);
  } catch (...) {
    close(pair[0]);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return E_OUTOFMEMORY;
  }
  std::string hello;
  if (!connection->receiveHello(hello, std::chrono::steady_clock::now() + kStartLimit))
    return std::chrono::steady_clock::now() >= CallDeadline::current() ? RPC_E_TIMEOUT : CO_E_SERVER_EXEC_FAILURE;
  wire::Reader in(hello);
  int32_t hr = 0;
  uint32_t id = 0;
  if (!in.i32(hr) || !in.u32(id)) return CO_E_SERVER_EXEC_FAILURE;
  if (FAILED(hr)) return hr;
  // The server reported success but named no object.
  if (id == 0) return E_NOINTERFACE;
  IDispatch* proxy = nullptr;
  if (!decoderFor(connection)(id, proxy)) return E_OUTOFMEMORY;
  *out = proxy;
  return S_OK;
}

class LocalServerFactory final : public StandaloneObject<IClassFactory, IID_IClassFactory> {
 public:
  explicit LocalServerFactory(std::string commandLine) : commandLine_(std::move(commandLine)) {}

  // Every creation starts its own server process.
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    // The proxy is handed out directly as either interface, as an IDispatch pointer also serves as
    // IUnknown.
    if (iid != IID_IUnknown && iid != IID_IDispatch) return E_NOINTERFACE;
    IDispatch* proxy = nullptr;
    const HRESULT hr = startServer(commandLine_, &proxy);
    if (FAILED(hr)) return hr;
    *object = proxy;
    return S_OK;
  }
  // Keeps no count: a server's lifetime depends on its Connection, not on this factory.
  HRESULT LockServer(int32_t) override { return S_OK; }

 private:
  ~LocalServerFactory() override = default;

  std::string commandLine_;
};

}  // namespace

HRESULT createLocalServerFactory(const CLSID&, const std::string& commandLine, REFIID iid, void** out) {
  auto* factory = new (std::nothrow) LocalServerFactory(commandLine);
  if (factory == nullptr) return E_OUTOFMEMORY;
  factory->AddRef();
  const HRESULT hr = factory->QueryInterface(iid, out);
  // Drops the temporary reference. If QueryInterface failed, this was the only one and the factory
  // is destroyed.
  factory->Release();
  return hr;
}

}  // namespace platform
