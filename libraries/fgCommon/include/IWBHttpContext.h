#pragma once

class IWBString;
class IWBVarList;

// One request as the servers see the web server. The plug-ins and the servers are built apart
// and meet only through this table of operations: the order of the operations is binding and
// nothing may be added in front of them. The plug-in that makes a context owns it; nobody
// deletes one through this interface, hence no virtual destructor. No operation throws.
class IWBHttpContext {
 public:
  // Starts the reply with status 200, the queued cookies and the given header lines (each
  // "name: value" ended by CR LF). Acts once: every later call returns false and sends nothing.
  virtual bool sendHeaders(const char* headerLines) = 0;
  // Sends length bytes of data as they are (NUL bytes included); a length of 0 or less sends
  // nothing and returns true.
  virtual bool write(const char* data, int length) = 0;
  // Queues a cookie for the reply; an empty expires, domain or path is left out. Only cookies
  // queued before sendHeaders reach the browser. Returns true.
  virtual bool setCookie(const char* name, const char* value, const char* expires, const char* domain,
                         const char* path, bool secure) = 0;
  // Append one pair per cookie, or per form parameter, in request order, reading the request
  // afresh on every call (the body can be read only once: callers keep their own list).
  virtual void getCookies(IWBVarList& out) = 0;
  virtual void getParameters(IWBVarList& out) = 0;
  // The value of a CGI variable ("SERVER_NAME", ...); false when there is none. Callers pass a
  // fresh string: on false it may be left as it was.
  virtual bool getServerVariable(const char* name, IWBString& out) = 0;

 protected:
  IWBHttpContext() = default;
  IWBHttpContext(const IWBHttpContext&) = default;
  IWBHttpContext& operator=(const IWBHttpContext&) = default;
  ~IWBHttpContext() = default;
};
