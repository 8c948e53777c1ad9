#pragma once
// The process's share of the services library: the first share starts it with the
// installation's values, the last one given back stops it.

class SFInit {
 public:
  // Starts with the executable's folder and the rendition's services ini file when no share is held.
  static void initKesServices();
  // Starts with the given texts for the keys 1, 2, 4 and 9 when no share is held.
  static void initKesServices(const char* first, const char* second, const char* folder, const char* iniFile);
  static void termKesServices();

  SFInit() = delete;
};
