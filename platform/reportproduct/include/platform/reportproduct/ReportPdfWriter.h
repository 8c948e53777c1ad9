#pragma once
// Publishes an executed report as a PDF file: the title and header items on the first page, the
// column titles at the top of every page, the rows (each group of a grouped report opened by a
// heading line "Title: value"), and "Page n of m" at the foot of each page. Styles and alignments
// of the report are drawn; vertical alignments have nothing to move in lines one line high.
#include <string>

#include "platform/reportproduct/ReportModel.h"

namespace platform {

class ReportPdfWriter {
 public:
  // Lines (rows and group headings) per page below the column titles (the first page has fewer
  // when it has header items).
  static int rowsPerPage(const ReportModel& report, bool firstPage);
  // The number of pages the report takes (at least one).
  static int pageCount(const ReportModel& report);
  // Writes a temporary file beside path and renames it over path, so a reader never sees half a
  // file. False with a message when the file cannot be written.
  static bool write(const ReportModel& report, const std::string& path, std::string& error);
};

}  // namespace platform
