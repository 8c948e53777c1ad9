// fgwreportproduct: the report product stand-in's program.
//   fgwreportproduct -register <program identifier>    registers this program as the local server
//   fgwreportproduct -unregister <program identifier>
//   fgwreportproduct -hash-password                    reads a password line from standard input
//                                                      and prints the catalog's password line
// Started by an automation client (with -Embedding) it serves the application object.
// Exit status: 0 done, 1 bad usage, 2 failure.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/com/activation.h"
#include "platform/com/localserver.h"
#include "platform/reportproduct/ReportCatalog.h"
#include "platform/reportproduct/ReportProductServer.h"

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: fgwreportproduct -register <progid> | -unregister <progid> | -hash-password\n");
}

std::string ownPath() {
  char buffer[4096];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return std::string();
  return std::string(buffer, static_cast<size_t>(length));
}

int serve() {
  IClassFactory* factory = nullptr;
  if (FAILED(platform::reportProductClassFactory(&factory))) return 2;
  const int code = platform::runLocalServer(factory);
  factory->Release();
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (platform::startedAsLocalServer()) return serve();
  if (argc == 3 && std::strcmp(argv[1], "-register") == 0) {
    const HRESULT hr = platform::registerReportProduct(argv[2], ownPath());
    if (FAILED(hr)) std::fprintf(stderr, "fgwreportproduct: registration failed with 0x%08X\n", static_cast<unsigned>(hr));
    return FAILED(hr) ? 2 : 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "-unregister") == 0) return FAILED(platform::unregisterReportProduct(argv[2])) ? 2 : 0;
  if (argc == 2 && std::strcmp(argv[1], "-hash-password") == 0) {
    std::string password;
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    const std::string line = platform::ReportCatalog::newPasswordLine(password);
    if (line.empty()) return 2;
    std::printf("%s\n", line.c_str());
    return 0;
  }
  usage();
  return 1;
}
