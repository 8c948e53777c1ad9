/*
 * Lets several clients share the messages of one window by putting sharedWindowProcedure in place
 * of its own procedure. attachMessage installs it with the window's first registration and lists
 * clients per message in window properties; detachMessage removes a client and restores the old
 * procedure with the last registration. An arriving message goes to its clients in order of
 * attachment, and their answers decide whether the previous procedure runs too. The properties
 * hold tokens, which two maps translate from and to client pointers.
 */
#include "subclassing.h"

#include <unistd.h>

#include <unordered_map>
#include <vector>

#include "errors.h"
#include "platform/window.h"

namespace subclasser {

namespace {

// Client pointers stand in the property list as 32-bit tokens; a token lives while a
// registration holds it.
struct ClientToken {
  int32_t token;
  // Counts over all windows and messages: a client attached to two messages has one token and a
  // count of 2.
  int32_t registrations;
};
std::unordered_map<ISubClass*, ClientToken>& tokensByClient() {
  static std::unordered_map<ISubClass*, ClientToken> all;
  return all;
}
std::unordered_map<int32_t, ISubClass*>& clientsByToken() {
  static std::unordered_map<int32_t, ISubClass*> all;
  return all;
}
// Starts above 0 because tokenOf returns 0 for an unknown client.
int32_t g_nextToken = 0x5C0001;

// A new token begins with 0 registrations, so the caller must follow with holdToken(+1), as
// attachMessage does.
int32_t tokenOf(ISubClass* client, bool create) {
  auto found = tokensByClient().find(client);
  if (found != tokensByClient().end()) return found->second.token;
  if (!create) return 0;
  const int32_t token = g_nextToken++;
  tokensByClient()[client] = ClientToken{token, 0};
  clientsByToken()[token] = client;
  return token;
}

// Both map entries go together when the count reaches 0; a client that attaches again later gets a
// new number.
void holdToken(ISubClass* client, int32_t delta) {
  auto found = tokensByClient().find(client);
  if (found == tokensByClient().end()) return;
  found->second.registrations += delta;
  if (found->second.registrations > 0) return;
  clientsByToken().erase(found->second.token);
  tokensByClient().erase(found);
}

ISubClass* clientOf(int32_t token) {
  auto found = clientsByToken().find(token);
  return found == clientsByToken().end() ? nullptr : found->second;
}

struct ThreadState {
  int32_t currentMessage = 0;
  int32_t savedProcedure = 0;
};
// Set just before a client is asked or called, and kept per thread so that windows on different
// threads do not overwrite each other's message.
thread_local ThreadState t_state;

// Positions run from 1, so 0 means the token is not registered for this message.
int32_t findPosition(int32_t hwnd, int32_t message, int32_t token) {
  const int32_t count = platform::windowProperty(hwnd, messageCountName(hwnd, message));
  for (int32_t i = 1; i <= count; ++i) {
    if (platform::windowProperty(hwnd, clientName(hwnd, message, i)) == token) return i;
  }
  return 0;
}

int32_t callPrevious(int32_t previous, int32_t hwnd, uint32_t message, uint32_t wParam, int32_t lParam) {
  return platform::callWindowProcedure(previous, hwnd, message, wParam, lParam);
}

// A client that cannot answer does not keep the message from the window.
int32_t responseOf(ISubClass* client) {
  int32_t response = emrPostProcess;
  if (FAILED(client->get_MsgResponse(&response))) return emrPostProcess;
  return response;
}

// The first client can ask for the previous procedure up front, the last can ask for it
// afterwards, and `called` keeps the second from repeating the first. If A answers emrConsume and
// B behind it emrPostProcess, the order is A, B, previous, and the previous procedure's result is
// returned. If B answers emrConsume instead, B's own result is returned, whatever A would have
// liked afterwards.
int32_t sharedWindowProcedure(int32_t hwnd, uint32_t message, uint32_t wParam, int32_t lParam) {
  const int32_t msg = static_cast<int32_t>(message);
  // Read before a client runs: if one detaches the window's last registration, the property is
  // gone, but the message can still be passed on.
  const int32_t previous = platform::windowProperty(hwnd, windowName(hwnd));
  const int32_t count = platform::windowProperty(hwnd, messageCountName(hwnd, msg));
  if (count <= 0) return callPrevious(previous, hwnd, message, wParam, lParam);

  // The clients as they stood when the message came; one that leaves meanwhile is not called,
  // and the ones behind it keep their turn.
  std::vector<int32_t> tokens(static_cast<size_t>(count));
  for (int32_t i = 1; i <= count; ++i) tokens[static_cast<size_t>(i - 1)] = platform::windowProperty(hwnd, clientName(hwnd, msg, i));

  bool called = false;
  int32_t result = 0;
  for (int32_t i = 1; i <= count; ++i) {
    const int32_t token = tokens[static_cast<size_t>(i - 1)];
    const bool last = i == count;
    // Looked up afresh at each turn, because an earlier client may have detached this one and its
    // pointer could then be dead.
    if (token == 0 || findPosition(hwnd, msg, token) == 0) {
      // A place without a client leaves the message to the previous procedure.
      if (token == 0 || (last && !called)) {
        result = callPrevious(previous, hwnd, message, wParam, lParam);
        if (token != 0) called = true;
      }
      continue;
    }
    ISubClass* client = clientOf(token);
    if (client == nullptr) continue;
    // The registration holds no reference, so this one keeps the client alive if its handler
    // detaches it and drops the last other reference.
    client->AddRef();
    t_state.currentMessage = msg;
    t_state.savedProcedure = previous;
    if (i == 1 && !called && responseOf(client) == emrPreprocess) {
      // This result is dropped; the answer of the client that follows replaces it.
      callPrevious(previous, hwnd, message, wParam, lParam);
      called = true;
    }
    int32_t answer = 0;
    const bool failed = FAILED(client->WindowProc(hwnd, msg, static_cast<int32_t>(wParam), lParam, &answer));
    result = failed ? 0 : answer;
    // The response is asked after the handler has run, so the handler can still influence it. A
    // failed last client counts as emrPostProcess.
    if (last && !called && (failed || responseOf(client) == emrPostProcess)) {
      result = callPrevious(previous, hwnd, message, wParam, lParam);
      called = true;
    }
    client->Release();
  }
  return result;
}

}  // namespace

std::string windowName(int32_t hwnd) { return std::to_string(hwnd); }
std::string windowCountName(int32_t hwnd) { return "C" + std::to_string(hwnd); }
// The separators keep window 1 with message 23 apart from window 12 with message 3.
std::string messageCountName(int32_t hwnd, int32_t message) {
  return std::to_string(hwnd) + "#" + std::to_string(message) + "C";
}
std::string clientName(int32_t hwnd, int32_t message, int32_t position) {
  return std::to_string(hwnd) + "#" + std::to_string(message) + "#" + std::to_string(position);
}

// For window 500 and message 15 the first attachment sets "500" to the previous procedure, "C500"
// and "500#15C" to 1 and "500#15#1" to the client's token. A second client raises both counts to 2
// and adds "500#15#2".
HRESULT attachMessage(ISubClass* client, int32_t hwnd, int32_t message) {
  if (!platform::isWindow(hwnd)) return raiseError(IID_GSubClass, kSubClassInvalidWindow, "Invalid window");
  // The new procedure is a function of this process, so a window of another process cannot use it.
  if (platform::windowProcessId(hwnd) != static_cast<int32_t>(getpid()))
    return raiseError(IID_GSubClass, kSubClassExternalWindow, "Can't modify external window");
  if (client == nullptr) return E_POINTER;
  const int32_t registrations = platform::windowProperty(hwnd, windowCountName(hwnd));
  // Looked up without creating, so a refused attachment leaves no unused token behind.
  const int32_t existing = tokenOf(client, false);
  if (registrations > 0 && existing != 0 && findPosition(hwnd, message, existing) != 0)
    return raiseError(IID_GSubClass, kSubClassAlreadyHandled, "Message already handled by another class");
  if (registrations <= 0) {
    const int32_t previous = platform::setWindowProcedure(hwnd, sharedWindowProcedure);
    if (previous == 0) return raiseError(IID_GSubClass, kSubClassCantSubclass, "Can't subclass window");
    platform::setWindowProperty(hwnd, windowName(hwnd), previous);
  }
  const int32_t token = tokenOf(client, true);
  holdToken(client, +1);
  platform::setWindowProperty(hwnd, windowCountName(hwnd), std::max(registrations, 0) + 1);
  const int32_t count = platform::windowProperty(hwnd, messageCountName(hwnd, message)) + 1;
  platform::setWindowProperty(hwnd, messageCountName(hwnd, message), count);
  platform::setWindowProperty(hwnd, clientName(hwnd, message, count), token);
  return S_OK;
}

// Detaching what is not attached succeeds without change. With three clients, detaching the second
// moves the third's token to position 2, removes position 3 and sets the count to 2, so positions
// stay free of gaps.
HRESULT detachMessage(ISubClass* client, int32_t hwnd, int32_t message) {
  const int32_t token = tokenOf(client, false);
  if (token == 0 || !platform::isWindow(hwnd)) return S_OK;
  const int32_t position = findPosition(hwnd, message, token);
  if (position == 0) return S_OK;
  const int32_t count = platform::windowProperty(hwnd, messageCountName(hwnd, message));
  for (int32_t i = position; i < count; ++i) {
    platform::setWindowProperty(hwnd, clientName(hwnd, message, i),
                                platform::windowProperty(hwnd, clientName(hwnd, message, i + 1)));
  }
  platform::removeWindowProperty(hwnd, clientName(hwnd, message, count));
  platform::setWindowProperty(hwnd, messageCountName(hwnd, message), count - 1);
  holdToken(client, -1);
  const int32_t registrations = platform::windowProperty(hwnd, windowCountName(hwnd));
  // This was the window's last registration over all messages, so the previous procedure returns.
  // It must be read from its property before that is removed.
  if (registrations <= 1) {
    platform::setWindowProcedure(hwnd, platform::procedureFromValue(platform::windowProperty(hwnd, windowName(hwnd))));
    platform::removeWindowProperty(hwnd, windowName(hwnd));
    platform::removeWindowProperty(hwnd, windowCountName(hwnd));
  } else {
    platform::setWindowProperty(hwnd, windowCountName(hwnd), registrations - 1);
  }
  return S_OK;
}

int32_t currentMessage() { return t_state.currentMessage; }

// The procedure comes from the thread's state and not from hwnd, so this belongs inside a client's
// handler.
int32_t callOldWindowProc(int32_t hwnd, int32_t message, int32_t wParam, int32_t lParam) {
  return platform::callWindowProcedure(t_state.savedProcedure, hwnd, static_cast<uint32_t>(message),
                                       static_cast<uint32_t>(wParam), lParam);
}

}  // namespace subclasser
