#pragma once
// Temporary host folders of the plug-in's tests.
#include <filesystem>
#include <string>

#include "rtl/files.h"
#include "rtl/text.h"

namespace vst_test {

// A fresh host folder (settings file, error log, TempData) for the scope.
class HostTemporario {
public:
  HostTemporario() : path_(rtl::IncludeTrailingPathDelimiter(rtl::MakeTempFolder("vst-plugin-"))) {
    rtl::SetHostFolder(path_);
  }
  ~HostTemporario() {
    rtl::SetHostFolder("");
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& f) const { return path_ + f; }

private:
  std::string path_;
};

inline std::string LerWin1252(const std::string& arquivo) {
  return rtl::Win1252ToUtf8(rtl::ReadFileBytes(arquivo));
}

}  // namespace vst_test
