#pragma once
// PDF export of prepared pages (QPdfWriter, fonts embedded), with the six
// document-information fields written into the file.
#include <string>

#include "report/prepared.h"

namespace report {

class TPdfExport {
public:
  std::string FileName;
  std::string Title, Subject, Keywords, Author, Creator, Producer;
  bool ShowDialog = false;     // the caller asks for the file name; the export itself never shows one
  bool EmbeddedFonts = true;   // kept; fonts are always embedded so the file prints the same anywhere
  bool Background = true;      // kept; pages have no background picture
  bool ShowProgress = false;   // kept

  // Writes the file under a temporary name and renames it, so a reader never
  // sees half a PDF. Raises EReportError when it cannot be written.
  void Export(const TPreparedPages& pages) const;
};

}  // namespace report
