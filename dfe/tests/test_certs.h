#pragma once
// Test certificates made by dfe/tests/make_test_certs.sh, once per machine
// user and script version: the first test process makes them in a fresh
// temporary folder and publishes it under a name made from the script's
// content; later processes reuse it. Nothing is ever written outside the
// system's temporary folder, and no key is kept in the source tree.
//
//   const auto& c = vst_test::TestCerts::Get();
//   c.Pfx("ecnpj")          // AES PKCS#12, password vst_test::kSenhaCertificados
//   c.PfxLegado("ecnpj")    // RC2/3DES PKCS#12, same password
//   c.Pem("ecnpj"), c.Key("ecnpj"), c.PubKey("ecnpj"), c.Pem("ca")
//
// Names: ca, ecnpj (EMPRESA TESTE LTDA:11222333000181), ecpf (FULANO DE
// TAL:52998224725), expirado (valid until 2021-01-01), outraraiz (CNPJ
// 11444777000161 only in the otherName), servidor (localhost, 127.0.0.1).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>

#ifndef VST_SOURCE_DIR
#error "VST_SOURCE_DIR must name the source tree"
#endif

namespace vst_test {

inline constexpr const char* kSenhaCertificados = "Teste@1234";
inline constexpr const char* kCNPJCertificado = "11222333000181";
inline constexpr const char* kCPFCertificado = "52998224725";
inline constexpr const char* kCNPJOutraRaiz = "11444777000161";

class TestCerts {
public:
  static const TestCerts& Get() {
    static TestCerts certs;
    return certs;
  }

  const std::string& Dir() const { return dir_; }
  std::string Path(const std::string& file) const { return dir_ + "/" + file; }
  std::string Pfx(const std::string& name) const { return Path(name + ".pfx"); }
  std::string PfxLegado(const std::string& name) const { return Path(name + "-legacy.pfx"); }
  std::string Pem(const std::string& name) const { return Path(name + ".pem"); }
  std::string Key(const std::string& name) const { return Path(name + ".key"); }
  std::string PubKey(const std::string& name) const { return Path(name + ".pub.pem"); }
  static std::string Script() { return std::string(VST_SOURCE_DIR) + "/dfe/tests/make_test_certs.sh"; }

  static std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }

private:
  TestCerts() {
    namespace fs = std::filesystem;
    const std::string script = ReadFile(Script());
    const fs::path tmp = fs::temp_directory_path();
    const std::string tag = std::to_string(geteuid()) + "-" +
                            std::to_string(std::hash<std::string>{}(script));
    const fs::path final_dir = tmp / ("vestrel-test-certs-" + tag);

    // One process makes them; the others wait on the lock and reuse them.
    const std::string lock_path = (tmp / ("vestrel-test-certs-" + tag + ".lock")).string();
    const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock >= 0) ::flock(lock, LOCK_EX);
    struct Unlock {
      int fd;
      ~Unlock() {
        if (fd >= 0) {
          ::flock(fd, LOCK_UN);
          ::close(fd);
        }
      }
    } unlock{lock};

    if (Usable(final_dir)) {
      dir_ = final_dir.string();
      return;
    }
    std::string pattern = (tmp / "vestrel-certs-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    const std::string work = pattern;
    const std::string cmd = "sh '" + Script() + "' '" + work + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("make_test_certs.sh failed");
    std::ofstream(work + "/.pronto") << "ok\n";
    std::error_code ec;
    fs::remove_all(final_dir, ec);  // a stale or foreign leftover is not reused
    fs::rename(work, final_dir, ec);
    dir_ = ec ? work : final_dir.string();
  }

  // A folder of ours, complete, not writable by others.
  static bool Usable(const std::filesystem::path& dir) {
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (st.st_uid != geteuid() || (st.st_mode & 022) != 0) return false;
    return std::filesystem::exists(dir / ".pronto");
  }

  std::string dir_;
};

}  // namespace vst_test
