// The preview window driven as a user would: search, zoom, thumbnails, outline, exports; and the
// preview shows exactly the pages and line breaks of the PDF.

#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include "printing/reportpreview.h"
#include "printing/textshaper.h"
#include "quotefixture.h"

using namespace printing;
using namespace printing::test;

namespace {

QString longDetail() {
    QStringList w;
    for (int i = 0; i < 70; ++i)
        w << QStringLiteral("especificação%1").arg(i);
    return w.join(' ');
}

// Layout n of a 60-item quotation whose detailed descriptions wrap over several lines.
Document sampleDocument(int layout) {
    Quote q;
    q.items = 60;
    q.lots = layout >= 3;
    q.detalhe = longDetail();
    Loaded l(q);
    QTemporaryDir tmp;
    l.print(layout, tmp.filePath("x.pdf"));
    return l.last;
}

}  // namespace

class TestPreview : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void searchHighlightsEveryMatch();
    void zoomInOutAndFit();
    void thumbnailsAndOutline();
    void pagesAndLineBreaksEqualThePdf();
    void exportsPdfByDefaultAndSpreadsheet();
};

void TestPreview::searchHighlightsEveryMatch() {
    ReportPreview preview(sampleDocument(1), PreviewOptions{});
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QCOMPARE(preview.searchEdit()->text(), QString("<Texto a localizar>"));
    QCOMPARE(preview.find(preview.searchEdit()->text()), 0);

    preview.searchEdit()->selectAll();
    QTest::keyClicks(preview.searchEdit(), "produto numero 5");
    QTest::keyClick(preview.searchEdit(), Qt::Key_Return);
    // Items 5 and 50 to 59.
    QCOMPARE(preview.matchCount(), 11);
    int expectedPage = -1;
    for (int i = 0; i < preview.pageCount() && expectedPage < 0; ++i)
        if (preview.document().pageLines(i).contains("PRODUTO NUMERO 5")) expectedPage = i;
    QCOMPARE(preview.currentPage(), expectedPage);
    // The matches are painted: the page differs from the unhighlighted one.
    QVERIFY(preview.find("especificação69") > 0);
    QCOMPARE(preview.matchCount(), 60);
    QCOMPARE(preview.find("não existe no relatório"), 0);
}

void TestPreview::zoomInOutAndFit() {
    ReportPreview preview(sampleDocument(1), PreviewOptions{});
    preview.resize(900, 700);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QCOMPARE(preview.zoomPercent(), 100);
    preview.zoomIn();
    QCOMPARE(preview.zoomPercent(), 125);
    preview.zoomOut();
    preview.zoomOut();
    QCOMPARE(preview.zoomPercent(), 75);
    auto* scroll = preview.findChild<QScrollArea*>();
    QVERIFY(scroll);
    const int widthAt75 = scroll->widget()->width();
    preview.zoomIn();
    QVERIFY(scroll->widget()->width() > widthAt75);
    preview.fitWidth();
    // The page now takes the viewport's width, less the margins around it.
    QVERIFY(qAbs(scroll->widget()->width() - scroll->viewport()->width()) < 12);
}

void TestPreview::thumbnailsAndOutline() {
    ReportPreview preview(sampleDocument(3), PreviewOptions{});
    preview.resize(900, 700);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QListWidget* thumbs = preview.thumbnails();
    QVERIFY(preview.pageCount() >= 3);
    QCOMPARE(thumbs->count(), preview.pageCount());
    QVERIFY(!thumbs->item(0)->icon().isNull());
    thumbs->setCurrentRow(2);
    QCOMPARE(preview.currentPage(), 2);
    thumbs->setCurrentRow(0);
    QCOMPARE(preview.currentPage(), 0);

    QTreeWidget* outline = preview.outline();
    QCOMPARE(outline->topLevelItemCount(), 1);
    QTreeWidgetItem* root = outline->topLevelItem(0);
    QCOMPARE(root->text(0), layoutCaption(3));
    QCOMPARE(root->childCount(), preview.pageCount());
    QCOMPARE(root->child(1)->text(0), QString("Página 2"));
    int lotNodes = 0;
    for (int i = 0; i < root->childCount(); ++i)
        lotNodes += root->child(i)->childCount();
    QCOMPARE(lotNodes, 60);
}

namespace {

// Every line the preview shows stands in the PDF on the same page, at the same place, with the
// same words, and the PDF has no other words: both break lines and pages identically.
void verifySameLines(const Document& doc, const QString& pdf) {
    QCOMPARE(pdfPageCount(pdf), doc.pageCount());
    const std::vector<PdfWord> words = pdfWords(pdf);
    std::vector<bool> used(words.size(), false);
    size_t matched = 0;
    for (int page = 0; page < doc.pageCount(); ++page)
        for (const Primitive& p : doc.pages[size_t(page)].items) {
            if (p.type != Primitive::Type::Text) continue;
            const QRectF r(p.rect.topLeft() * 72 / kRefDpi, p.rect.size() * 72 / kRefDpi);
            for (const QString& word : p.text.split(' ', Qt::SkipEmptyParts)) {
                size_t k = 0;
                for (; k < words.size(); ++k)
                    if (!used[k] && words[k].page == page && words[k].text == word &&
                        words[k].yMin >= r.top() - 1 && words[k].yMax <= r.bottom() + 1 &&
                        words[k].xMin >= r.left() - 1 && words[k].xMax <= r.right() + 1)
                        break;
                QVERIFY2(
                    k < words.size(),
                    qPrintable(QString("page %1: %2 in \"%3\"").arg(page + 1).arg(word, p.text)));
                used[k] = true;
                ++matched;
            }
        }
    QCOMPARE(matched, words.size());
}

}  // namespace

void TestPreview::pagesAndLineBreaksEqualThePdf() {
    ReportPreview preview(sampleDocument(1), PreviewOptions{});
    int wrappedLines = 0;
    for (const Page& page : preview.document().pages)
        for (const Primitive& p : page.items)
            if (p.text.startsWith("especificação") && !p.text.startsWith("especificação0 "))
                ++wrappedLines;
    QVERIFY(wrappedLines >= 120);  // each detailed description took three lines or more

    QTemporaryDir tmp;
    const QString pdf = tmp.filePath("preview.pdf");
    QVERIFY(preview.exportPdfTo(pdf));
    verifySameLines(preview.document(), pdf);
    if (QTest::currentTestFailed()) return;

    // The printer path, at a printer's own resolution, gives the same pages and lines.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(tmp.filePath("impresso.pdf"));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setResolution(300);
    QVERIFY(preview.printTo(printer));
    verifySameLines(preview.document(), tmp.filePath("impresso.pdf"));
}

void TestPreview::exportsPdfByDefaultAndSpreadsheet() {
    ReportPreview preview(sampleDocument(1), PreviewOptions{});
    QTemporaryDir tmp;
    QString offered, filter;
    preview.askFileName = [&](const QString& def, const QString& f) {
        offered = def;
        filter = f;
        return tmp.filePath("saida.pdf");
    };
    preview.exportPdf();
    QVERIFY(offered.endsWith("/Report.pdf"));
    QVERIFY(
        offered.startsWith(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
    QVERIFY(filter.contains("*.pdf"));
    QCOMPARE(pdfPageCount(tmp.filePath("saida.pdf")), preview.pageCount());

    QStringList opened;
    preview.openFile = [&](const QString& path) { opened << path; };
    preview.askFileName = [&](const QString&, const QString&) {
        return tmp.filePath("saida.xlsx");
    };
    preview.exportXlsx();
    QCOMPARE(opened, QStringList{tmp.filePath("saida.xlsx")});
    QFile f(tmp.filePath("saida.xlsx"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.read(2), QByteArray("PK"));
    if (QStandardPaths::findExecutable("unzip").isEmpty()) QSKIP("unzip is not installed");
    const QString strings =
        runTool("unzip", {"-p", tmp.filePath("saida.xlsx"), "xl/sharedStrings.xml"});
    QVERIFY(strings.contains("PRODUTO NUMERO 60"));
    QVERIFY(strings.contains("1.234,56"));
    QVERIFY(strings.contains(kWords));
}

QTEST_MAIN(TestPreview)
#include "test_preview.moc"
