// What CloseFile writes: the same document gives the same bytes, to a file or to memory, and
// its ID comes from what was written.
#include <dlfcn.h>

#include <filesystem>
#include <random>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "pdf/engine/document_id.h"
#include "pdf/engine/freed_memory.h"

#include "engine_test_helpers.h"
#include "support/job_documents.h"

using namespace enginetest;

namespace {

// A job as shops send them: two files with labels, bookmarks, links and fields (in object
// streams), the first page of one placed again, and a page of our own drawn over one page
// from each file. `extraPage` adds one more page of the second file.
void writeJob(PdfEngine& engine, const std::string& out, const std::string& a, const std::string& b, bool extraPage) {
  ASSERT_TRUE(engine.CreateNewPDF(out));
  engine.SetUseGlobalImpFiles(true);
  const int first = engine.OpenImportFile(a);
  ASSERT_GE(first, 0);
  ASSERT_EQ(engine.ImportPDFFile(1), 3);
  const int tplA = engine.ImportPage(2);
  const int second = engine.OpenImportFile(b);
  ASSERT_GE(second, 0);
  ASSERT_EQ(engine.ImportPDFFile(4), 2);
  if (extraPage) {
    ASSERT_GE(engine.ImportPDFPage(2), 1);
  }
  const int tplB = engine.ImportPage(1);
  ASSERT_TRUE(engine.ReOpenImportFile(first));
  ASSERT_GE(engine.ImportPDFPage(1), 1);
  engine.Append();
  engine.SetPageWidth(842);
  engine.SetPageHeight(595);
  ASSERT_TRUE(engine.PlaceTemplateEx(tplA, 0, 0, 421, 595));
  ASSERT_TRUE(engine.PlaceTemplateEx(tplB, 421, 0, 421, 595));
}

// The trailer's /ID: its two strings, or why it is not there as it should be.
std::vector<std::string> documentId(const std::string& file) {
  QPDF pdf;
  pdf.processFile(file.c_str());
  QPDFObjectHandle id = pdf.getTrailer().getKey("/ID");
  std::vector<std::string> parts;
  if (!id.isArray()) return parts;
  for (auto& part : id.aitems()) parts.push_back(part.isString() ? part.getStringValue() : "not a string");
  return parts;
}

// Pages of photos that do not compress: `pages` of them, each about 360 KB, drawn in `seed`'s noise.
std::string writePhotoPdf(const std::string& path, int pages, unsigned seed) {
  QPDF doc;
  doc.emptyPDF();
  std::mt19937 noise(seed);
  for (int p = 0; p < pages; ++p) {
    std::string pixels(400 * 300 * 3, '\0');
    for (char& c : pixels) c = static_cast<char>(noise() & 0xFF);
    auto image = QPDFObjectHandle::newStream(&doc, pixels);
    auto dict = image.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(400));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(300));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    auto page = doc.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842] /Resources << /XObject << >> >> >>"));
    page.getKey("/Resources").getKey("/XObject").replaceKey("/Im0", image);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&doc, "q 595 0 0 842 0 0 cm /Im0 Do Q\n"));
    QPDFPageDocumentHelper(doc).addPage(QPDFPageObjectHelper(page), false);
  }
  writePdf(doc, path);
  return path;
}

// The pages of `input` in reverse order, into `out` ("" keeps them in memory).
void writeReversed(PdfEngine& engine, const std::string& out, const std::string& input, int pages) {
  ASSERT_TRUE(engine.CreateNewPDF(out));
  ASSERT_GE(engine.OpenImportFile(input), 0);
  for (int p = pages; p >= 1; --p) ASSERT_GE(engine.ImportPDFPage(p), 1) << p;
  ASSERT_TRUE(engine.CloseFile()) << engine.LastError();
}

}  // namespace

// The file goes out through the engine's own buffer, past more than one MiB: what lands is
// exactly what the writer made, also over an older and larger output of the same name.
TEST(EngineWriting, AnOutputOfManyMegabytesIsWrittenWhole) {
  TempDir dir;
  const std::string small = writePhotoPdf(dir.file("small.pdf"), 3, 1);
  const std::string large = writePhotoPdf(dir.file("large.pdf"), 5, 2);
  const std::string out = dir.file("out.pdf");
  PdfEngine engine;
  for (const auto& [input, pages] : {std::pair{large, 5}, std::pair{small, 3}}) {
    SCOPED_TRACE(input);
    writeReversed(engine, out, input, pages);
    engine.FreePDF();
    writeReversed(engine, "", input, pages);
    const std::string memory = engine.MemoryBuffer();
    engine.FreePDF();
    const std::string written = readFile(out);
    EXPECT_GT(written.size(), static_cast<std::size_t>(pages) * 360'000);
    EXPECT_TRUE(written == memory) << written.size() << " bytes written, " << memory.size() << " made";
    std::string report;
    EXPECT_TRUE(qpdfCheck(out, &report)) << report;
    EXPECT_EQ(inspectPdf(out).pageCount(), pages);
  }
}

TEST(EngineWriting, TheSameJobGivesTheSameBytesAndItsOwnId) {
  TempDir dir;
  const std::string a = writeJobPdf(dir.file("a.pdf"), {"A", 3, JobAll});
  const std::string b = writeJobPdf(dir.file("b.pdf"), {"B", 2, JobAll});
  std::filesystem::create_directory(dir.file("again"));

  PdfEngine engine;
  writeJob(engine, dir.file("out.pdf"), a, b, false);
  InspectedPdf pdf = closeAndInspect(engine, dir.file("out.pdf"));
  EXPECT_EQ(pdf.pageCount(), 7);
  EXPECT_EQ(pdf.outlines.size(), 5u);
  EXPECT_EQ(pdf.fieldNames.size(), 5u);
  engine.FreePDF();

  // Another engine, another folder, another name; and in memory.
  PdfEngine again;
  writeJob(again, dir.file("again/other.pdf"), a, b, false);
  closeAndInspect(again, dir.file("again/other.pdf"));
  again.FreePDF();
  writeJob(again, "", a, b, false);
  ASSERT_TRUE(again.CloseFile()) << again.LastError();
  const std::string memory = again.MemoryBuffer();
  again.FreePDF();
  const std::string written = readFile(dir.file("out.pdf"));
  EXPECT_TRUE(written == readFile(dir.file("again/other.pdf")));
  EXPECT_TRUE(written == memory);

  // Both strings of the ID are one 16-byte value; a job that writes one more page has another.
  const auto id = documentId(dir.file("out.pdf"));
  ASSERT_EQ(id.size(), 2u);
  EXPECT_EQ(id[0].size(), 16u);
  EXPECT_EQ(id[0], id[1]);
  writeJob(again, dir.file("more.pdf"), a, b, true);
  closeAndInspect(again, dir.file("more.pdf"));
  const auto other = documentId(dir.file("more.pdf"));
  ASSERT_EQ(other.size(), 2u);
  EXPECT_EQ(other[0], other[1]);
  EXPECT_NE(other[0], id[0]);
  // Nothing but the ID is left of what the writer put in its place.
  for (const auto& file : {dir.file("out.pdf"), dir.file("more.pdf")})
    EXPECT_EQ(readFile(file).find("31415926535897932384626433832795"), std::string::npos) << file;
}

// The ID finds its place however long the trailer, or the cross-reference stream's dictionary,
// that holds it: a document information dictionary written into the trailer and many keys.
TEST(EngineWriting, TheIdIsPlacedInATrailerOfAnyLength) {
  TempDir dir;
  const std::string input = writeNumberedPdf(dir.file("in.pdf"), 2);
  for (const bool xrefStream : {false, true}) {
    SCOPED_TRACE(xrefStream ? "cross-reference stream" : "cross-reference table");
    QPDF doc;
    doc.processFile(input.c_str());
    QPDFObjectHandle trailer = doc.getTrailer();
    auto info = QPDFObjectHandle::newDictionary();
    info.replaceKey("/Title", QPDFObjectHandle::newString("Spring catalogue"));
    info.replaceKey("/Keywords", QPDFObjectHandle::newString(std::string(6000, 'k')));
    trailer.replaceKey("/Info", info);
    for (int k = 0; k < 200; ++k)
      trailer.replaceKey("/Job" + std::to_string(k), QPDFObjectHandle::newString("sheet " + std::to_string(k)));
    QPDFWriter w(doc);
    w.setOutputMemory();
    w.setStaticID(true);
    if (xrefStream) w.setObjectStreamMode(qpdf_o_generate);
    w.write();
    auto buffer = w.getBufferSharedPointer();
    const std::string written(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    const std::size_t tail = written.rfind("startxref");
    ASSERT_NE(written.rfind(xrefStream ? "/XRef" : "trailer"), std::string::npos);
    ASSERT_GT(tail - written.rfind(xrefStream ? "/XRef" : "trailer", tail), 8192u);

    std::string placed;
    ASSERT_NO_THROW(placed = pdf_document_id::withDocumentId(written));
    ASSERT_EQ(placed.size(), written.size());
    const std::string file = dir.file(xrefStream ? "stream.pdf" : "table.pdf");
    writeFile(file, placed);
    std::string report;
    EXPECT_TRUE(qpdfCheck(file, &report)) << report;
    const auto id = documentId(file);
    ASSERT_EQ(id.size(), 2u);
    EXPECT_EQ(id[0].size(), 16u);
    EXPECT_EQ(id[0], id[1]);
    EXPECT_EQ(placed.find("31415926535897932384626433832795"), std::string::npos);
  }
}

namespace {

// jemalloc's control call when it serves the program's allocations, else nullptr.
using Mallctl = int (*)(const char*, void*, std::size_t*, void*, std::size_t);
Mallctl mallctlOrNull() { return reinterpret_cast<Mallctl>(::dlsym(RTLD_DEFAULT, "mallctl")); }

// A statistic of the allocator's, read afresh (its figures are kept as of the last epoch).
std::size_t allocatorStat(Mallctl mallctl, const char* name) {
  std::uint64_t epoch = 1;
  std::size_t size = sizeof epoch;
  mallctl("epoch", &epoch, &size, &epoch, size);
  std::size_t value = 0;
  size = sizeof value;
  return mallctl(name, &value, &size, nullptr, 0) == 0 ? value : static_cast<std::size_t>(-1);
}

}  // namespace

// Once a job's documents are closed its output and the check's buffers are gone: a program that
// ran a large job holds no more afterwards than one that ran none.
TEST(EngineFreedMemory, FreePdfKeepsNeitherTheOutputNorTheCheckBuffers) {
  TempDir dir;
  const std::string photos = writePhotoPdf(dir.file("photos.pdf"), 7, 3);
  PdfEngine engine;
  writeReversed(engine, "", photos, 7);
  ASSERT_GT(engine.MemoryBuffer().size(), std::size_t{2} << 20);
  engine.FreePDF();
  EXPECT_EQ(engine.MemoryBuffer().capacity(), std::string().capacity());

  const Mallctl mallctl = mallctlOrNull();
  if (!mallctl) GTEST_SKIP() << "the allocator says nothing of what it holds";
  // Page 2 decodes to 600 KB from 200 KB that hardly compress: what the check keeps from one
  // stream to the next, within a job, is that large.
  std::mt19937 noise(7);
  std::string drawing;
  while (drawing.size() < 600'000)
    drawing += std::to_string(noise() % 1000) + " " + std::to_string(noise() % 1000) + " m\n";
  const std::string in = dir.file("in.pdf");
  writeSecondPageDrawing(dir.file("base.pdf"), in, [&](QPDF& pdf) {
    auto stream = QPDFObjectHandle::newStream(&pdf);
    stream.replaceStreamData(deflated(drawing), QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    return stream;
  });
  auto job = [&](PdfEngine& pdf) {
    pdf.SetContentCheckThreads(1);
    ASSERT_TRUE(pdf.CreateNewPDF(""));
    ASSERT_GE(pdf.OpenImportFile(in), 0);
    ASSERT_GE(pdf.ImportPDFPage(2), 1) << pdf.LastError();
    ASSERT_TRUE(pdf.CloseFile()) << pdf.LastError();
    pdf.FreePDF();
  };
  {
    // What the first job of a program sets up once for all.
    PdfEngine first;
    job(first);
  }
  PdfEngine probe;
  mallctl("thread.tcache.flush", nullptr, nullptr, nullptr, 0);
  const std::size_t before = allocatorStat(mallctl, "stats.allocated");
  job(probe);
  mallctl("thread.tcache.flush", nullptr, nullptr, nullptr, 0);
  const std::size_t after = allocatorStat(mallctl, "stats.allocated");
  ASSERT_NE(after, static_cast<std::size_t>(-1));
  EXPECT_LT(static_cast<long long>(after) - static_cast<long long>(before), 256 * 1024)
      << "the engine holds " << static_cast<long long>(after) - static_cast<long long>(before) << " bytes more";
}

// The memory a job freed goes back to the system: what the thread's cache of the allocator
// holds too, or the purge would leave its pages where they are.
TEST(EngineFreedMemory, ReleaseEmptiesTheThreadsCache) {
  const Mallctl mallctl = mallctlOrNull();
  if (!mallctl) GTEST_SKIP() << "the allocator says nothing of what it holds";
  std::vector<void*> blocks;
  for (int i = 0; i < 4000; ++i) blocks.push_back(std::malloc(static_cast<std::size_t>(16 + i % 512)));
  for (void* block : blocks) std::free(block);
  const std::size_t cached = allocatorStat(mallctl, "stats.arenas.4096.tcache_bytes");
  ASSERT_GT(cached, std::size_t{64} << 10) << "the cache holds what was freed";
  freed_memory::release();
  // The first call of all sets up a little of its own.
  EXPECT_LT(allocatorStat(mallctl, "stats.arenas.4096.tcache_bytes"), cached / 8);
}
