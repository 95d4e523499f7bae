#pragma once
// Files and folders. Paths use '/'.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

namespace rtl {

constexpr char PathDelim = '/';

// The host folder: the folder named by ZENDRO_HOME when set, else the folder
// of the running executable; SetHostFolder replaces both (tests, settings).
// Always ends with '/'.
std::string HostFolder();
void SetHostFolder(std::string folder);  // "" restores the default rule

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Creates the folder and its parents; false when it cannot.
bool ForceDirectories(const std::string& path);
bool DeleteFile(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);

std::string IncludeTrailingPathDelimiter(std::string_view path);
std::string ExcludeTrailingPathDelimiter(std::string_view path);
std::string ExtractFilePath(std::string_view path);   // with trailing '/'
std::string ExtractFileDir(std::string_view path);    // without trailing '/'
std::string ExtractFileName(std::string_view path);
std::string ExtractFileExt(std::string_view path);    // ".xml"
std::string ChangeFileExt(std::string_view path, std::string_view ext);
// Converts the Parts' '\' separators to '/'.
std::string NormalizePath(std::string_view path);

// Finds `path` ignoring the letter case of its last component (and of each
// folder on the way, as Windows would). Returns the path as it exists on disk,
// or "" when nothing matches. An exact match wins.
std::string FindFileCaseInsensitive(const std::string& path);

// Whole-file I/O. ReadFileBytes raises EFOpenError when the file cannot be read.
std::string ReadFileBytes(const std::string& path);

// What tells that a file changed without reading it: device, inode, size and
// both times, to the nanosecond.
bool SameFileState(const struct stat& a, const struct stat& b);
// Changed within two seconds of now, the coarsest tick a file system keeps:
// a later change may still leave such a file's state as it is, so a cache
// compares its bytes as well until it has settled.
bool ChangedRecently(const struct stat& st);
// How WriteFileBytes puts a new text in place of a file that exists.
enum class WriteMode {
  // As the system keeps replaced files: after a crash the old text or the
  // new one (ext4 starts writing the new data at the replacing rename, and
  // the rename waits on a busy disk).
  Durable,
  // For files made again from what is kept elsewhere (a print): swapped in
  // at once, the data written when the system writes it.
  Regenerable,
};

// Writes to a temporary name in the same folder, then renames: a reader never
// sees half a file. Raises EInOutError on failure.
void WriteFileBytes(const std::string& path, std::string_view data, WriteMode mode = WriteMode::Durable);

// Files matching a mask ("*.xsd", "nfe_v*.xsd") in a folder, names only, sorted.
std::vector<std::string> ListFiles(const std::string& folder, std::string_view mask);
bool MatchesMask(std::string_view name, std::string_view mask);  // '*' and '?', case-insensitive

// A fresh temporary folder (tests, spools); removed by the caller.
std::string MakeTempFolder(std::string_view prefix);

}  // namespace rtl
