// Writes a two-page PDF with Qt's own writer (text and a rectangle on each page), for the
// corpus of files from other writers. Usage: qt_pdf_writer OUT
#include <QFont>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) return 2;
  QPdfWriter writer(QString::fromLocal8Bit(argv[1]));
  writer.setPageSize(QPageSize(QPageSize::A5));
  writer.setResolution(72);
  writer.setCreator("qt_pdf_writer");
  QPainter painter;
  if (!painter.begin(&writer)) return 1;
  QFont font("DejaVu Sans");
  font.setPointSize(20);
  painter.setFont(font);
  for (int page = 1; page <= 2; ++page) {
    if (page > 1) writer.newPage();
    painter.drawText(40, 60, QString("Qt page %1").arg(page));
    painter.setPen(QPen(Qt::darkBlue, 3));
    painter.setBrush(page == 1 ? QColor(220, 60, 40) : QColor(40, 160, 60));
    painter.drawRect(40, 100, 200, 120);
  }
  return painter.end() ? 0 : 1;
}
