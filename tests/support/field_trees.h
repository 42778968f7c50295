#pragma once
// Form-field trees put into a document: a chain as deep as asked (as damaged or hostile files
// hold), a tree that leads back into itself, and a shallow form as form designers make them.
#include <string>
#include <vector>

class QPDF;

namespace testsupport {

// A text field on page 1 at the end of a chain `levels` deep: the form lists one top field,
// each field's only kid is the next, and the last (level `levels`) is the page's widget, with
// an appearance showing a grey bar. With `loop`, the widget's parent also lists the top field
// among its kids and the top field's /Parent is that parent: read down or up, the tree never
// ends.
void addFieldChain(QPDF& q, int levels, bool loop = false);

// A form of three levels of names with a radio group: "order.customer.name" (text, page 1),
// "order.customer.email" (text, on pages 1 and 2: one field, two widgets), "order.size" (a
// radio group of three buttons on page 1, "M" chosen) and "agree" (a check box, on). Every
// widget has its appearances.
void addShallowForm(QPDF& q);

// A form whose fields spread over pages 1 and 2, drawn with the fonts of the form's resources
// (/Helv, /ZaDb): "color", a radio group of a button on each page ("/Red" on page 1, "/Blue"
// on page 2, the value `chosen`), "sig", a signature field with a widget on each page, and
// "carol", a text field on page 1 holding "Carol". With `asksViewer` the form asks the viewer
// to draw its fields (NeedAppearances) and "carol" has no appearance; without, every widget has
// its appearances.
void addSpreadForm(QPDF& q, bool asksViewer, const std::string& chosen = "/Blue");

// The fully qualified names of the terminal fields of `shallow form` above, sorted.
std::vector<std::string> shallowFormFields();

// How many levels the deepest field of the file's form has (its top fields are level 1),
// walked with a record of what was seen; 0 without a form. For checking fixtures.
int fieldDepth(const std::string& path);

}  // namespace testsupport
