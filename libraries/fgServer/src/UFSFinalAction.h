#pragma once

#include <string>
#include <vector>

// Where an exit page may post the user's answers and the signed script: fgfinal lands in the
// form's action, so a value that leads elsewhere hands both to another host.
class UFSFinalAction {
 public:
  // A path on this server, or an http or https URL whose host is ownHost (the request's Host
  // header) or one of reportServers ("host" or "host:port"). The action is read as a browser
  // reads it: blanks and control characters dropped, backslashes as slashes.
  static bool isAllowed(const std::string& action, const std::string& ownHost,
                        const std::vector<std::string>& reportServers);
};
