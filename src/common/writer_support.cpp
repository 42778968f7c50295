#include "common/writer_support.h"

#include <algorithm>
#include <cmath>

#include "common/prompter.h"

namespace writer {

std::string file_name(const common::Path& path) { return path.filename().string(); }

common::Path output_path(const common::Path& input, const std::string& suffix) {
  return common::output_path(input, suffix);
}

std::string page_cap_message(long long pages) {
  return "Too many pages: this run would create " + std::to_string(pages) + " pages; a run may create at most " +
         std::to_string(kMaxOutputPages) + ".";
}

bool within_page_cap(Prompter& ui, long long pages) {
  if (pages <= kMaxOutputPages) return true;
  ui.message(page_cap_message(pages));
  return false;
}

int open_input(PdfEngine& pdf, Prompter& ui, const common::Path& input, const common::Path& output) {
  const std::string name = file_name(input);
  if (!pdf.CreateNewPDF(output.string())) {
    ui.message("Unable to create " + file_name(output) + " : " + pdf.LastError());
    pdf.Abandon();
    return 0;
  }
  if (pdf.OpenImportFile(input.string(), 0, "") < 0) {
    switch (pdf.LastErrorCode()) {
      case PdfError::FileNotFound:
        ui.message("Unable to open " + name + " : the file cannot be found or read.");
        break;
      case PdfError::Encrypted:
        ui.message("Unable to open " + name + " : the PDF is password protected.");
        break;
      case PdfError::NoPages:
        ui.message("Unable to open " + name + " : the PDF has no pages.");
        break;
      default:
        ui.message("Unable to open " + name + " : the file is not a PDF or is damaged.");
        break;
    }
    pdf.Abandon();
    return 0;
  }
  int n = pdf.GetInPageCount();
  if (n < 1) {
    ui.message("Unable to open " + name + " : the PDF has no pages.");
    pdf.Abandon();
    return 0;
  }
  return n;
}

bool close_output(PdfEngine& pdf, Prompter& ui, const common::Path& output) {
  if (!pdf.CloseFile()) {
    ui.message("Unable to write " + file_name(output) + " : " + pdf.LastError());
    pdf.Abandon();
    return false;
  }
  pdf.FreePDF();
  return true;
}

bool fail_output(PdfEngine& pdf, Prompter& ui, const common::Path& output) {
  ui.message("Unable to write " + file_name(output) + " : " + pdf.LastError());
  pdf.Abandon();
  return false;
}

bool listed(const std::string& page_set, int page) {
  return page_set.find("," + std::to_string(page) + ",") != std::string::npos;
}

int normal_rotation(int degrees) {
  int quarters = static_cast<int>(std::lround(degrees / 90.0));
  return ((quarters % 4) + 4) % 4 * 90;
}

void shown_size(PdfEngine& pdf, int page, double& w, double& h) { pdf.GetInShownSize(page, w, h); }

int shown_template(PdfEngine& pdf, int page) {
  int t = pdf.ImportPage(page);
  if (t < 0) return t;
  int r = normal_rotation(pdf.GetInOrientation(page));
  return r == 0 ? t : pdf.RotateTemplate(t, r);
}

long long count_of(const std::string& text) {
  double v = std::trunc(common::val(text));
  return static_cast<long long>(std::clamp(v, -1e9, 1e9));
}

}  // namespace writer
