// Build-time tool: turns the Markdown manual into a PDF with the Japanese font embedded.
//   manual_pdf manual.md manual.pdf
// It needs no display: the build runs it on Qt's offscreen platform.

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <cstdio>

// Markdown tables come without padding; give them room and full width so they read as tables.
void FormatTables(QTextFrame* frame) {
  for (QTextFrame* child : frame->childFrames()) {
    if (auto* table = qobject_cast<QTextTable*>(child)) {
      QTextTableFormat format = table->format();
      format.setCellPadding(4);
      format.setCellSpacing(0);
      format.setBorder(1);
      format.setBorderBrush(QColor(160, 160, 160));
      format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
      format.setBorderCollapse(true);
      format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
      format.setTopMargin(4);
      format.setBottomMargin(8);
      table->setFormat(format);
    }
    FormatTables(child);
  }
}

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: manual_pdf MANUAL.md MANUAL.pdf\n");
    return 2;
  }
  QFile source(QString::fromLocal8Bit(argv[1]));
  if (!source.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "manual_pdf: cannot read %s\n", argv[1]);
    return 1;
  }
  QFont font(QStringLiteral("IPAPGothic"));
  font.setPointSizeF(10);
  // A substituted face could lack the Japanese glyphs; better no manual than an empty one.
  if (QFontInfo(font).family() != QStringLiteral("IPAPGothic")) {
    std::fprintf(stderr, "manual_pdf: the font IPAPGothic is not installed\n");
    return 1;
  }

  QPdfWriter writer(QString::fromLocal8Bit(argv[2]));
  writer.setTitle(QStringLiteral("Sorano 利用者マニュアル"));
  writer.setCreator(QStringLiteral("Sorano"));
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                   QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter));
  writer.setResolution(300);

  QTextDocument document;
  document.setDefaultFont(font);
  document.setMarkdown(QString::fromUtf8(source.readAll()));
  FormatTables(document.rootFrame());
  document.print(&writer);
  return 0;
}
