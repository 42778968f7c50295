/*
 * Keeps a table of five file types and answers questions about it: which type a name means,
 * whether a path belongs to it, and what filter text a Qt dialog needs. The table is filled on
 * first use, since type_at and find_type call register_file_types before they read it. Filters and
 * path tests both start from extension_list, so a change to a type's extensions reaches both.
 */
#include <algorithm>
#include <array>

#include "common/common.h"

namespace common {

namespace {

char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
char to_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// The spellings a Qt dialog on a case-sensitive file system should offer: lower, upper and
// capitalised (".pdf", ".PDF", ".Pdf").
StringList patterns_of(const FileType& t) {
  StringList out;
  for (const auto& ext : t.extension_list()) {
    std::string lo = ext, up = ext, cap = ext;
    std::transform(lo.begin(), lo.end(), lo.begin(), to_lower);
    std::transform(up.begin(), up.end(), up.begin(), to_upper);
    cap = lo;
    // Position 0 is the dot, so the first letter is at 1; the size test covers an extension with
    // nothing after the dot.
    if (cap.size() > 1) cap[1] = to_upper(cap[1]);
    for (const auto& e : {lo, up, cap}) {
      std::string pat = "*" + e;
      // Skips repeats: for ".c" the upper and capitalised forms are both "*.C", so two patterns
      // remain instead of three.
      if (std::find(out.begin(), out.end(), pat) == out.end()) out.push_back(pat);
    }
  }
  return out;
}

std::string join(const StringList& list, const std::string& sep) {
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += sep;
    out += list[i];
  }
  return out;
}

struct Registry {
  bool registered = false;
  std::array<FileType, 5> types;
};

// The local static is built on the first call, which lets the getters work even from another
// file's static initialisers.
Registry& registry() {
  static Registry r;
  return r;
}

const FileType& type_at(int i) {
  register_file_types();
  return registry().types[i];
}

// The pointer refers into the registry's fixed array and stays valid while the program runs. An
// unknown name gives nullptr, which callers must test.
const FileType* find_type(const std::string& name) {
  register_file_types();
  for (const auto& t : registry().types)
    if (equals_ci(t.name, name)) return &t;
  return nullptr;
}

}  // namespace

StringList FileType::extension_list() const {
  StringList out;
  // Empty fields are dropped because an empty extension would make matches accept every path that
  // has a file name.
  for (auto& e : split(extensions, ';'))
    if (!e.empty()) out.push_back(e);
  return out;
}

bool FileType::matches(const Path& path) const {
  std::string file_name = path.filename().string();
  for (const auto& ext : extension_list()) {
    // The name must be longer than the extension, so "a.PDF" matches ".pdf" but a file called just
    // ".pdf" does not. This also keeps the subtraction below from wrapping.
    if (file_name.size() <= ext.size()) continue;
    if (equals_ci(file_name.substr(file_name.size() - ext.size()), ext)) return true;
  }
  return false;
}

std::string FileType::dialog_filter() const { return label + " (" + join(patterns_of(*this), " ") + ")"; }

void register_file_types() {
  Registry& r = registry();
  if (r.registered) return;
  // Values follow the member order of FileType, and the slot numbers must agree with the getters
  // below.
  r.types[0] = {"PDF", "application/pdf", ".pdf", "PDF ", "prvw", "", true, "", "com.adobe.pdf"};
  r.types[1] = {
      "Text", "text/plain", ".asc;.ascii;.bas;.c;.class;.cp;.cpp;.h;.hp;.hpp;.i3;.java;.m2;.m3;.mak;.text;.txt",
      "TEXT", "????",       "",
      true,   "",           "public.text"};
  r.types[2] = {"Template", "template", ".stp", "TEXT", "", "", true, "", "public.text"};
  r.types[3] = {"Script", "script", ".sts", "TEXT", "", "", true, "", "public.text"};
  r.types[4] = {"JPEG", "image/jpeg", ".jfif;.jpe;.jpeg;.jpg", "JPEG", "prvw", "", true, "public.image", "public.jpeg"};
  r.registered = true;
}

const FileType& pdf_file_type() { return type_at(0); }
const FileType& text_file_type() { return type_at(1); }
const FileType& template_file_type() { return type_at(2); }
const FileType& script_file_type() { return type_at(3); }
const FileType& jpeg_file_type() { return type_at(4); }

std::string all_file_types() { return "application/pdf;text/plain;template;script;image/jpeg"; }

std::string dialog_filter(const std::string& type_names) {
  StringList labels, patterns;
  std::vector<const FileType*> found;
  for (const auto& n : split(type_names, ';'))
    if (const FileType* t = find_type(n)) found.push_back(t);
  // A single type uses its own filter. Several are merged under one entry: "template;script" gives
  // "Template, Script (*.stp *.STP *.Stp *.sts *.STS *.Sts)".
  if (found.size() == 1) return found[0]->dialog_filter();
  for (const FileType* t : found) {
    labels.push_back(t->label);
    for (auto& p : patterns_of(*t)) patterns.push_back(p);
  }
  if (found.empty()) return "";
  return join(labels, ", ") + " (" + join(patterns, " ") + ")";
}

// Stops at the first type that fits; an empty list or one of unknown names gives false.
bool matches_type(const Path& path, const std::string& type_names) {
  for (const auto& n : split(type_names, ';'))
    if (const FileType* t = find_type(n); t && t->matches(path)) return true;
  return false;
}

}  // namespace common
