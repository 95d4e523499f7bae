#pragma once
// Temporary host folders of the plug-in's tests.
#include <QProcess>
#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "rtl/files.h"
#include "rtl/ini.h"
#include "rtl/text.h"

namespace vst_test {

// A fresh host folder (settings file, error log, TempData) for the scope,
// with the key file of the stored passwords in it (never the user's own).
class HostTemporario {
public:
  HostTemporario() : path_(rtl::IncludeTrailingPathDelimiter(rtl::MakeTempFolder("vst-plugin-"))) {
    rtl::SetHostFolder(path_);
    ::setenv("VESTREL_CHAVE_SEGREDOS", (path_ + "segredos.chave").c_str(), 1);
  }
  ~HostTemporario() {
    ::unsetenv("VESTREL_CHAVE_SEGREDOS");
    rtl::SetHostFolder("");
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& f) const { return path_ + f; }

private:
  std::string path_;
};

// The demo host and support databases, created fresh by the project's
// scripts in the host folder's Dados (the support database where the
// settings file's default puts it).
class BancosDemo {
public:
  explicit BancosDemo(const HostTemporario& host, const std::string& nome = "ZENDRO")
      : host_(host / ("Dados/" + nome + ".FDB")), suporte_(host / ("Dados/" + nome + "SUPORTE.FDB")) {
    std::filesystem::create_directories(host / "Dados");
    QProcess p;
    p.start(QStringLiteral(VST_SOURCE_DIR "/hostdb/tools/vst-createdb"),
            {QStringLiteral("--async-writes"), QString::fromStdString(host_), QString::fromStdString(suporte_)});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
      throw std::runtime_error("vst-createdb: " + p.readAllStandardError().toStdString());
    // The host's settings name the support database.
    rtl::TMemIniFile ini(host / "Zendro.ini", rtl::TextEncoding::Win1252);
    if (!ini.ValueExists("General", "DBSuporte")) {
      ini.WriteString("General", "DBSuporte", suporte_);
      ini.UpdateFile();
    }
  }
  const std::string& Host() const { return host_; }
  const std::string& Suporte() const { return suporte_; }

private:
  std::string host_, suporte_;
};

inline std::string LerWin1252(const std::string& arquivo) {
  return rtl::Win1252ToUtf8(rtl::ReadFileBytes(arquivo));
}

}  // namespace vst_test
