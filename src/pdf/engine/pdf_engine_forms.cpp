// Templates drawn by the caller: drawing is recorded into a form XObject while the page being
// drawn waits, so that what many pages show alike is written once.
#include "pdf/engine/pdf_engine_impl.h"

namespace {

// The page that was being drawn when a recording began, and the form's box.
struct Recording {
  QPDFObjectHandle holder;  // stands in for the page while the form is drawn
  long long id = 0;         // marks the holder, which is never written
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  QPDFObjectHandle page;
  bool needsWrap = false, resourcesOwned = false;
  std::vector<ResourceKind> resourceKinds;
  std::string content;
  std::vector<PathSeg> path;
  GState gs;
  std::vector<SavedState> stack;
  bool textClips = false, textHasGlyphs = false;
  PdfFont* textFont = nullptr;
  double textSize = 0;
  int textModeSet = -1;
  PdfFont* font = nullptr;
  double fontSize = 0;
  std::uint32_t fontStyle = 0;
};

// One recording per engine at a time, kept beside the engine's own state.
std::map<const void*, Recording>& recordings() {
  static std::map<const void*, Recording> all;
  return all;
}

// Whether the engine is drawing into the recording's holder now (not a page of a later document).
bool drawing_into(QPDFObjectHandle page, const Recording& r) {
  if (!page.isInitialized() || !page.isDictionary()) return false;
  auto mark = page.getKey("/PlivaneRecording");
  return mark.isInteger() && mark.getIntValue() == r.id;
}

}  // namespace

bool PdfEngine::BeginTemplate(double x1, double y1, double x2, double y2) {
  ENGINE_TRY
  if (!d->needDoc()) return false;
  if (!finite({x1, y1, x2, y2}) || x2 <= x1 || y2 <= y1) return d->fail(PdfError::Other, "template has no area");
  auto& all = recordings();
  if (auto it = all.find(d.get()); it != all.end()) {
    // A recording whose document is gone (abandoned, closed) is forgotten.
    if (drawing_into(d->page, it->second)) return d->fail(PdfError::Other, "a template is already being drawn");
    all.erase(it);
  }
  d->closeText();
  Recording r;
  r.x1 = x1;
  r.y1 = y1;
  r.x2 = x2;
  r.y2 = y2;
  r.page = d->page;
  r.needsWrap = d->needsWrap;
  r.resourcesOwned = d->resourcesOwned;
  r.resourceKinds = std::move(d->resourceKinds);
  r.content = std::move(d->content);
  r.path = std::move(d->path);
  r.gs = d->gs;
  r.stack = std::move(d->stack);
  r.textClips = d->textClips;
  r.textHasGlyphs = d->textHasGlyphs;
  r.textFont = d->textFont;
  r.textSize = d->textSize;
  r.textModeSet = d->textModeSet;
  r.font = d->font;
  r.fontSize = d->fontSize;
  r.fontStyle = d->fontStyle;
  static long long next_id = 0;
  r.id = ++next_id;
  auto holder = QPDFObjectHandle::newDictionary();
  holder.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
  holder.replaceKey("/PlivaneRecording", QPDFObjectHandle::newInteger(r.id));
  r.holder = d->doc->makeIndirectObject(holder);
  d->resetPageState();
  d->page = r.holder;
  d->resourcesOwned = true;
  all[d.get()] = std::move(r);
  return true;
  ENGINE_CATCH(false)
}

int PdfEngine::EndTemplate() {
  ENGINE_TRY
  auto& all = recordings();
  auto it = all.find(d.get());
  if (it == all.end() || !d->doc || !drawing_into(d->page, it->second)) {
    if (it != all.end()) all.erase(it);
    d->fail(PdfError::Other, "no template is being drawn");
    return -1;
  }
  Recording r = std::move(it->second);
  all.erase(it);

  d->closeText();
  d->path.clear();
  while (!d->stack.empty()) {
    d->content += "Q\n";
    d->font = d->stack.back().font;
    d->fontSize = d->stack.back().fontSize;
    d->fontStyle = d->stack.back().fontStyle;
    d->stack.pop_back();
  }
  auto form = d->contentStream(d->content);
  auto dict = form.getDict();
  dict.replaceKey("/Type", d->name("/XObject"));
  dict.replaceKey("/Subtype", d->name("/Form"));
  dict.replaceKey("/BBox",
                  QPDFObjectHandle::parse("[" + num(r.x1) + " " + num(r.y1) + " " + num(r.x2) + " " + num(r.y2) + "]"));
  if (r.x1 != 0 || r.y1 != 0)
    dict.replaceKey("/Matrix", QPDFObjectHandle::parse("[1 0 0 1 " + num(-r.x1) + " " + num(-r.y1) + "]"));
  dict.replaceKey("/Resources", d->page.getKey("/Resources"));

  Template t;
  t.form = form;
  t.width = r.x2 - r.x1;
  t.height = r.y2 - r.y1;
  d->templates.push_back(t);
  const int handle = static_cast<int>(d->templates.size()) - 1;

  d->resetPageState();
  d->page = r.page;
  d->needsWrap = r.needsWrap;
  d->resourcesOwned = r.resourcesOwned;
  d->resourceKinds = std::move(r.resourceKinds);
  d->content = std::move(r.content);
  d->path = std::move(r.path);
  d->gs = r.gs;
  d->stack = std::move(r.stack);
  d->textClips = r.textClips;
  d->textHasGlyphs = r.textHasGlyphs;
  d->textFont = r.textFont;
  d->textSize = r.textSize;
  d->textModeSet = r.textModeSet;
  d->font = r.font;
  d->fontSize = r.fontSize;
  d->fontStyle = r.fontStyle;
  return handle;
  ENGINE_CATCH(-1)
}
