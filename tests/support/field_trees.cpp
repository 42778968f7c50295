/*
 * Builds interactive form trees in an open QPDF document and measures how deep such a tree goes in
 * a file. Each builder starts from the document's form, creating it if needed, then links fields
 * both ways through /Kids and /Parent and places widgets that carry ready-drawn appearance
 * streams. A widget has to be reachable twice, from its page's /Annots and from the field tree, so
 * page placement and tree linking are separate steps that belong together. The builders change the
 * document in memory only, while the depth count opens a file by path.
 */
#include "field_trees.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace testsupport {

namespace {

QPDFObjectHandle str(const std::string& s) { return QPDFObjectHandle::newString(s); }

// Coordinates are written with two decimals, so a value such as 0.125 would be rounded.
QPDFObjectHandle rect(double x1, double y1, double x2, double y2) {
  return QPDFObjectHandle::newArray({QPDFObjectHandle::newReal(x1, 2), QPDFObjectHandle::newReal(y1, 2),
                                     QPDFObjectHandle::newReal(x2, 2), QPDFObjectHandle::newReal(y2, 2)});
}

// The form of the document, made when it has none, with Helvetica as /Helv in its resources.
QPDFObjectHandle form(QPDF& q) {
  QPDFObjectHandle acro = q.getRoot().getKey("/AcroForm");
  // A form already there is used as it stands and nothing is added to it, so the callers count on
  // it having a /Fields array and a /Font dictionary under /DR.
  if (!acro.isDictionary()) {
    acro = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Fields [] /DA (/Helv 0 Tf 0 g) /DR << /Font << >> >> >>"));
    acro.getKey("/DR").getKey("/Font").replaceKey(
        "/Helv", q.makeIndirectObject(QPDFObjectHandle::parse(
                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")));
    q.getRoot().replaceKey("/AcroForm", acro);
  }
  return acro;
}

// Makes a form XObject whose box starts at 0 0, so `content` draws in the widget's own
// coordinates, not the page's. The font is the form's own /Helv object, shared by reference.
// Calling this on a document without a form creates one.
QPDFObjectHandle appearance(QPDF& q, double w, double h, const std::string& content) {
  QPDFObjectHandle ap = QPDFObjectHandle::newStream(&q, content);
  ap.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  ap.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  ap.getDict().replaceKey("/BBox", rect(0, 0, w, h));
  QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
  fonts.replaceKey("/Helv", form(q).getKey("/DR").getKey("/Font").getKey("/Helv"));
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  resources.replaceKey("/Font", fonts);
  ap.getDict().replaceKey("/Resources", resources);
  return ap;
}

// A widget on page `page` (from 0) at (x, y), w by h, showing `ap`, in the page's annotations.
QPDFObjectHandle widget(QPDF& q, int page, double x, double y, double w, double h, QPDFObjectHandle ap) {
  // at() throws std::out_of_range when the document has no such page, so the callers' page numbers
  // set how many pages it needs.
  QPDFObjectHandle p = q.getAllPages().at(page);
  // The widget is indirect because the page's /Annots and its field's /Kids must both point at one
  // object. Flag 4 is the print flag.
  QPDFObjectHandle annot = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Widget /F 4 >>"));
  annot.replaceKey("/Rect", rect(x, y, x + w, y + h));
  annot.replaceKey("/P", p);
  annot.replaceKey("/AP", ap);
  if (!p.getKey("/Annots").isArray()) p.replaceKey("/Annots", QPDFObjectHandle::newArray());
  p.getKey("/Annots").appendItem(annot);
  return annot;
}

// Wraps a single stream as the normal appearance. Buttons don't use this: their /N is a dictionary
// with one stream for each state.
QPDFObjectHandle normal(QPDFObjectHandle stream) {
  QPDFObjectHandle ap = QPDFObjectHandle::newDictionary();
  ap.replaceKey("/N", stream);
  return ap;
}

}  // namespace

// Level 1 is the top field, the loop adds levels 2 to `levels` - 1, and the widget is the last.
// With `levels` 4, level1 holds level2, which holds level3, which holds the widget level4; with 2,
// the loop adds nothing and the widget hangs from the top.
void addFieldChain(QPDF& q, int levels, bool loop) {
  if (levels < 2) throw std::invalid_argument("a chain has two levels at least");
  QPDFObjectHandle acro = form(q);
  // Only the top field has /FT, so a reader learns the leaf's type by climbing the whole chain of
  // /Parent.
  QPDFObjectHandle top = q.makeIndirectObject(QPDFObjectHandle::parse("<< /FT /Tx >>"));
  top.replaceKey("/T", str("level1"));
  acro.getKey("/Fields").appendItem(top);
  QPDFObjectHandle above = top;
  for (int level = 2; level < levels; ++level) {
    // Each field is indirect, since parent and kid refer to each other and a direct object can't
    // be written inside itself.
    QPDFObjectHandle field = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
    field.replaceKey("/T", str("level" + std::to_string(level)));
    field.replaceKey("/Parent", above);
    above.replaceKey("/Kids", QPDFObjectHandle::newArray({field}));
    above = field;
  }
  QPDFObjectHandle leaf = widget(q, 0, 72, 72, 200, 28, normal(appearance(q, 200, 28, "0.5 g 0 0 200 28 re f\n")));
  leaf.replaceKey("/T", str("level" + std::to_string(levels)));
  leaf.replaceKey("/V", str("deep"));
  leaf.replaceKey("/DA", str("/Helv 10 Tf 0 g"));
  leaf.replaceKey("/Parent", above);
  above.replaceKey("/Kids", QPDFObjectHandle::newArray({leaf}));
  if (loop) {
    // Closes the circle in both directions: going down, the leaf's parent lists the top field
    // after the leaf; going up, the top field has a parent, so a climb through /Parent never
    // reaches an end. With `levels` 2 the top field becomes its own kid and parent.
    above.getKey("/Kids").appendItem(top);
    top.replaceKey("/Parent", above);
  }
}

void addShallowForm(QPDF& q) {
  QPDFObjectHandle acro = form(q);
  QPDFObjectHandle fields = acro.getKey("/Fields");
  // A null `parent` puts the field in the form's /Fields; otherwise it is linked under that
  // parent, whose /Kids is made at the first kid. A field with no kids thus has no empty array.
  auto field = [&](const std::string& name, QPDFObjectHandle parent) {
    QPDFObjectHandle f = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
    f.replaceKey("/T", str(name));
    if (parent.isNull()) fields.appendItem(f);
    else {
      f.replaceKey("/Parent", parent);
      if (!parent.getKey("/Kids").isArray()) parent.replaceKey("/Kids", QPDFObjectHandle::newArray());
      parent.getKey("/Kids").appendItem(f);
    }
    return f;
  };
  auto kid = [](QPDFObjectHandle parent, QPDFObjectHandle w) {
    w.replaceKey("/Parent", parent);
    if (!parent.getKey("/Kids").isArray()) parent.replaceKey("/Kids", QPDFObjectHandle::newArray());
    parent.getKey("/Kids").appendItem(w);
  };
  auto text = [&](const std::string& value) {
    // The value goes between the parentheses of a PDF string unescaped, so it must hold no
    // backslash or unbalanced parenthesis. The /Tx BMC ... EMC marks bound the part a viewer
    // replaces when the text is edited.
    return normal(appearance(q, 200, 20,
                             "/Tx BMC q BT /Helv 10 Tf 0 g 2 6 Td (" + value + ") Tj ET Q EMC\n0 G 0 0 200 20 re S\n"));
  };
  const QPDFObjectHandle none = QPDFObjectHandle::newNull();

  QPDFObjectHandle order = field("order", none);
  QPDFObjectHandle customer = field("customer", order);
  // A terminal field merged with its widget, three levels down.
  QPDFObjectHandle name = widget(q, 0, 72, 600, 200, 20, text("Ada Lovelace"));
  name.replaceKey("/T", str("name"));
  name.replaceKey("/FT", QPDFObjectHandle::newName("/Tx"));
  name.replaceKey("/V", str("Ada Lovelace"));
  name.replaceKey("/DA", str("/Helv 10 Tf 0 g"));
  kid(customer, name);
  // One field, a widget on each of two pages.
  QPDFObjectHandle email = field("email", customer);
  email.replaceKey("/FT", QPDFObjectHandle::newName("/Tx"));
  email.replaceKey("/V", str("ada@example.org"));
  email.replaceKey("/DA", str("/Helv 10 Tf 0 g"));
  // These widgets have no /T, so they are further views of one field, not fields with names of
  // their own. Pages 0 and 1 must both exist.
  for (int page : {0, 1}) kid(email, widget(q, page, 72, 560, 200, 20, text("ada@example.org")));
  // Radio buttons: a group whose kids are widgets with an "on" state of their own.
  QPDFObjectHandle size = field("size", order);
  size.replaceKey("/FT", QPDFObjectHandle::newName("/Btn"));
  size.replaceKey("/Ff", QPDFObjectHandle::newInteger(49152));  // radio, no toggle to off
  size.replaceKey("/V", QPDFObjectHandle::newName("/M"));
  int at = 0;
  for (const char* state : {"/S", "/M", "/L"}) {
    QPDFObjectHandle states = QPDFObjectHandle::newDictionary();
    // The outline runs from 0.5 to 13.5, so its line, one unit wide, just fits the 14-unit box.
    // The filled square is what tells the chosen state from /Off.
    states.replaceKey(state, appearance(q, 14, 14, "0 g 7 7 m 3 7 l 3 3 l 7 3 l f\n0 G 0.5 0.5 13 13 re S\n"));
    states.replaceKey("/Off", appearance(q, 14, 14, "0 G 0.5 0.5 13 13 re S\n"));
    QPDFObjectHandle ap = QPDFObjectHandle::newDictionary();
    ap.replaceKey("/N", states);
    QPDFObjectHandle button = widget(q, 0, 72 + 30 * at++, 520, 14, 14, ap);
    // /AS names the state drawn and has to agree with the group's /V: the /M button is on, the
    // other two are /Off.
    button.replaceKey("/AS", QPDFObjectHandle::newName(std::string(state) == "/M" ? "/M" : "/Off"));
    kid(size, button);
  }
  QPDFObjectHandle states = QPDFObjectHandle::newDictionary();
  states.replaceKey("/Yes", appearance(q, 14, 14, "0 g 2 2 10 10 re f\n"));
  states.replaceKey("/Off", appearance(q, 14, 14, "0 G 0.5 0.5 13 13 re S\n"));
  QPDFObjectHandle ap = QPDFObjectHandle::newDictionary();
  ap.replaceKey("/N", states);
  QPDFObjectHandle agree = widget(q, 0, 72, 480, 14, 14, ap);
  agree.replaceKey("/T", str("agree"));
  agree.replaceKey("/FT", QPDFObjectHandle::newName("/Btn"));
  agree.replaceKey("/V", QPDFObjectHandle::newName("/Yes"));
  agree.replaceKey("/AS", QPDFObjectHandle::newName("/Yes"));
  fields.appendItem(agree);
}

void addSpreadForm(QPDF& q, bool asksViewer, const std::string& chosen) {
  QPDFObjectHandle acro = form(q);
  QPDFObjectHandle fields = acro.getKey("/Fields");
  QPDFObjectHandle fonts = acro.getKey("/DR").getKey("/Font");
  fonts.replaceKey("/ZaDb", q.makeIndirectObject(
                                QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>")));
  // An appearance drawing with the form's font `font`.
  auto drawn = [&](double w, double h, const std::string& font, const std::string& content) {
    // The appearance comes with /Helv in its resources; its font dictionary is replaced so that it
    // lists just the font the content names.
    QPDFObjectHandle ap = appearance(q, w, h, content);
    QPDFObjectHandle own = QPDFObjectHandle::newDictionary();
    own.replaceKey(font, fonts.getKey(font));
    ap.getDict().getKey("/Resources").replaceKey("/Font", own);
    return ap;
  };
  auto kid = [](QPDFObjectHandle parent, QPDFObjectHandle w) {
    w.replaceKey("/Parent", parent);
    parent.getKey("/Kids").appendItem(w);
  };

  // 49152 is 32768 (radio) plus 16384 (no toggle to off). /Kids is there from the start because
  // this function's `kid` appends without making it.
  QPDFObjectHandle color = q.makeIndirectObject(QPDFObjectHandle::parse("<< /FT /Btn /Ff 49152 /Kids [] >>"));
  color.replaceKey("/T", str("color"));
  color.replaceKey("/V", QPDFObjectHandle::newName(chosen));
  color.replaceKey("/DA", str("/ZaDb 0 Tf 0 g"));
  fields.appendItem(color);
  int page = 0;
  for (const char* state : {"/Red", "/Blue"}) {
    QPDFObjectHandle states = QPDFObjectHandle::newDictionary();
    states.replaceKey(state, drawn(20, 20, "/ZaDb", "0 G 1 1 18 18 re S q 0 g BT /ZaDb 14 Tf 4 5 Td (l) Tj ET Q\n"));
    states.replaceKey("/Off", appearance(q, 20, 20, "0 G 1 1 18 18 re S\n"));
    QPDFObjectHandle ap = QPDFObjectHandle::newDictionary();
    ap.replaceKey("/N", states);
    // The group is spread over pages: /Red lands on page 0 and /Blue on page 1, at the same place.
    QPDFObjectHandle button = widget(q, page++, 72, 400, 20, 20, ap);
    // `chosen` is compared with its slash, as in "/Blue". A value that matches neither state
    // leaves both buttons drawn /Off, while the group's /V still holds it.
    button.replaceKey("/AS", QPDFObjectHandle::newName(chosen == state ? state : "/Off"));
    kid(color, button);
  }

  QPDFObjectHandle sig = q.makeIndirectObject(QPDFObjectHandle::parse("<< /FT /Sig /Kids [] >>"));
  sig.replaceKey("/T", str("sig"));
  fields.appendItem(sig);
  for (int on : {0, 1})
    kid(sig, widget(q, on, 300, 100, 150, 40, normal(appearance(q, 150, 40, "0 G 0 0 150 40 re S\n"))));

  const std::string value = "Carol";
  QPDFObjectHandle carol = widget(
      q, 0, 72, 300, 200, 24,
      asksViewer
          ? QPDFObjectHandle::newNull()
          : normal(drawn(200, 24, "/Helv", "/Tx BMC q BT /Helv 12 Tf 0 g 2 7 Td (" + value + ") Tj ET Q EMC\n")));
  // `widget` sets /AP whatever it is given, so the null passed above is taken out again and the
  // field has a value but no appearance.
  if (asksViewer) carol.removeKey("/AP");
  carol.replaceKey("/T", str("carol"));
  carol.replaceKey("/FT", QPDFObjectHandle::newName("/Tx"));
  carol.replaceKey("/V", str(value));
  carol.replaceKey("/DA", str("/Helv 12 Tf 0 g"));
  fields.appendItem(carol);
  // Asks the viewer to build the appearances itself; the flag stands on the form, so it covers the
  // other fields too.
  if (asksViewer) acro.replaceKey("/NeedAppearances", QPDFObjectHandle::newBool(true));
}

// Full names are the /T values from the top down, joined with periods. Widgets without a /T add
// none, so the two of email and the three of size give one name each.
std::vector<std::string> shallowFormFields() {
  return {"agree", "order.customer.email", "order.customer.name", "order.size"};
}

// Counts every dictionary reached through /Kids, widgets included: the form of addShallowForm
// gives 4, for order, customer, email and its widget. The result is 0 when /Fields is no array or
// is empty.
int fieldDepth(const std::string& path) {
  QPDF q;
  q.setSuppressWarnings(true);
  q.processFile(path.c_str());
  QPDFObjectHandle fields = q.getRoot().getKey("/AcroForm").getKey("/Fields");
  if (!fields.isArray()) return 0;
  // A list of its own instead of recursion, so a chain of thousands of levels doesn't use up the
  // call stack.
  std::vector<std::pair<QPDFObjectHandle, int>> toRead;
  std::set<QPDFObjGen> seen;
  for (const auto& top : fields.aitems()) toRead.emplace_back(top, 1);
  int deepest = 0;
  while (!toRead.empty()) {
    auto [field, level] = toRead.back();
    toRead.pop_back();
    // An indirect object counts at the level where it is first met and is then skipped, which ends
    // the walk on a looped tree: with 4 levels, the top field met again at level 4 is dropped and
    // the leaf still gives 4.
    if (!field.isDictionary() || (field.isIndirect() && !seen.insert(field.getObjGen()).second)) continue;
    deepest = std::max(deepest, level);
    QPDFObjectHandle kids = field.getKey("/Kids");
    if (kids.isArray())
      for (const auto& k : kids.aitems()) toRead.emplace_back(k, level + 1);
  }
  return deepest;
}

}  // namespace testsupport
