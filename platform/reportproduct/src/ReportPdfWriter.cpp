/*
 * Lays a report out on A4 pages with cairo, collecting the PDF in memory, and then puts the
 * finished bytes in place through a temporary file. bodyLines flattens rows and group headings
 * into one list of equally high lines, which pageCount counts and write draws. Page capacity is
 * computed apart from the drawing, so a change to any vertical step in write must be repeated in
 * headerHeight or rowsPerPage, or lines run into the footer and the page total goes wrong.
 */
#include "platform/reportproduct/ReportPdfWriter.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

namespace {

constexpr double kPageWidth = 595.28;  // A4 in points
constexpr double kPageHeight = 841.89;
constexpr double kMargin = 40.0;
constexpr double kTitleSize = 16.0;
constexpr double kTextSize = 9.0;
constexpr double kLineHeight = 13.0;
constexpr double kFooterHeight = 24.0;
constexpr double kCellPadding = 3.0;

// Cairo is C code, so no exception may pass through it. A failed append becomes a status that the
// surface keeps and write checks at the end.
cairo_status_t appendToDocument(void* document, const unsigned char* data, unsigned int length) {
  try {
    static_cast<std::string*>(document)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  } catch (...) {
    return CAIRO_STATUS_NO_MEMORY;
  }
}

// A temporary file beside path, written, flushed and closed with every result checked, then
// renamed over path; on any failure it is removed and path is untouched.
bool writeWhole(const std::string& path, const std::string& bytes, std::string& error) {
  // mkstemp fills in the X's in place, hence the modifiable copy. Staying in the target's
  // directory keeps the rename within one file system, where it replaces the old file in a single
  // step.
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    error = "cannot write the PDF file " + path + ": " + std::strerror(errno);
    return false;
  }
  // mkstemp creates the file readable by its owner alone.
  bool written = fchmod(fd, 0644) == 0;  // the web server reads it
  size_t done = 0;
  while (written && done < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR) continue;
    // A count of zero also ends the loop, which would otherwise spin without progress.
    if (count <= 0) {
      written = false;
      break;
    }
    done += static_cast<size_t>(count);
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (written && fsync(fd) != 0) written = false;
  // Saved because close may change errno before the message is built.
  const int reason = errno;
  if (close(fd) != 0 && written) written = false;
  if (written && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  error = "cannot write the PDF file " + path + ": " + std::strerror(written ? errno : reason);
  std::remove(temporary.c_str());
  return false;
}

// Cairo wants valid UTF-8: every byte of a broken sequence becomes "?".
std::string validUtf8(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The top bits of the lead byte give the sequence length; 0 marks a byte that cannot start
    // one. For C3 A9, C3 >> 5 is 6, so two bytes are expected, and A9 >> 6 is 2, so the second
    // fits. In C3 41 the second does not fit: C3 becomes "?" and 41 is then read afresh as "A".
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = length > 0 && i + length <= text.size();
    for (size_t k = 1; ok && k < length; ++k) ok = (static_cast<unsigned char>(text[i + k]) >> 6) == 2;
    // Control characters are replaced too: a tab by a space, a line break or other one by "?".
    if (ok && c >= 0x20) {
      out.append(text, i, length);
      i += length;
    } else {
      out += c == '\t' ? ' ' : '?';
      ++i;
    }
  }
  return out;
}

// Must add up to what write draws above the column titles on page 1. A title and two shown items
// give 26 + 26 + 6 = 58 points; with nothing to show there is no gap either.
double headerHeight(const ReportModel& report) {
  double height = 0;
  if (report.titleShown() && !report.title().empty()) height += kTitleSize + 10;
  for (const auto& item : report.dataItems()) {
    if (item.shown) height += kLineHeight;
  }
  return height > 0 ? height + 6 : 0;
}

// The text is measured in the font now selected, so selectFont has to come first. With left 100,
// width 60 and an advance of 40, centred text starts at 110 and right-aligned text at 120. Text
// wider than its span starts at left and is cut off on the right.
void showText(cairo_t* cr, const std::string& raw, double left, double width, double baseline,
              ReportModel::Justification justification) {
  const std::string text = validUtf8(raw);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  double x = left;
  if (justification == ReportModel::Justification::Center) x = left + (width - extents.x_advance) / 2;
  if (justification == ReportModel::Justification::Right) x = left + width - extents.x_advance;
  // A clip can only be narrowed, so without the save and restore the next text would be confined
  // to this one's box.
  cairo_save(cr);
  cairo_rectangle(cr, left, baseline - kLineHeight, width, kLineHeight + 4);
  cairo_clip(cr);
  cairo_move_to(cr, std::max(x, left), baseline);
  cairo_show_text(cr, text.c_str());
  cairo_restore(cr);
}

void selectFont(cairo_t* cr, ReportModel::Style style, double size) {
  const bool bold = style == ReportModel::Style::Bold || style == ReportModel::Style::BoldItalic;
  const bool italic = style == ReportModel::Style::Italic || style == ReportModel::Style::BoldItalic;
  cairo_select_font_face(cr, "sans-serif", italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

// One printed line below the column titles: a row, or the heading of the group the row opens.
struct Line {
  // Index into the report's rows; for a heading, the row whose group name is printed.
  size_t row;
  bool heading;
};

// A heading is put in wherever the group differs from the row before. Groups A, A, B give five
// lines: heading, row, row, heading, row. Rows are not sorted here, so a group that comes back
// later gets a second heading.
std::vector<Line> bodyLines(const ReportModel& report) {
  std::vector<Line> lines;
  const bool grouped = !report.groupField().empty();
  const auto& groups = report.rowGroups();
  for (size_t r = 0; r < report.rows().size(); ++r) {
    if (grouped && r < groups.size() && (r == 0 || groups[r] != groups[r - 1])) lines.push_back(Line{r, true});
    lines.push_back(Line{r, false});
  }
  return lines;
}

std::vector<double> columnWidths(const ReportModel& report) {
  const auto& columns = report.columns();
  std::vector<double> weights(columns.size(), 1.0);
  for (size_t c = 0; c < columns.size(); ++c) {
    size_t longest = columns[c].title.size();
    for (const auto& row : report.rows()) {
      if (c < row.size()) longest = std::max(longest, row[c].size());
    }
    weights[c] = static_cast<double>(std::clamp<size_t>(longest, 4, 40));
  }
  double total = 0;
  for (double w : weights) total += w;
  const double usable = kPageWidth - 2 * kMargin;
  for (double& w : weights) w = usable * w / total;
  return weights;
}

}  // namespace

// A page without header has 720.89 points of room, which holds 55 lines of 13. The floor of 1
// keeps pageCount from dividing by zero when the header fills the page.
int ReportPdfWriter::rowsPerPage(const ReportModel& report, bool firstPage) {
  double room = kPageHeight - 2 * kMargin - kFooterHeight - kLineHeight - 4;  // column titles and rule
  if (firstPage) room -= headerHeight(report);
  return std::max(1, static_cast<int>(room / kLineHeight));
}

// An empty report still gets one page. The division rounds up: 120 lines with 50 on the first page
// and 55 on the others give 1 + (70 + 54) / 55 = 3.
int ReportPdfWriter::pageCount(const ReportModel& report) {
  const int rows = static_cast<int>(bodyLines(report).size());
  const int first = rowsPerPage(report, true);
  if (rows <= first) return 1;
  const int other = rowsPerPage(report, false);
  return 1 + (rows - first + other - 1) / other;
}

bool ReportPdfWriter::write(const ReportModel& report, const std::string& path, std::string& error) {
  // Drawn in memory first: the file is written by our own checked calls, so a full disk is
  // noticed and no short file is ever published.
  std::string document;
  // Cairo keeps the address of document and writes to it until the surface is finished.
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendToDocument, &document, kPageWidth, kPageHeight);
  cairo_t* cr = cairo_create(surface);
  const std::vector<double> widths = columnWidths(report);
  const auto& columns = report.columns();
  const auto& rows = report.rows();
  const auto& styles = report.cellStyles();
  const std::vector<Line> lines = bodyLines(report);
  const int pages = pageCount(report);
  // A title or header item aligned to a column is drawn inside that column's span.
  auto span = [&](const ReportModel::Layout& layout, double& left, double& width,
                  ReportModel::Justification& justification) {
    // If no column has the wanted name, left, width and justification keep the page-wide values
    // the caller put in.
    double x = kMargin;
    for (size_t c = 0; c < columns.size(); ++c) {
      if (columns[c].name == layout.alignColumn) {
        left = x + kCellPadding;
        width = widths[c] - 2 * kCellPadding;
        justification = layout.columnJustification;
        return;
      }
      x += widths[c];
    }
  };
  // Runs on across the pages, so each page starts at the line where the last one stopped.
  size_t next = 0;
  for (int page = 1; page <= pages; ++page) {
    double y = kMargin;
    cairo_set_source_rgb(cr, 0, 0, 0);
    if (page == 1) {
      if (report.titleShown() && !report.title().empty()) {
        selectFont(cr, report.titleLayout().style, kTitleSize);
        y += kTitleSize;
        double left = kMargin;
        double width = kPageWidth - 2 * kMargin;
        ReportModel::Justification justification = report.titleJustification();
        span(report.titleLayout(), left, width, justification);
        showText(cr, report.title(), left, width, y, justification);
        y += 10;
      }
      for (const auto& item : report.dataItems()) {
        if (!item.shown) continue;
        selectFont(cr, item.layout.style, kTextSize);
        y += kLineHeight;
        double left = kMargin;
        double width = kPageWidth - 2 * kMargin;
        ReportModel::Justification justification = ReportModel::Justification::Left;
        span(item.layout, left, width, justification);
        showText(cr, item.label + ": " + item.text, left, width, y, justification);
      }
      if (y > kMargin) y += 6;
    }
    y += kLineHeight;
    double x = kMargin;
    for (size_t c = 0; c < columns.size(); ++c) {
      selectFont(cr, columns[c].titleStyle, kTextSize);
      showText(cr, columns[c].title, x + kCellPadding, widths[c] - 2 * kCellPadding, y, columns[c].justification);
      x += widths[c];
    }
    cairo_set_line_width(cr, 0.6);
    cairo_move_to(cr, kMargin, y + 4);
    cairo_line_to(cr, kPageWidth - kMargin, y + 4);
    cairo_stroke(cr);
    y += 4;
    const int capacity = rowsPerPage(report, page == 1);
    // A group heading uses up one line of the capacity just as a row does.
    for (int r = 0; r < capacity && next < lines.size(); ++r, ++next) {
      y += kLineHeight;
      const Line& line = lines[next];
      if (line.heading) {
        selectFont(cr, ReportModel::Style::Bold, kTextSize);
        showText(cr, report.groupTitle() + ": " + report.rowGroups()[line.row], kMargin + kCellPadding,
                 kPageWidth - 2 * kMargin - 2 * kCellPadding, y, ReportModel::Justification::Left);
        continue;
      }
      x = kMargin;
      for (size_t c = 0; c < columns.size(); ++c) {
        // A row may be shorter than the column list; its absent cells are drawn empty.
        const std::string& cell = c < rows[line.row].size() ? rows[line.row][c] : std::string();
        const bool styled = line.row < styles.size() && c < styles[line.row].size();
        selectFont(cr, styled ? styles[line.row][c] : columns[c].cellStyle, kTextSize);
        showText(cr, cell, x + kCellPadding, widths[c] - 2 * kCellPadding, y, columns[c].justification);
        x += widths[c];
      }
    }
    selectFont(cr, ReportModel::Style::Normal, kTextSize);
    const std::string footer = "Page " + std::to_string(page) + " of " + std::to_string(pages);
    showText(cr, footer, kMargin, kPageWidth - 2 * kMargin, kPageHeight - kMargin, ReportModel::Justification::Center);
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  // Finishing sends the rest of the PDF to appendToDocument, so document is complete, and the
  // status final, only after this call.
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    error = std::string("cannot write the PDF file ") + path + ": " + cairo_status_to_string(status);
    return false;
  }
  return writeWhole(path, document, error);
}

}  // namespace platform
