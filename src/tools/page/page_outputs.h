#pragma once
// Several outputs from one input: the input is opened (and its pages checked) once, and each
// output is a new document on the same engine, written before the next one starts.
#include "common/prompter.h"
#include "common/writer_support.h"
#include "pdf/pdf_engine.h"

namespace pageops {

// Starts the next output document, written to `file` (a staged copy of `output`, or `output`
// itself when empty); the import file stays open. False after a message naming `output`.
inline bool start_output(PdfEngine& pdf, Prompter& ui, const common::Path& output, const common::Path& file = {}) {
  if (pdf.CreateNewPDF((file.empty() ? output : file).string())) return true;
  ui.message("Unable to create " + writer::file_name(output) + " : " + pdf.LastError());
  return false;
}

// The current output could not take a page or be written: false after a message naming it.
inline bool write_failed(PdfEngine& pdf, Prompter& ui, const common::Path& output) {
  ui.message("Unable to write " + writer::file_name(output) + " : " + pdf.LastError());
  return false;
}

// Writes the current output and keeps the import file for the next one. False after a message.
inline bool end_output(PdfEngine& pdf, Prompter& ui, const common::Path& output) {
  return pdf.CloseFile() || write_failed(pdf, ui, output);
}

}  // namespace pageops
