/*
 * Checks the table of file types: its registered fields, the matching of a path against one or
 * more types, and the filter text built for file dialogs. Types are looked up by name, and several
 * names can be given in one string separated by semicolons. Registration happens either by an
 * explicit call or on the first use of a getter.
 */
#include <gtest/gtest.h>

#include "common/common.h"

namespace {

TEST(FileTypes, RegisteredFields) {
  common::register_file_types();
  EXPECT_EQ(common::all_file_types(), "application/pdf;text/plain;template;script;image/jpeg");
  const common::FileType* types[] = {&common::pdf_file_type(), &common::text_file_type(), &common::template_file_type(),
                                     &common::script_file_type(), &common::jpeg_file_type()};
  // "application/pdf" and the like are the names of the types; the separate mime_type field stays
  // empty.
  for (auto* t : types) EXPECT_EQ(t->mime_type, "") << t->name;
  // Four characters long, so the trailing space is part of the value.
  EXPECT_EQ(common::pdf_file_type().mac_type, "PDF ");
  EXPECT_EQ(common::text_file_type().extension_list().size(), 17u);
  EXPECT_EQ(common::jpeg_file_type().extension_list(), (common::StringList{".jfif", ".jpe", ".jpeg", ".jpg"}));
}

// Run on its own (as CTest runs each case), nothing has registered the types before.
TEST(FileTypes, GettersRegisterOnFirstUse) {
  EXPECT_EQ(common::jpeg_file_type().label, "JPEG");
  EXPECT_EQ(common::dialog_filter("application/pdf"), "PDF (*.pdf *.PDF *.Pdf)");
  EXPECT_TRUE(common::matches_type("a.TXT", "text/plain"));
}

TEST(FileTypes, MatchingIgnoresCaseAndOnlyTheTypesOwnExtensions) {
  // Only the last extension counts, so job.pdf.txt is not a PDF, and a name that is nothing but
  // ".pdf" has no extension. An unknown type matches nothing.
  struct {
    const char* path;
    const char* types;
    bool match;
  } cases[] = {
      {"/a/job.pdf", "application/pdf", true},
      {"/a/JOB.PDF", "application/pdf", true},
      {"/a/job.Pdf", "application/pdf", true},
      {"/a/job.pdf.txt", "application/pdf", false},
      {"/a/pdf", "application/pdf", false},
      {"/a/.pdf", "application/pdf", false},
      {"notes.txt", "text/plain", true},
      {"notes.text", "text/plain", true},
      {"main.C", "text/plain", true},
      {"run.sts", "text/plain", false},
      {"doc.pdf", "text/plain", false},
      {"run.sts", "script", true},
      {"photo.JPEG", "image/jpeg", true},
      {"photo.jfif", "image/jpeg", true},
      {"photo.jpg", "application/pdf;image/jpeg", true},
      {"photo.jpg", "unknown", false},
  };
  for (const auto& c : cases) EXPECT_EQ(common::matches_type(c.path, c.types), c.match) << c.path << " " << c.types;
}

TEST(FileTypes, DialogFilters) {
  // Each extension appears in small letters, in capitals and with a capital first letter.
  EXPECT_EQ(common::pdf_file_type().dialog_filter(), "PDF (*.pdf *.PDF *.Pdf)");
  EXPECT_EQ(common::dialog_filter("application/pdf"), "PDF (*.pdf *.PDF *.Pdf)");
  EXPECT_EQ(common::dialog_filter("script;image/jpeg"),
            "Script, JPEG (*.sts *.STS *.Sts *.jfif *.JFIF *.Jfif *.jpe *.JPE *.Jpe *.jpeg *.JPEG "
            "*.Jpeg *.jpg *.JPG *.Jpg)");
  const std::string all = common::dialog_filter(common::all_file_types());
  // The space after "*.c" and "*.C" keeps a longer extension that starts with c from satisfying
  // the search.
  for (const char* p : {"*.pdf", "*.TXT", "*.stp", "*.sts", "*.Jpg", "*.c ", "*.C "})
    EXPECT_NE(all.find(p), std::string::npos) << p;
  EXPECT_EQ(common::dialog_filter("nothing"), "");
}

}  // namespace
