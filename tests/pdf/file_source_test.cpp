// The windowed input file must read exactly as the library's own in-memory source does: the
// parser relies on every seek, read, offset and end-of-line search.
#include "pdf/io/file_source.h"

#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <random>

#include "support/temp_dir.h"

namespace {

using testsupport::TempDir;

std::string randomText(std::size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  // Mostly text, with line ends of every kind and runs of them, as PDF files have.
  const std::string alphabet = "abcdefgh 0123456789<>/[]\r\n\r\n\n";
  std::string s(size, ' ');
  for (auto& c : s) c = alphabet[gen() % alphabet.size()];
  return s;
}

// The whole file, and a part of it read as if it were the whole (junk before and after cut off).
TEST(WindowedFileSource, ReadsAsTheInMemorySourceDoes) {
  TempDir dir;
  // Larger than several windows, so reads cross window edges and run past the end.
  const std::string all = randomText(300 * 1024 + 17, 7);
  const std::string file = dir.file("data.bin");
  std::ofstream(file, std::ios::binary) << all;
  for (const auto& [begin, end] : {std::pair<qpdf_offset_t, qpdf_offset_t>{0, -1}, {1100, 250 * 1024 + 3}}) {
    SCOPED_TRACE(begin);
    const std::string text = end < 0 ? all : all.substr(std::size_t(begin), std::size_t(end - begin));
    auto ours = WindowedFileSource::open(file, begin, end);
    ASSERT_TRUE(ours);
    BufferInputSource ref(
        "ref", new Buffer(reinterpret_cast<unsigned char*>(const_cast<char*>(text.data())), text.size()), true);

    std::mt19937 gen(11);
    std::vector<char> a(200 * 1024), b(200 * 1024);
    for (int step = 0; step < 20000; ++step) {
      switch (gen() % 6) {
        case 0: {
          qpdf_offset_t to = gen() % (text.size() + 100);
          ours->seek(to, SEEK_SET);
          ref.seek(to, SEEK_SET);
          break;
        }
        case 1: {
          qpdf_offset_t back = -static_cast<qpdf_offset_t>(gen() % 1000);
          ours->seek(back, SEEK_END);
          ref.seek(back, SEEK_END);
          break;
        }
        case 2: {
          // Mostly short reads, sometimes one larger than the window.
          std::size_t n = gen() % 8 == 0 ? gen() % a.size() : gen() % 300;
          ASSERT_EQ(ours->read(a.data(), n), ref.read(b.data(), n)) << "step " << step;
          ASSERT_EQ(0, std::memcmp(a.data(), b.data(), n)) << "step " << step;
          break;
        }
        case 3: ASSERT_EQ(ours->findAndSkipNextEOL(), ref.findAndSkipNextEOL()) << "step " << step; break;
        case 4:
          ours->unreadCh('x');
          ref.unreadCh('x');
          break;
        case 5: {
          qpdf_offset_t by = static_cast<qpdf_offset_t>(gen() % 2000) - 1000;
          if (ref.tell() + by < 0) by = 0;
          ours->seek(by, SEEK_CUR);
          ref.seek(by, SEEK_CUR);
          break;
        }
      }
      ASSERT_EQ(ours->tell(), ref.tell()) << "step " << step;
    }
  }
}

// Writing a file with large streams reads it about once: the writer fetches stream data in
// pieces (some streams twice), and a window refilled for every piece that ran past its end read
// the file four times over.
TEST(WindowedFileSource, ACopyReadsTheFileAboutOnce) {
  TempDir dir;
  const std::string file = dir.file("photos.pdf");
  {
    QPDF pdf;
    pdf.emptyPDF();
    std::mt19937 gen(3);
    for (int n = 0; n < 12; ++n) {
      std::string photo(100 * 1000 + n * 1234, '\0');
      for (auto& c : photo) c = static_cast<char>(gen());
      auto image = QPDFObjectHandle::newStream(&pdf, photo);
      image.getDict().replaceKey("/Filter", QPDFObjectHandle::newName("/DCTDecode"));
      auto page = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 100 100] >>"));
      auto res = QPDFObjectHandle::parse("<< /XObject << >> >>");
      res.getKey("/XObject").replaceKey("/Im0", image);
      page.replaceKey("/Resources", res);
      page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, std::string("q 100 0 0 100 0 0 cm /Im0 Do Q")));
      pdf.addPage(page, false);
    }
    QPDFWriter w(pdf, file.c_str());
    w.write();
  }
  auto source = WindowedFileSource::open(file);
  ASSERT_TRUE(source);
  QPDF pdf;
  pdf.processInputSource(source);
  QPDFWriter w(pdf);
  w.setOutputMemory();
  w.write();
  const double size = static_cast<double>(std::filesystem::file_size(file));
  EXPECT_LT(static_cast<double>(source->bytesRead()), 2.5 * size) << source->bytesRead() << " bytes read for " << size;
}

TEST(WindowedFileSource, RefusesWhatIsNoFile) {
  TempDir dir;
  EXPECT_FALSE(WindowedFileSource::open(dir.file("missing.pdf")));
  EXPECT_FALSE(WindowedFileSource::open(dir.path()));
  auto empty = dir.file("empty.pdf");
  std::ofstream(empty).close();
  auto source = WindowedFileSource::open(empty);
  ASSERT_TRUE(source);
  char c;
  EXPECT_EQ(0u, source->read(&c, 1));
  EXPECT_THROW(source->seek(-1, SEEK_SET), std::runtime_error);
}

}  // namespace
