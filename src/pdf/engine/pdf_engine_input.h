#pragma once
// An input file as the engine holds it open: the library's document and what the engine has
// read of it, in parts by what uses them (the content check, the renderer, the current
// output), each reset as a whole. And where its damage is judged: at its opening, and later,
// as the library reads objects when they are first used (pdf_engine_damage.cpp).

#include "pdf/pdf_engine.h"

#include "pdf/check/likely_pages.h"
#include "pdf/engine/drawing_reader.h"
#include "pdf/io/file_ending.h"
#include "pdf/io/file_source.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pdf_engine_detail {

struct ContentJob;

// An input file as the renderer module holds it open (pdf_engine_rendering.cpp).
struct RenderDoc {
  void* doc = nullptr;
  RenderDoc() = default;
  ~RenderDoc();
  RenderDoc(const RenderDoc&) = delete;
  RenderDoc& operator=(const RenderDoc&) = delete;
};

// By object and what the nesting walk took it for: how many levels it can draw below.
using NestingKnown = std::map<std::pair<QPDFObjGen, std::uint8_t>, int>;

// What was read of an input page, kept because writers ask for it several times a page. The
// engine never changes an input page's boxes or rotation (a whole-page copy lends its boxes
// out only while the library copies it), so this lives as long as the import file.
struct InPageAttributes {
  enum : std::uint8_t { Crop = 1, Media = 2, Rotation = 4, Nesting = 8 };
  std::uint8_t read = 0;
  std::uint8_t nesting = 0;  // what the walk of its drawing met (pdf_engine_nesting.cpp)
  // Its resources, its own or the page tree's, lead nowhere as the file holds them: noted
  // before the library's push of the tree's attributes onto the pages (pushInherited), which
  // gives the page the next node's instead.
  bool lostResources = false;
  int rotation = 0;  // normalised
  std::optional<PdfRect> crop, media;
};

// Content streams being inflated on the check's threads, by object number, and their stored
// bytes (readAhead): each is taken by the check of the first page that draws it.
struct QueuedChecks {
  std::unordered_map<int, std::shared_ptr<ContentJob>> jobs;
  std::size_t bytes = 0;
};

// What the content check found of a file, and what it read ahead (pdf_engine_check.cpp).
struct ContentCheckState {
  std::set<int> readable;  // pages whose content was found to decode
  // Content streams found to decode, by object number (one live object per number in a file):
  // pages that share a stream, or a page imported twice in different ways, inflate it once.
  // A set: the numbers are the file's, as large as it likes.
  std::unordered_set<int> decodedStreams;
  // Resource dictionaries and forms found to hold no reference the file lacks (contentReadable).
  std::set<QPDFObjGen> resourcesSeen;
  // What the library said while pages were read ahead (readAhead), by the page read ahead: told
  // when the job takes that page or one sharing its content (contentReadable), as a page read
  // ahead and never taken is no page of the job. `heldWarnings` were said before them, and are
  // told with the library's next (lateDamage).
  std::map<int, std::vector<QPDFExc>> aheadWarnings;
  std::unordered_map<int, int> aheadPageOf;  // content stream -> the page it was read ahead for
  std::vector<QPDFExc> heldWarnings;
  QueuedChecks queued;
  LikelyPages likelyPages;
  std::vector<bool> pagesReadAhead;  // by page: its streams were read ahead (made on first use)
};

// The file opened for rendering, on the first grey test (pdf_engine_rendering.cpp).
struct RenderState {
  std::unique_ptr<RenderDoc> doc;
  bool unrenderable = false;  // the open failed
  // Each page's grey verdict once given (-1: not yet); the renderer is closed once every page
  // has one.
  std::vector<signed char> greyVerdicts;
  std::size_t greyJudged = 0;
};

// What the file gave the current output document, which says nothing of the next one.
struct GivenToOutput {
  std::map<int, int> templates;  // page -> template handle
  // Content streams that became forms in place, and pages copied whole into the output (whose
  // content streams may already have been copied as they were).
  std::set<QPDFObjGen> formStreams;
  std::set<int> copiedWhole;
};

struct ImportFile {
  std::unique_ptr<QPDF> pdf;
  std::shared_ptr<WindowedFileSource> source;  // what the library reads it through
  std::string path;
  std::string name;      // the file's name, for messages
  std::size_t size = 0;  // bytes, as opened
  std::vector<QPDFObjectHandle> pages;
  std::vector<InPageAttributes> attributes;  // by page, made on first use
  // Why the file was found damaged after it opened (noLateDamage): every later step says it.
  std::string damage;
  ContentCheckState check;
  RenderState render;
  GivenToOutput given;
  bool inheritedPushed = false;  // pushInherited was made
  // Whether its form fields nest too deep to be read (pdf_engine_fields.cpp), once judged.
  bool fieldsJudged = false, fieldsTooDeep = false;
  // What its pages draw, each content stream's names read once (drawing_reader.h): made when a
  // walk first reads content.
  std::unique_ptr<DrawingReader> drawing;
  // How deep what its resources list lets a dictionary or drawer nest, where that is the same
  // on every page (pdf_engine_nesting.cpp): a dictionary all pages share is walked once.
  NestingKnown nestingKnown;
};

// ---- Damage (pdf_engine_damage.cpp) -------------------------------------------------------

// Whether a page's /Contents, or a stream it lists, is a reference the file does not hold.
bool contentLost(QPDFObjectHandle contents);

// What is damaged in `pdf`, just opened from `file` (which ends as `ending` says), in the words
// of its refusal; empty when nothing is. `pages` is listed here when the page tree allows.
std::string damageAtOpen(const std::string& file, file_ending::Ending ending, QPDF& pdf,
                         std::vector<QPDFObjectHandle>& pages);

// What the library found lost in `pdf` since it was last asked, as the refusal's words naming
// `name` and, where one of `pages` shows the loss, the page (page `pageNo` first, when given):
// "a.pdf is damaged (page 3's content is missing)". Empty when it warned of no lost object.
// The library reads objects when they are first used, so this is asked after each step.
// `held` are warnings taken from the library before (readAhead), told with its own.
std::string lateDamage(QPDF& pdf, const std::string& name, const std::vector<QPDFObjectHandle>& pages, int pageNo,
                       std::vector<QPDFExc>* held = nullptr, DrawingReader* reader = nullptr);

// What a page draws that the file does not hold, as "content is missing", "font /F1 is
// missing" or "font /F1's program is missing"; empty when nothing is. `seen` holds what draws
// with resources of its own already looked into (by `reader`, for any page).
std::string pageLoss(QPDFObjectHandle page, std::set<QPDFObjGen>& seen, DrawingReader& reader);

// Whether anything listed in `resources`, or in those of what draws from there (forms,
// patterns, Type 3 fonts, soft masks' groups), is a reference the file does not hold, or a
// font's program or a graphics state's soft mask is. The library leaves such keys out of a
// dictionary's keys, not out of its map. Walked from a list; what is in `seen` (found to hold
// no loss, for any page of the file) is not looked at again.
bool anyLostResource(QPDFObjectHandle resources, std::set<QPDFObjGen>& seen);

}  // namespace pdf_engine_detail
