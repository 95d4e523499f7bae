#pragma once
// The web-server settings of a host database component.
#include <cstdint>
#include <string>

namespace hostdb {

struct TQuorMultiTierProps {
  bool Active = false;  // web-server mode
  std::string URL;
  std::string WebServer = "izendrowebserver.dll";
  std::string AltWebServer = "zendrowebserver.exe";  // kept and copied, never used in a request
  bool Compressed = false;
  std::string ProxyHost;
  std::string ProxyPass;
  int32_t ProxyPort = 0;
  std::string ProxyUser;
  bool UseProxy = false;
  bool ShowWait = false;
  // Seconds a whole request may take (setting WebServerTimeout); never 0, so
  // a server that does not answer cannot hold the host for good.
  int32_t Timeout = 120;
};

}  // namespace hostdb
