#pragma once
// Shared steps of the engine tests: write the engine's document, check it with qpdf, read it back.
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>
#include <zlib.h>

#include <cstdio>
#include <string>

#include "support/fixtures.h"
#include "pdf/pdf_engine.h"
#include "support/pdf_inspector.h"
#include "support/temp_dir.h"

namespace enginetest {

using namespace testsupport;

// Writes a document a test built with QPDF (the writer keeps the name's pointer until it writes).
inline void writePdf(QPDF& doc, const std::string& path) {
  QPDFWriter w(doc, path.c_str());
  w.write();
}

// CloseFile into `path`, `qpdf --check` on the result, and the inspector's reading of it.
inline InspectedPdf closeAndInspect(PdfEngine& engine, const std::string& path) {
  EXPECT_TRUE(engine.CloseFile()) << engine.LastError();
  std::string report;
  EXPECT_TRUE(qpdfCheck(path, &report)) << report;
  InspectedPdf pdf = inspectPdf(path);
  EXPECT_TRUE(pdf.ok) << pdf.error;
  return pdf;
}

// Writes `pdf` with its streams exactly as given: neither decoded nor compressed.
inline void writeAsGiven(QPDF& pdf, const std::string& path) {
  QPDFWriter w(pdf, path.c_str());
  w.setCompressStreams(false);
  w.setDecodeLevel(qpdf_dl_none);
  w.write();
}

// `text` compressed as a Flate stream holds it.
inline std::string deflated(const std::string& text) {
  std::string out(compressBound(text.size()), '\0');
  uLongf size = out.size();
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 6);
  out.resize(size);
  return out;
}

// `text` as ASCIIHex data, lower-case digits and the closing '>'.
inline std::string asciiHex(const std::string& text) {
  std::string out;
  char buf[3];
  for (unsigned char ch : text) {
    std::snprintf(buf, sizeof buf, "%02x", ch);
    out += buf;
  }
  return out + ">";
}

// Writes `path`, streams as given: two numbered pages (made at `base`), the second drawing only
// the stream `make(pdf)` returns.
template <class Make>
void writeSecondPageDrawing(const std::string& base, const std::string& path, Make make) {
  writeNumberedPdf(base, 2);
  QPDF pdf;
  pdf.processFile(base.c_str());
  QPDFObjectHandle page = pdf.getAllPages().at(1);
  page.replaceKey("/Contents", make(pdf));
  writeAsGiven(pdf, path);
}

// A stream of `pdf` holding `data` as it is, marked as under `filter`.
inline QPDFObjectHandle filteredStream(QPDF& pdf, const std::string& data, const char* filter) {
  auto stream = QPDFObjectHandle::newStream(&pdf, data);
  stream.getDict().replaceKey("/Filter", QPDFObjectHandle::newName(filter));
  return stream;
}

// The same, marked as Flate.
inline QPDFObjectHandle flateStream(QPDF& pdf, const std::string& data) {
  return filteredStream(pdf, data, "/FlateDecode");
}

// A stream of `pdf` holding `data`, with the entries of the dictionary `dict` (as written).
inline QPDFObjectHandle streamWith(QPDF& pdf, const std::string& data, const std::string& dict) {
  QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, data);
  for (const auto& [key, value] : QPDFObjectHandle::parse(dict).ditems()) stream.getDict().replaceKey(key, value);
  return stream;
}

// Page `page` of the import file placed as a template on a new page of its own size; the
// failure names the step that failed.
inline ::testing::AssertionResult placedOnItsOwnPage(PdfEngine& engine, int page) {
  const int t = engine.ImportPage(page);
  if (t < 0) return ::testing::AssertionFailure() << "ImportPage(" << page << "): " << engine.LastError();
  if (!engine.Append()) return ::testing::AssertionFailure() << "Append: " << engine.LastError();
  const double width = engine.GetTemplWidth(t), height = engine.GetTemplHeight(t);
  if (!engine.SetPageWidth(width)) return ::testing::AssertionFailure() << "SetPageWidth: " << engine.LastError();
  if (!engine.SetPageHeight(height)) return ::testing::AssertionFailure() << "SetPageHeight: " << engine.LastError();
  if (!engine.PlaceTemplateEx(t, 0, 0, width, height))
    return ::testing::AssertionFailure() << "PlaceTemplateEx: " << engine.LastError();
  return ::testing::AssertionSuccess();
}

inline Matrix mat(double a, double b, double c, double d, double e, double f) { return {a, b, c, d, e, f}; }

inline std::string str(const Matrix& m) {
  return "[" + std::to_string(m.a) + " " + std::to_string(m.b) + " " + std::to_string(m.c) + " " + std::to_string(m.d) +
         " " + std::to_string(m.e) + " " + std::to_string(m.f) + "]";
}

inline std::string str(const Box& b) {
  return "[" + std::to_string(b.left) + " " + std::to_string(b.bottom) + " " + std::to_string(b.right) + " " +
         std::to_string(b.top) + "]";
}

inline ::testing::AssertionResult boxNear(const Box& got, const Box& want, double tol = 0.01) {
  if (std::abs(got.left - want.left) <= tol && std::abs(got.bottom - want.bottom) <= tol &&
      std::abs(got.right - want.right) <= tol && std::abs(got.top - want.top) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << str(got) << ", want " << str(want);
}

inline ::testing::AssertionResult matrixNear(const Matrix& got, const Matrix& want, double tol = 0.01) {
  if (got.near(want, tol)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << str(got) << ", want " << str(want);
}

}  // namespace enginetest
