#pragma once
// Compressed documents as the authorities send them, made by Python's gzip
// and zlib modules (not by our own code).
#include <string>

#include "rtl/files.h"
#include "ssl_test_util.h"

namespace vst_test {

// The base64 text of a Python expression over the document's bytes `d`,
// such as "gzip.compress(d)" or "zlib.compress(d)".
inline std::string CompactarPorPython(const std::string& documento, const std::string& expressao) {
  TempDir dir;
  const std::string entrada = dir / "doc.xml";
  rtl::WriteFileBytes(entrada, documento);
  return Run("python3 -c 'import sys,base64,gzip,zlib; d=open(sys.argv[1],\"rb\").read(); "
             "sys.stdout.write(base64.b64encode(" + expressao + ").decode())' '" + entrada + "'");
}

}  // namespace vst_test
