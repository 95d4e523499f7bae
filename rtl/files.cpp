/*
 * Finds the program's home folder, handles path text, looks up and lists files, and reads and
 * writes whole files. The path routines work on text alone with '/' as the delimiter, while the
 * lookups turn file system errors into false or an empty result. Reading, writing and making a
 * temporary folder raise exceptions instead. A write goes to a temporary file beside the target,
 * which then takes the target's place in one step. The home folder override is shared between
 * threads and guarded by a mutex.
 */
#include "rtl/files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "rtl/exception.h"
#include "rtl/text.h"

namespace fs = std::filesystem;

namespace rtl {

namespace {
std::mutex& HostMutex() {
  static std::mutex m;
  return m;
}
std::string& HostOverride() {
  static std::string s;
  return s;
}
}  // namespace

// Tries the override, then the environment variable, then the folder of the running program, and
// falls back to the current folder.
std::string HostFolder() {
  {
    std::lock_guard<std::mutex> lock(HostMutex());
    if (!HostOverride().empty()) return IncludeTrailingPathDelimiter(HostOverride());
  }
  // A variable that is set but empty counts as not set.
  if (const char* env = std::getenv("ZENDRO_HOME"); env && *env) return IncludeTrailingPathDelimiter(env);
  std::error_code ec;
  // On Linux this link points to the running executable.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "./";
  return IncludeTrailingPathDelimiter(exe.parent_path().string());
}
// An empty folder removes the override, since HostFolder skips an empty one.
void SetHostFolder(std::string folder) {
  std::lock_guard<std::mutex> lock(HostMutex());
  HostOverride() = std::move(folder);
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  // The error_code form reports a failure as false instead of throwing.
  return !path.empty() && fs::is_regular_file(path, ec);
}
bool DirectoryExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}
bool ForceDirectories(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  fs::create_directories(ExcludeTrailingPathDelimiter(path), ec);
  // Judged by the outcome, because create_directories also returns false when the folder was
  // already there.
  return DirectoryExists(ExcludeTrailingPathDelimiter(path));
}
bool DeleteFile(const std::string& path) {
  std::error_code ec;
  // False when nothing was there to delete. An empty directory is removed too.
  return fs::remove(path, ec) && !ec;
}
bool RenameFile(const std::string& from, const std::string& to) {
  std::error_code ec;
  // An existing file at the new name is replaced; a move to another file system fails.
  fs::rename(from, to, ec);
  return !ec;
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  std::string p(path);
  // An empty path becomes "/", the root, so callers that mean the current folder must pass "./".
  if (p.empty() || p.back() != '/') p.push_back('/');
  return p;
}
// Removes all trailing slashes but keeps a lone "/", which would otherwise become empty.
std::string ExcludeTrailingPathDelimiter(std::string_view path) {
  std::string p(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}
std::string ExtractFilePath(std::string_view path) {
  auto p = path.find_last_of('/');
  return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p + 1));
}
std::string ExtractFileDir(std::string_view path) {
  auto p = path.find_last_of('/');
  if (p == std::string_view::npos) return {};
  // "/a.txt" gives "/", where cutting at the slash would leave nothing.
  return p == 0 ? std::string("/") : std::string(path.substr(0, p));
}
std::string ExtractFileName(std::string_view path) {
  auto p = path.find_last_of('/');
  return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}
// Looks for the dot in the name only, so dots in folders don't count. The result includes the dot:
// "a.tar.gz" gives ".gz".
std::string ExtractFileExt(std::string_view path) {
  std::string name = ExtractFileName(path);
  auto p = name.find_last_of('.');
  return p == std::string::npos ? std::string() : name.substr(p);
}
std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  std::string p(path);
  auto slash = p.find_last_of('/');
  auto dot = p.find_last_of('.');
  // Only a dot after the last slash starts an extension: "/v1.2/readme" with ".txt" becomes
  // "/v1.2/readme.txt". The new extension must bring its own dot.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) p.erase(dot);
  return p + std::string(ext);
}
std::string NormalizePath(std::string_view path) {
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

// Walks the path one part at a time and returns it as spelled on disk, or empty when some part has
// no match.
std::string FindFileCaseInsensitive(const std::string& path) {
  std::error_code ec;
  if (path.empty()) return {};
  if (fs::exists(path, ec)) return path;
  fs::path p(path);
  fs::path cur = p.is_absolute() ? fs::path("/") : fs::path(".");
  bool first = true;
  for (const auto& part : p.relative_path()) {
    std::string want = part.string();
    if (want.empty() || want == ".") continue;
    fs::path candidate = cur / part;
    // An exact match wins at each level; the folder is scanned only when there is none.
    if (fs::exists(candidate, ec)) {
      cur = candidate;
      first = false;
      continue;
    }
    bool found = false;
    // A folder that can't be read sets ec and ends the scan as not found. Among names differing
    // only in case, the first one listed is taken.
    for (fs::directory_iterator it(cur, ec), end; !ec && it != end; it.increment(ec)) {
      if (SameText(it->path().filename().string(), want)) {
        cur = it->path();
        found = true;
        break;
      }
    }
    if (!found) return {};
    first = false;
  }
  (void)first;
  std::string r = cur.string();
  // Drops the "./" the walk started from, unless the caller's path had it too.
  if (!p.is_absolute() && r.rfind("./", 0) == 0 && path.rfind("./", 0) != 0) r.erase(0, 2);
  return r;
}

std::string ReadFileBytes(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EFOpenError("Não foi possível abrir o arquivo \"" + path + "\". " + std::strerror(errno));
  std::string data;
  struct stat st{};
  // The size only saves reallocations. The loop reads to the end of the file, so a wrong or zero
  // size does no harm.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) data.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      data.append(buf, static_cast<size_t>(n));
    } else if (n == 0) {
      // Zero bytes read means end of file; a read interrupted by a signal is tried again.
      break;
    } else if (errno != EINTR) {
      ::close(fd);
      throw EInOutError("Erro ao ler o arquivo \"" + path + "\"");
    }
  }
  ::close(fd);
  return data;
}

bool SameFileState(const struct stat& a, const struct stat& b) {
  // Device and inode reveal a file replaced by another; the change time reveals a rewrite whose
  // modification time was set back.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool ChangedRecently(const struct stat& st) {
  struct timespec agora {};
  clock_gettime(CLOCK_REALTIME, &agora);
  // Compares whole seconds: a stamp of 100 counts as recent up to 102. Stamps in the future count
  // as recent too.
  return std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec) + 2 >= agora.tv_sec;
}

namespace {
// The temporary file swapped with an existing regular file: it then holds the
// old text and goes. False when there is nothing to swap with (or the system
// cannot), and a plain rename must do.
bool SwapIn(const std::string& tmp, const std::string& path) {
  struct stat st{};
  // lstat does not follow links, so a symbolic link is not swapped and goes to the plain rename.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Exchanges both names in one step, so the path is never missing. On failure both files stay as
  // they were and the caller can still rename.
  if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0) return false;
  ::unlink(tmp.c_str());
  return true;
}
}  // namespace

void WriteFileBytes(const std::string& path, std::string_view data, WriteMode mode) {
  // One temporary name per write, so threads saving the same file never share one.
  static std::atomic<unsigned long> serial{0};
  std::string tmp;
  tmp.reserve(path.size() + 32);
  // Kept beside the target because a rename can't cross file systems. The process id and serial
  // make names like "a.txt.tmp1234.1".
  tmp.append(path).append(".tmp").append(std::to_string(::getpid())).append(".").append(std::to_string(++serial));
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw EInOutError("Não foi possível criar o arquivo \"" + path + "\": " + std::strerror(errno));
  bool ok = true;
  // write may take only part of the data, so each round goes on from what is done. Empty data
  // skips the loop and leaves an empty file.
  for (size_t done = 0; ok && done < data.size();) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n > 0) done += static_cast<size_t>(n);
    else if (n < 0 && errno == EINTR) continue;
    else ok = false;
  }
  // close can report a write error that came late, so it counts as a failure as well.
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    ::unlink(tmp.c_str());
    throw EInOutError("Erro ao gravar o arquivo \"" + path + "\"");
  }
  if (mode == WriteMode::Regenerable && SwapIn(tmp, path)) return;
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    // Saved first because unlink may overwrite errno.
    const std::string reason = std::strerror(errno);
    ::unlink(tmp.c_str());
    throw EInOutError("Erro ao gravar o arquivo \"" + path + "\": " + reason);
  }
}

// Compares bytes and ignores case for ASCII letters only; '?' stands for one byte, so an accented
// UTF-8 letter needs two.
bool MatchesMask(std::string_view name, std::string_view mask) {
  // iterative wildcard match with backtracking on '*'
  size_t n = 0, m = 0, starM = std::string_view::npos, starN = 0;
  auto eq = [](char a, char b) {
    auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    return up(a) == up(b);
  };
  // On a mismatch the last '*' takes one more character and matching resumes after it. With
  // "ab.txt" and "*.txt" it takes "ab", then the rest matches.
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || eq(mask[m], name[n]))) { ++n; ++m; }
    else if (m < mask.size() && mask[m] == '*') { starM = m++; starN = n; }
    else if (starM != std::string_view::npos) { m = starM + 1; n = ++starN; }
    else return false;
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  // The name is used up, so the mask matches only if nothing but '*' was left.
  return m == mask.size();
}

std::vector<std::string> ListFiles(const std::string& folder, std::string_view mask) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string name = it->path().filename().string();
    if (MatchesMask(name, mask)) out.push_back(name);
  }
  // Directory order is unspecified; sorting by bytes makes the result repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

std::string MakeTempFolder(std::string_view prefix) {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string tmpl = (base / (std::string(prefix) + "XXXXXX")).string();
  // mkdtemp writes the chosen name over the X's, so it needs a writable buffer ending in a zero
  // byte.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) throw EInOutError("Não foi possível criar uma pasta temporária");
  // The folder now exists, and removing it is left to the caller.
  return IncludeTrailingPathDelimiter(buf.data());
}

}  // namespace rtl
