/*
 * Gradients and opacity states are built once as indirect PDF objects, kept in lists of the
 * document, and known to callers by their index in that list. The creating calls need a document
 * and return -1 when they fail; the calls that use a handle need a page, add to its content and
 * return false when they fail. A shading also keeps the matrix in force at its creation, and
 * painting it under a different matrix compensates for the change.
 */
#include "pdf/engine/pdf_engine_impl.h"

namespace {

// Takes the byte order that CMYK packs, cyan on top: 0xFF000080 gives 1, 0, 0 and about 0.502 (128
// / 255).
std::string cmykArray(std::uint32_t colour) {
  return "[" + num(((colour >> 24) & 255) / 255.0) + " " + num(((colour >> 16) & 255) / 255.0) + " " +
         num(((colour >> 8) & 255) / 255.0) + " " + num((colour & 255) / 255.0) + "]";
}

}  // namespace

// The coordinates arrive as finished PDF array text, four numbers for type 2 and six for type 3,
// and go into the parsed text as they are, so callers check them for finiteness first.
int PdfEngine::Impl::addShading(int type, const std::string& coords, std::uint32_t colour1, std::uint32_t colour2,
                                bool extend1, bool extend2) {
  // The blend centre is not used: the colours run evenly from start to end.
  auto obj = doc->makeIndirectObject(QPDFObjectHandle::parse(
      "<< /ShadingType " + std::to_string(type) + " /ColorSpace /DeviceCMYK /Coords " + coords +
      " /Function << /FunctionType 2 /Domain [0 1] /C0 " + cmykArray(colour1) + " /C1 " + cmykArray(colour2) +
      " /N 1 >> /Extend [" + (extend1 ? "true" : "false") + " " + (extend2 ? "true" : "false") + "] >>"));
  shadings.push_back({obj, gs.ctm});
  return static_cast<int>(shadings.size()) - 1;
}

// ---- Transparency and shadings -------------------------------------------------------------

int PdfEngine::CreateExtGState(const PdfExtGState& gs) {
  ENGINE_TRY
  if (!d->needDoc()) return -1;
  // Clamping alone would let a NaN through, so whatever is not finite counts as opaque; 1.7
  // becomes 1 and -0.2 becomes 0.
  auto alpha = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 1.0; };
  // An opacity of 1 is what a page has without the state, and is left out.
  std::string entries;
  if (alpha(gs.FillAlpha) < 1) entries += " /ca " + num(alpha(gs.FillAlpha));
  if (alpha(gs.StrokeAlpha) < 1) entries += " /CA " + num(alpha(gs.StrokeAlpha));
  auto obj = d->doc->makeIndirectObject(QPDFObjectHandle::parse("<< /Type /ExtGState" + entries + " >>"));
  d->extGStates.push_back(obj);
  return static_cast<int>(d->extGStates.size()) - 1;
  ENGINE_CATCH(-1)
}

bool PdfEngine::SetExtGState(int handle) {
  ENGINE_TRY
  if (!d->needPage()) return false;
  // This also turns away the -1 of a failed CreateExtGState.
  if (handle < 0 || handle >= static_cast<int>(d->extGStates.size()))
    return d->fail(PdfError::BadHandle, "unknown graphics state");
  QPDFObjectHandle state = d->extGStates[handle];
  if (state.hasKey("/ca") || state.hasKey("/CA")) {
    // Transparency, which PDF 1.4 brought.
    d->drewTransparency = true;
    d->needVersion("1.4");
  }
  // The content must use the name that comes back, which is the one the page's resources know.
  std::string name = d->resourceName("/ExtGState", "/GS" + std::to_string(handle), state);
  d->content += name + " gs\n";
  return true;
  ENGINE_CATCH(false)
}

// Each value is clamped before the shift, so none spills into its neighbour: (300, 0, -5, 128)
// gives 0xFF000080.
std::uint32_t PdfEngine::CMYK(int c, int m, int y, int k) {
  auto b = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
  return (b(c) << 24) | (b(m) << 16) | (b(y) << 8) | b(k);
}

int PdfEngine::CreateAxialShading(double sX, double sY, double eX, double eY, double centre, std::uint32_t colour1,
                                  std::uint32_t colour2, bool extend1, bool extend2) {
  (void)centre;
  ENGINE_TRY
  if (!d->needDoc()) return -1;
  if (!finite({sX, sY, eX, eY})) {
    d->fail(PdfError::Other, "shading coordinates must be numbers");
    return -1;
  }
  return d->addShading(2, "[" + num(sX) + " " + num(sY) + " " + num(eX) + " " + num(eY) + "]", colour1, colour2,
                       extend1, extend2);
  ENGINE_CATCH(-1)
}

int PdfEngine::CreateRadialShading(double sX, double sY, double r1, double eX, double eY, double r2, double centre,
                                   std::uint32_t colour1, std::uint32_t colour2, bool extend1, bool extend2) {
  (void)centre;
  ENGINE_TRY
  if (!d->needDoc()) return -1;
  if (!finite({sX, sY, r1, eX, eY, r2})) {
    d->fail(PdfError::Other, "shading coordinates must be numbers");
    return -1;
  }
  // Radii below zero are not valid PDF.
  r1 = std::max(0.0, r1);
  // The finite check has to come before this, since std::max(0.0, NaN) is 0 and would hide a bad
  // radius.
  r2 = std::max(0.0, r2);
  return d->addShading(
      3, "[" + num(sX) + " " + num(sY) + " " + num(r1) + " " + num(eX) + " " + num(eY) + " " + num(r2) + "]", colour1,
      colour2, extend1, extend2);
  ENGINE_CATCH(-1)
}

bool PdfEngine::ApplyShading(int handle) {
  ENGINE_TRY
  if (!d->needPage()) return false;
  if (handle < 0 || handle >= static_cast<int>(d->shadings.size()))
    return d->fail(PdfError::BadHandle, "unknown shading");
  const Shading& s = d->shadings[handle];
  Mat inv;
  // A matrix that flattens the plane, such as a scale of 0, has no inverse. Otherwise the inverse
  // cancels the current matrix: made under a shift of 10 and painted under a scale of 2, x maps to
  // (x + 10) / 2, which the scale brings to x + 10.
  if (!d->gs.ctm.inverse(inv)) return d->fail(PdfError::Other, "coordinates cannot be inverted");
  // Back to the coordinates of creation for the painting only; the clip stays as it is.
  Mat back = s.ctm.then(inv);
  d->drewCmyk = true;  // shadings are made in DeviceCMYK
  std::string name = d->resourceName("/Shading", "/Sh" + std::to_string(handle), s.object);
  // PDF does not allow q, cm or sh inside a text object, so an open one has to end first.
  d->closeText();
  // Q undoes the cm, so gs.ctm still matches the page afterwards.
  d->content += "q " + matStr(back) + " cm " + name + " sh Q\n";
  return true;
  ENGINE_CATCH(false)
}
