// The settings each benchmark runs its tool at, header-only: the damaged-file tests run every
// tool at the same settings. Each sets the shared unit (and the tolerance and font where the
// tool reads them) as the benchmark runs it.
#pragma once

#include <string>

#include "common/common.h"
#include "imposition/booklet/booklet_writer.h"
#include "imposition/single_copy/single_copy_writer.h"
#include "imposition/ups/ups_writer.h"
#include "tools/add_text/stamp_writer.h"
#include "tools/join/join_writer.h"
#include "tools/page/page_writer.h"
#include "tools/pagetools/rotate_writer.h"
#include "tools/scale/scale_writer.h"
#include "tools/split/split_writer.h"

namespace bench {

// Each page twice on an A3 sheet (fit to 2 columns), or with `sixteen` 16 times on an
// automatic sheet of 4 x 4; cut marks and the colour bar.
inline ups::UpsJob ups_job(const std::string& in, bool sixteen) {
  common::unit = "pt";
  common::tolerance = 1;
  common::default_font = "Helvetica";
  ups::UpsJob job;
  job.pdf_in = in;
  job.cut_marks = true;
  job.bleed_length = "14.17";
  job.bleed_offset = "8.5";
  job.top_strip = true;
  if (sixteen) {
    job.auto_ = true;
    job.columns = "4";
    job.rows = "4";
  } else {
    job.sh_wd = job.prt_wd = "1190.55";
    job.sh_ht = job.prt_ht = "841.89";
    job.fit_page = true;
    job.columns = "2";
    job.rows = "1";
  }
  return job;
}

// One copy per page, 8 pages per side on an automatic sheet, duplex, cut and stack, Repeat
// Off, with cut marks, side lay, register marks, OPA dots and a job description.
inline singlecopy::SingleCopyJob single_copy_job(const std::string& in) {
  common::unit = "mm";
  common::tolerance = 1;
  singlecopy::SingleCopyJob job;
  job.pdf_in = in;
  job.auto_ = true;
  job.columns = "4";
  job.rows = "2";
  job.auto_rotate = false;
  job.auto_rotate_caption = "Rotate";
  job.xg = job.yg = "5";
  job.repeat = "Repeat Off";
  job.duplex = true;
  job.cut_stack = true;
  job.cut_marks = true;
  job.bleed = "3";
  job.bleed_length = "5";
  job.bleed_offset = "3";
  job.fold_v = "1";
  job.side_lay = true;
  job.r_mark = true;
  job.r_offset = "10";
  job.opa = true;
  job.opa_dia = "4";
  job.s_margin = "3";
  job.t_margin = "12.5";
  job.w_margin = "2";
  job.job_desc = "[filename] [pageof] [date]";
  return job;
}

// One saddle-stitched booklet with creep, crop, external and section marks and the slug line.
inline booklet::BookletSettings booklet_settings(const std::string& in) {
  common::unit = "mm";
  common::tolerance = 1;
  common::default_font = "Helvetica";
  booklet::BookletSettings s;
  s.input = in;
  s.sections.add_blanks = true;
  s.thick = "0.1";
  s.bleed = "3";
  s.extra = "5";
  s.cut_marks = true;
  s.ecut_marks = true;
  s.sec_mark = true;
  s.desc = "[filename] [date]";
  return s;
}

// "Page n of N" with a linear gradient at 50 % opacity on every page.
inline textstamp::StampSettings stamp_settings(const std::string& in) {
  common::unit = "mm";
  textstamp::StampSettings s;
  s.input = in;
  s.pg_no = "All";
  s.of_pages = true;
  s.p_y = "15";
  s.text_align = "Centre";
  s.text_size = "12";
  s.fill_opacity = "50";
  s.linear = true;
  s.ang_rad = "0";
  s.stops = {{"1 0 0 0", "0.00"}, {"0 1 0 0", "1"}};
  return s;
}

// Every page cut into four equal columns.
inline splitting::SplitSettings split_settings(const std::string& in) {
  common::unit = "mm";
  common::default_font = "Helvetica";
  splitting::SplitSettings s;
  s.input = in;
  s.parts = {"1", "1", "1", "1"};
  return s;
}

// Pages joined two by two.
inline joining::JoinSettings join_settings(const std::string& in) {
  common::unit = "mm";
  common::default_font = "Helvetica";
  joining::JoinSettings s;
  s.input = in;
  s.jpages = "2";
  return s;
}

// The page window's selection `code`: 'o' odd pages, 'r' reverse.
inline pageops::SelectSettings select_settings(const std::string& in, char code) {
  pageops::SelectSettings s;
  s.input = in;
  s.code = code;
  return s;
}

// Every page scaled to 50 % of its width.
inline scaling::ScaleSettings scale_settings(const std::string& in) {
  scaling::ScaleSettings s;
  s.input = in;
  s.percentage = true;
  s.width = "50";
  return s;
}

// Black-and-white pages apart from colour ones.
inline pageops::SeparationSettings separation_settings(const std::string& in) {
  pageops::SeparationSettings s;
  s.input = in;
  return s;
}

// Every page turned by 90 degrees.
inline pagetools::RotateSettings rotate_settings(const std::string& in) {
  pagetools::RotateSettings s;
  s.input = in;
  s.all_pages = true;
  s.side_index = 2;
  s.angle = 90;
  return s;
}

}  // namespace bench
