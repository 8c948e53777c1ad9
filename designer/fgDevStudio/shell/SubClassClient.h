#pragma once
// A designer object's registrations with the subclassing component. The component holds the
// bare interface of a small sink that this object owns; the sink forgets its owner when the owner
// ends, and every registration still standing is ended then, so the component never calls into a
// finished object.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "GSubClass.h"
#include "platform/window.h"

class SubClassClient {
 public:
  // How the owner answers for a message, and its procedure for one.
  using Response = std::function<MsgResponseEnum(uint32_t message)>;
  using Procedure = std::function<int32_t(platform::WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam)>;

  SubClassClient(Response response, Procedure procedure);
  ~SubClassClient();
  SubClassClient(const SubClassClient&) = delete;
  SubClassClient& operator=(const SubClassClient&) = delete;

  // The component's answer (its error is left in the thread's error information).
  HRESULT attach(platform::WindowHandle window, uint32_t message);
  HRESULT detach(platform::WindowHandle window, uint32_t message);
  // Ends every registration still standing.
  void detachAll();
  bool attached(platform::WindowHandle window, uint32_t message) const;

 private:
  class Sink;
  bool connect();

  Sink* sink_ = nullptr;
  GSubClass* subclass_ = nullptr;
  std::vector<std::pair<platform::WindowHandle, uint32_t>> registrations_;
};
