#pragma once
// The n-up writers: step and repeat (one sheet per page, every cell showing that page, backs
// mirrored for duplex), work and turn, and work and tumble (fronts and backs on one sheet
// side), each writing "<name>_ups.pdf" beside its input with the sheet's marks and texts.
// Every input page is written into the output once, however many cells show it.
#include <string>

#include "imposition/ups/ups_job.h"

class PdfEngine;
class Prompter;
class Progress;

namespace ups {

// The refusal for settings no file can be imposed with, "" when they are usable. The driver
// checks it before the batch; each writer checks it again before it creates anything.
std::string ups_settings_error(const UpsJob& job);

// Each reads job.pdf_in, sets job.pdf_out and the computed values, and returns true when the
// output was written; false after one message, with no output left and an old one untouched.
bool write_pdf(UpsJob& job, PdfEngine& pdf, Prompter& ui, Progress& progress);
bool write_turn(UpsJob& job, PdfEngine& pdf, Prompter& ui, Progress& progress);
bool write_tumble(UpsJob& job, PdfEngine& pdf, Prompter& ui, Progress& progress);

// The writer the job asks for: work and turn, else work and tumble, else step and repeat.
bool write_file(UpsJob& job, PdfEngine& pdf, Prompter& ui, Progress& progress);

// The message after a batch of `files` files, all written (job as the last writer left it).
std::string result_message(const UpsJob& job, int files);

}  // namespace ups
