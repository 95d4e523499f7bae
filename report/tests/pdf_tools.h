#pragma once
// Test helpers: the Qt application of the tests, temporary folders, and the
// poppler and zbar programs that check produced PDF files from outside.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "report/fonts.h"
#include "rtl/files.h"
#include "rtl/strings.h"
#include "rtl/text.h"

namespace report_test {

// Every test binary that includes this runs on Qt's offscreen platform, with
// one screen of a small laptop (1366 × 768), where every window must fit.
class QtEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    const std::string pasta = rtl::MakeTempFolder("vst_tela_");
    const std::string config = pasta + "tela.json";
    rtl::WriteFileBytes(config, kTela);
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
    report::EnsureGuiApplication();
    std::error_code ec;
    std::filesystem::remove_all(pasta, ec);
  }
  static constexpr const char* kTela =
      R"({"screens":[{"name":"tela","x":0,"y":0,"width":1366,"height":768,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";
};
inline const auto* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

struct TempDir {
  std::string path = rtl::MakeTempFolder("vst_report_");
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// Copies a produced file into the folder VST_REPORT_KEEP names, for looking at it.
inline void Keep(const std::string& file) {
  const char* folder = std::getenv("VST_REPORT_KEEP");
  if (!folder || !*folder) return;
  static int kept = 0;
  std::error_code ec;
  std::filesystem::copy_file(file, std::filesystem::path(folder) / (std::to_string(++kept) + "-" +
                                                                    std::filesystem::path(file).filename().string()),
                             std::filesystem::copy_options::overwrite_existing, ec);
}

// Standard output of a program run with an argument vector (no shell).
inline std::string Capture(const std::vector<std::string>& argv, int* status = nullptr) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipefd[1], 1);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);
    close(pipefd[0]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(pipefd[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(pipefd[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(pipefd[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

inline std::string PdfInfo(const std::string& pdf) { return Capture({"pdfinfo", pdf}); }
// One field of pdfinfo's answer ("Title", "Page size"), trimmed.
inline std::string InfoField(const std::string& info, const std::string& name) {
  for (const auto& line : rtl::Split(info, '\n'))
    if (rtl::StartsStr(name + ":", line)) return rtl::Trim(line.substr(name.size() + 1));
  return {};
}
inline std::string PdfFonts(const std::string& pdf) { return Capture({"pdffonts", pdf}); }
// The text of the file (or of one page), in reading layout.
inline std::string PdfText(const std::string& pdf, int page = 0) {
  if (page > 0)
    return Capture({"pdftotext", "-layout", "-f", std::to_string(page), "-l", std::to_string(page), pdf, "-"});
  return Capture({"pdftotext", "-layout", pdf, "-"});
}
// Number of pages that pdfinfo reports.
inline int PdfPages(const std::string& pdf) {
  std::string info = PdfInfo(pdf);
  size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}
// Renders a page at 300 dpi and returns what zbarimg reads on it ("CODE-128:..." / "QR-Code:...").
inline std::vector<std::string> ReadBarcodes(const std::string& pdf, int page, const std::string& folder,
                                             int dpi = 300) {
  const std::string prefix = folder + "/zbar_page";
  Capture({"pdftoppm", "-r", std::to_string(dpi), "-f", std::to_string(page), "-l", std::to_string(page), "-png",
           "-singlefile", pdf, prefix});
  std::string out = Capture({"zbarimg", "-q", prefix + ".png"});
  std::vector<std::string> lines;
  for (auto& l : rtl::Split(out, '\n'))
    if (!rtl::Trim(l).empty()) lines.push_back(rtl::Trim(l));
  return lines;
}
// Renders a page as PNG (for looking at it) and returns the file name.
inline std::string RenderPng(const std::string& pdf, int page, const std::string& prefix, int dpi = 100) {
  Capture({"pdftoppm", "-r", std::to_string(dpi), "-f", std::to_string(page), "-l", std::to_string(page), "-png",
           "-singlefile", pdf, prefix});
  return prefix + ".png";
}

}  // namespace report_test
