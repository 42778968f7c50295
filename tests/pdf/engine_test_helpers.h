#pragma once
// Shared steps of the engine tests: write the engine's document, check it with qpdf, read it back.
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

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
