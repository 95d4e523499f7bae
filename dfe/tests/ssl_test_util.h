#pragma once
// Small helpers of the certificate tests: running the openssl command and
// reading its answers, the message a call raises, temporary folders and
// certificate stores.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "dfe/backends/ssl_crypt_capi.h"
#include "foundation/vst_dfe_exception.h"
#include "rtl/files.h"

namespace vst_test {

// Standard output of a command run by the shell (arguments are test paths).
inline std::string Run(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The text after "key=" in an openssl answer line.
inline std::string After(const std::string& line, const std::string& key) {
  const size_t p = line.find(key);
  return p == std::string::npos ? std::string() : line.substr(p + key.size());
}

// The message of the EVstDFeException the call raises.
inline std::string Msg(const std::function<void()>& f) {
  try {
    f();
  } catch (const foundation::EVstDFeException& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

// A fresh temporary folder removed at the end of the scope.
class TempDir {
public:
  TempDir() : path_(rtl::MakeTempFolder("vst-dfe-")) {}
  ~TempDir() { std::error_code ec; std::filesystem::remove_all(path_, ec); }
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& f) const {
    return rtl::IncludeTrailingPathDelimiter(path_) + f;
  }

private:
  std::string path_;
};

// A system certificate store in a temporary folder, used for the scope of a test.
class StoreTemporario {
public:
  StoreTemporario() { dfe::SetPastaStoreCertificados(tmp_.Path()); }
  ~StoreTemporario() { dfe::SetPastaStoreCertificados(""); }
  // Copies the PKCS#12 file into the store Nome of the location Local.
  void Adicionar(const std::string& local, const std::string& nome, const std::string& pfx) {
    const std::string pasta = tmp_ / (local + "/" + nome);
    rtl::ForceDirectories(pasta);
    rtl::WriteFileBytes(pasta + "/" + rtl::ExtractFileName(pfx), rtl::ReadFileBytes(pfx));
  }

private:
  TempDir tmp_;
};

}  // namespace vst_test
