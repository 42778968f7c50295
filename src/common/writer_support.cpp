#include "common/writer_support.h"

#include <algorithm>
#include <cmath>

#include "common/prompter.h"

namespace writer {

std::string file_name(const common::Path& path) { return path.filename().string(); }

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

void shown_size(PdfEngine& pdf, int page, double& w, double& h) {
  w = h = 0;
  if (auto crop = pdf.GetInBBox(page, PdfEngine::CropBox)) {
    w = crop->width();
    h = crop->height();
  }
  if (w < 1) {
    w = h = 0;
    if (auto media = pdf.GetInBBox(page, PdfEngine::MediaBox)) {
      w = media->width();
      h = media->height();
    }
  }
  if (normal_rotation(pdf.GetInOrientation(page)) % 180 == 90) std::swap(w, h);
}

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
