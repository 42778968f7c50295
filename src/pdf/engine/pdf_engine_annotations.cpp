// Annotations of the pages that reach the output: the form fields of pages copied whole join
// the output's form (joinFields), and a template keeps what its page's annotations show in
// print (printedAnnotations).
#include "pdf/engine/pdf_engine_impl.h"

#include <qpdf/Constants.h>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFMatrix.hh>

#include <climits>

QPDFAcroFormDocumentHelper& PdfEngine::Impl::formsOf(QPDF& src) {
  auto& h = srcForms[&src];
  if (!h) h = std::make_unique<QPDFAcroFormDocumentHelper>(src);
  return *h;
}

namespace {

// Whether merging `src`'s form resources into the output's renames one of them apart: the
// library then rewrites the appearances that use it, each in a copy of its own. Told from
// what both forms hold before the merge; a value that may not be the one already merged
// counts as renamed.
bool fieldResourcesClash(QPDF& out, QPDF& src, LibraryCopies& library) {
  QPDFObjectHandle outDr = out.getRoot().getKey("/AcroForm").getKey("/DR");
  QPDFObjectHandle srcDr = src.getRoot().getKey("/AcroForm").getKey("/DR");
  if (!outDr.isDictionary() || !srcDr.isDictionary()) return false;
  for (auto [type, from] : srcDr.ditems()) {
    QPDFObjectHandle into = outDr.getKey(type);
    if (!from.isDictionary() || !into.isDictionary()) continue;
    for (auto [key, value] : from.ditems()) {
      if (!into.hasKey(key)) continue;
      if (!value.isIndirect() || !into.getKey(key).isSameObjectAs(library.copy(value))) return true;
    }
  }
  return false;
}

// A widget's appearance dictionary for another annotation: the dictionaries its own, the
// streams shared.
QPDFObjectHandle appearancesFor(QPDFObjectHandle ap) {
  if (ap.isIndirect() || !ap.isDictionary()) return ap;
  QPDFObjectHandle made = QPDFObjectHandle::newDictionary();
  for (auto [key, value] : ap.ditems())
    made.replaceKey(key, value.isDictionary() && !value.isIndirect() ? value.shallowCopy() : value);
  return made;
}

// What `stream` shows (decoded, through any filter the library set on it), or null when it does
// not decode.
std::shared_ptr<Buffer> shownData(QPDFObjectHandle stream) {
  if (!stream.isStream()) return nullptr;
  try {
    return stream.getStreamData(qpdf_dl_specialized);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// A stream of `file` holding `data` unfiltered, its dictionary otherwise `like`'s.
QPDFObjectHandle unfilteredCopy(QPDF& file, QPDFObjectHandle like, const Buffer& data) {
  QPDFObjectHandle dict = like.getDict().shallowCopy();
  for (const char* stale : {"/Filter", "/DecodeParms", "/Length", "/DL"}) dict.removeKey(stale);
  QPDFObjectHandle made =
      QPDFObjectHandle::newStream(&file, std::string(reinterpret_cast<const char*>(data.getBuffer()), data.getSize()));
  made.replaceDict(dict);
  return made;
}

// The library renames form resources apart in its copy of each appearance stream with a filter
// that rewrites the content as the stream is read; the output writes filtered streams as
// stored, past that filter. A copy `made` whose content the renaming changes is written anew,
// unfiltered, under `key` of `holder`; every other copy stays as stored, as does one that does
// not decode.
void writeRenamed(QPDF& out, QPDFObjectHandle holder, const std::string& key, QPDFObjectHandle made,
                  QPDFObjectHandle original) {
  if (!made.isStream() || !original.isStream() || made.isSameObjectAs(original)) return;
  const std::shared_ptr<Buffer> renamed = shownData(made), stored = shownData(original);
  if (!renamed || !stored) return;
  if (renamed->getSize() == stored->getSize() &&
      std::equal(renamed->getBuffer(), renamed->getBuffer() + renamed->getSize(), stored->getBuffer()))
    return;
  holder.replaceKey(key, unfilteredCopy(out, made, *renamed));
}

// `writeRenamed` for every appearance of the annotation `made`, against those of the copy
// `original` the library started from.
void writeRenamedAppearances(QPDF& out, QPDFObjectHandle made, QPDFObjectHandle original) {
  QPDFObjectHandle madeAp = made.getKey("/AP");
  QPDFObjectHandle originalAp = original.getKey("/AP");
  if (!madeAp.isDictionary() || !originalAp.isDictionary()) return;
  for (auto [kind, look] : madeAp.ditems()) {
    QPDFObjectHandle was = originalAp.getKey(kind);
    if (look.isStream()) {
      writeRenamed(out, madeAp, kind, look, was);
    } else if (look.isDictionary() && was.isDictionary()) {
      for (auto [state, stateLook] : look.ditems()) writeRenamed(out, look, state, stateLook, was.getKey(state));
    }
  }
}

// Whether `kid`, listed among `field`'s kids, names another field as its parent: in a tree that
// leads back into itself the library's copy lists the input's copy of a field it met again.
bool anothersKid(QPDFObjectHandle field, QPDFObjectHandle kid) {
  QPDFObjectHandle parent = kid.getKey("/Parent");
  return parent.isIndirect() && !parent.isSameObjectAs(field);
}

// Of the fields the library copied for `placed` widgets, those widgets alone stay: it copies a
// field with every widget the input gives it, those of pages left out or placed by another copy
// of the page too. A field left without widgets goes as well; `fields` loses those gone. The
// fields are walked from a list; a kid that names another parent is not theirs, and the top
// fields have none (in a loop the library takes the field it meets again for the top).
void keepPlacedWidgets(std::vector<QPDFObjectHandle>& fields, const std::set<QPDFObjGen>& placed) {
  std::vector<QPDFObjectHandle> order;
  std::set<QPDFObjGen> seen;
  for (auto& field : fields) {
    if (!field.isIndirect() || !seen.insert(field.getObjGen()).second) continue;
    field.removeKey("/Parent");
    order.push_back(field);
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    QPDFObjectHandle kids = order[i].getKey("/Kids");
    if (!kids.isArray()) continue;
    for (QPDFObjectHandle kid : kids.aitems())
      if (kid.isDictionary() && kid.isIndirect() && !anothersKid(order[i], kid) && seen.insert(kid.getObjGen()).second)
        order.push_back(kid);
  }
  // Kids come after their fields in the list: read back to front, a field is judged after them.
  std::set<QPDFObjGen> gone;
  for (auto node = order.rbegin(); node != order.rend(); ++node) {
    QPDFObjectHandle kids = node->getKey("/Kids");
    if (kids.isArray() && kids.getArrayNItems() > 0) {
      std::vector<QPDFObjectHandle> kept;
      for (QPDFObjectHandle kid : kids.aitems())
        if (!kid.isIndirect() || (!gone.count(kid.getObjGen()) && !anothersKid(*node, kid))) kept.push_back(kid);
      if (kept.empty()) gone.insert(node->getObjGen());
      else if (static_cast<int>(kept.size()) != kids.getArrayNItems())
        node->replaceKey("/Kids", QPDFObjectHandle::newArray(kept));
    } else if (node->getKey("/Subtype").isNameAndEquals("/Widget") && !placed.count(node->getObjGen())) {
      gone.insert(node->getObjGen());
    }
  }
  fields.erase(std::remove_if(fields.begin(), fields.end(),
                              [&](QPDFObjectHandle f) { return f.isIndirect() && gone.count(f.getObjGen()); }),
               fields.end());
}

}  // namespace

void PdfEngine::Impl::joinFields() {
  if (std::none_of(wholePages.begin(), wholePages.end(), [](const WholePage& w) { return w.joinsForm; })) return;
  // Input pages copied again are joined as further copies of their file: the first copy of
  // each page with the other first copies, and so on. Pages deleted since are left out.
  std::set<QPDFObjGen> present;
  for (const auto& p : doc->getAllPages()) present.insert(p.getObjGen());
  std::map<std::pair<QPDF*, QPDFObjGen>, int> copies;
  std::map<std::pair<QPDF*, int>, std::size_t> groupOf;
  std::vector<std::vector<const WholePage*>> groups;
  for (const auto& w : wholePages) {
    if (!w.joinsForm || !present.count(w.outPage.getObjGen())) continue;
    const int copy = copies[{w.src, w.srcPage}]++;
    auto [group, fresh] = groupOf.try_emplace({w.src, copy}, groups.size());
    if (fresh) groups.emplace_back();
    groups[group->second].push_back(&w);
  }
  if (groups.empty()) return;
  if (!outForms) outForms = std::make_unique<QPDFAcroFormDocumentHelper>(*doc);
  for (const auto& group : groups) joinCopy(group);
  for (const auto& group : groups)
    for (const WholePage* w : group) noteLinks(*w->src, w->src->getObjectByObjGen(w->srcPage), w->outPage);
}

void PdfEngine::Impl::joinCopy(const std::vector<const WholePage*>& pages) {
  QPDF& src = *pages.front()->src;
  QPDFAcroFormDocumentHelper& srcForm = formsOf(src);
  // The library's helper gives every annotation it copies a copy of each appearance stream, of
  // the copy it already made: a widget's /AP and /MK /I, one stream in the input, came apart,
  // and widgets sharing an appearance each had their own. It copies nothing it does not find:
  // the appearances are off the annotations it starts from while it works, and its copies get
  // them back, the streams shared as in the input. Only where it renames form resources apart
  // are its rewritten copies kept.
  LibraryCopies& library = objectCopier().library();
  // The input's form resources, which the helper copies into the output's, were judged as the
  // pages joined (keepWhole).
  QPDFObjectHandle inForm = src.getRoot().getKey("/AcroForm");
  const bool clash = fieldResourcesClash(*doc, src, library);
  // Every page's annotations in one call: a field whose widgets sit on several of the pages is
  // copied once, with all of them (a call per page gave each page a field of its own, renamed
  // apart, and a radio group came apart).
  std::vector<QPDFObjectHandle> items;
  std::vector<std::size_t> ends;
  for (const WholePage* w : pages) {
    QPDFObjectHandle annots = src.getObjectByObjGen(w->srcPage).getKey("/Annots");
    // The helper leaves out streams.
    if (annots.isArray())
      for (QPDFObjectHandle item : annots.aitems())
        if (!item.isStream()) items.push_back(item);
    ends.push_back(items.size());
  }
  // Per item, the copy the helper starts from (the output's copy of the annotation, whichever
  // copy of the page this is; one written in the page itself it copies anew), where its
  // appearances were taken from, and what they were.
  struct Lent {
    QPDFObjectHandle from;
    std::unique_ptr<LentKeys> keys;
    QPDFObjectHandle ap;
  };
  std::vector<Lent> lent(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].isIndirect()) continue;
    Lent& item = lent[i];
    item.from = library.copy(items[i]);
    if (clash || !item.from.isDictionary() || !item.from.hasKey("/AP")) continue;
    item.ap = item.from.getKey("/AP");
    item.keys = std::make_unique<LentKeys>(item.from);
    item.keys->remove("/AP");
  }
  std::vector<QPDFObjectHandle> made, fields;
  std::set<QPDFObjGen> inputFields;
  outForms->transformAnnotations(QPDFObjectHandle::newArray(items), made, fields, inputFields, QPDFMatrix(), &src,
                                 &srcForm);
  for (auto& item : lent)
    if (item.keys) item.keys->restore();
  if (made.size() != items.size()) {
    // Not one copy per item: the pages' annotations cannot be told apart. Each page is joined
    // on its own, as the helper would.
    for (const WholePage* w : pages)
      outForms->fixCopiedAnnotations(w->outPage, src.getObjectByObjGen(w->srcPage), srcForm);
  } else {
    std::set<QPDFObjGen> placed;
    for (std::size_t p = 0, i = 0; p < pages.size(); ++p) {
      std::vector<QPDFObjectHandle> own;
      for (; i < ends[p]; ++i) {
        QPDFObjectHandle annot = made[i];
        if (annot.isDictionary()) {
          if (lent[i].ap.isInitialized()) annot.replaceKey("/AP", appearancesFor(lent[i].ap));
          else if (clash && lent[i].from.isInitialized()) writeRenamedAppearances(*doc, annot, lent[i].from);
        }
        if (annot.isIndirect()) placed.insert(annot.getObjGen());
        own.push_back(annot);
      }
      QPDFObjectHandle outPage = pages[p]->outPage;
      outPage.replaceKey("/Annots", QPDFObjectHandle::newArray(own));
    }
    keepPlacedWidgets(fields, placed);
    outForms->addAndRenameFormFields(fields);
  }
  // What the input's form gives every field, and its asking the viewer to draw the fields,
  // stay.
  QPDFObjectHandle outForm = doc->getRoot().getKey("/AcroForm");
  if (!outForm.isDictionary()) return;
  if (inForm.getKey("/DA").isString() && !outForm.hasKey("/DA"))
    outForm.replaceKey("/DA", stringCopy(inForm.getKey("/DA")));
  QPDFObjectHandle asks = inForm.getKey("/NeedAppearances");
  if (asks.isBool() && asks.getBoolValue()) outForm.replaceKey("/NeedAppearances", QPDFObjectHandle::newBool(true));
}

namespace {

// Whether the library may draw `annot` in print: false only when it surely draws nothing (no
// appearance to show, or flags that keep it off paper); what may print goes to the library,
// whose drawing stands. Read from the dictionary itself: a book's thousands of links have no
// appearance, and a helper for each cost more than the rest of placing their pages.
bool mayPrint(QPDFObjectHandle annot) {
  // Asked for, a key the dictionary lacks (most links have no /AP) makes a described null.
  if (!annot.isDictionary() || !annot.hasKey("/AP")) return false;
  QPDFObjectHandle ap = annot.getKey("/AP");
  if (!ap.isDictionary()) return false;
  QPDFObjectHandle normal = ap.getKey("/N");
  if (!normal.isStream()) {
    // One appearance per state: the one the annotation is in.
    QPDFObjectHandle state = annot.getKey("/AS");
    if (!normal.isDictionary() || !state.isName() || !normal.getKey(state.getName()).isStream()) return false;
  }
  QPDFObjectHandle flags = annot.getKey("/F");
  if (!flags.isInteger()) return false;  // no flags: not printed
  const long long f = flags.getIntValue();
  if (f < INT_MIN || f > INT_MAX) return true;  // the library's reading of it decides
  return (f & an_print) && !(f & (an_invisible | an_hidden));
}

}  // namespace

std::string PdfEngine::Impl::printedAnnotations(QPDF& src, QPDFObjectHandle annotated, QPDFObjectHandle xobjects) {
  QPDFObjectHandle annots = annotated.getKey("/Annots");
  if (!annots.isArray() || annots.getArrayNItems() == 0) return {};
  // A form that asks the viewer to draw its fields: each text or choice field printed here is
  // drawn by the library first, on appearances lent to the widget while it is printed. The
  // input keeps its own, and goes on asking, for its pages copied whole.
  QPDFAcroFormDocumentHelper& form = formsOf(src);
  const bool asks = form.hasAcroForm() && form.getNeedAppearances();
  std::string drawing;
  int n = 0;
  std::optional<int> rotation;
  for (QPDFObjectHandle item : annots.aitems()) {
    std::unique_ptr<LentKeys> lent;
    QPDFAnnotationObjectHelper annot(item);
    if (asks && item.isDictionary() && item.getKey("/Subtype").isNameAndEquals("/Widget")) {
      QPDFFormFieldObjectHelper field = form.getFieldForAnnotation(annot);
      // Buttons show the state they are in.
      if (!field.isNull() && field.getFieldType() != "/Btn") {
        QPDFObjectHandle ap = item.getKey("/AP");
        QPDFObjectHandle own = ap.isDictionary() ? ap.shallowCopy() : QPDFObjectHandle::newDictionary();
        if (own.getKey("/N").isStream()) own.replaceKey("/N", own.getKey("/N").copyStream());
        lent = std::make_unique<LentKeys>(item);
        lent->replace("/AP", own);
        try {
          field.generateAppearance(annot);
        } catch (const std::exception&) {
          // A field the library cannot draw shows what it had.
          lent->restore();
          lent.reset();
        }
      }
    }
    // Links and pop-up notes show nothing in print.
    if (!mayPrint(item)) continue;
    if (!rotation) {
      QPDFObjectHandle rotate = pageAttribute(annotated, "/Rotate", true);
      rotation = rotate.isNumber() ? viewerRotation(rotate.getNumericValue()) : 0;
    }
    const std::string name = "/PlvAn" + std::to_string(n);
    std::string drawn = annot.getPageContentForAppearance(name, *rotation, an_print, an_invisible | an_hidden);
    if (drawn.empty()) continue;
    QPDFObjectHandle look = annot.getAppearanceStream("/N");
    if (lent) {
      // What the library drew is a filter on the stream, which a copy would not carry: the
      // template shows a stream holding it.
      const std::shared_ptr<Buffer> shown = shownData(look);
      if (!shown) continue;
      look = unfilteredCopy(src, look, *shown);
    }
    xobjects.replaceKey(name, look);
    drawing += drawn;
    ++n;
  }
  return drawing;
}
