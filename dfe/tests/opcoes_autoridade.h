#pragma once
// The options of the local tax authority (tools/authority) as the document
// tests start it: the test certificates, the official schemas and data, a
// fixed clock and the run's scenarios.
#include <string>
#include <vector>

#include "authority_process.h"
#include "test_certs.h"

namespace vst_test {

inline authority::AuthorityProcess::Options OpcoesAutoridade(const std::string& relogio,
                                                             std::vector<std::string> cenarios) {
  const auto& c = TestCerts::Get();
  authority::AuthorityProcess::Options o;
  o.executable = VST_AUTHORITY_EXE;
  o.caFile = c.Pem("ca");
  o.certFile = c.Pem("servidor");
  o.keyFile = c.Key("servidor");
  o.schemasDir = VST_SCHEMAS_DIR;
  o.dataDir = VST_DATA_DIR;
  o.clock = relogio;
  o.lifetimeSeconds = 300;
  o.scenarios = std::move(cenarios);
  return o;
}

}  // namespace vst_test
