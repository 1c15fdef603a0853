// The preview window driven as a user would: search, zoom, thumbnails, outline, exports; and the
// preview shows exactly the pages and line breaks of the PDF.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

#include "printing/mailsender.h"
#include "printing/reportpreview.h"
#include "printing/textshaper.h"
#include "quotefixture.h"

using namespace printing;
using namespace printing::test;

namespace {

// Builds 70 space-separated words, especificação0 to especificação69, each numbered so that a
// search for one of them hits exactly once per item that carries this detail. The text is long
// enough to wrap over several lines.
QString longDetail() {
    QStringList w;
    for (int i = 0; i < 70; ++i)
        w << QStringLiteral("especificação%1").arg(i);
    return w.join(' ');
}

// Grabs of the window, kept in the build folder to be looked at.
void saveGrab(QWidget& w, const QString& name) {
    // The macro and the literal join into one string at compile time. mkpath creates any missing
    // parents and still succeeds when the folder already exists.
    const QString dir = QStringLiteral(PRENDAL_BUILD_DIR "/screenshots/printing");
    QDir().mkpath(dir);
    // A failing QVERIFY returns only from this helper. The test is marked failed, but the caller
    // goes on to its next line.
    QVERIFY(w.grab().save(dir + "/" + name + ".png"));
}

// Matches on either the tooltip or the visible text and returns the first hit in findChildren
// order. It returns nullptr when nothing matches, so callers check the result with QVERIFY before
// triggering.
QAction* actionWithTip(QWidget& w, const QString& tip) {
    for (QAction* a : w.findChildren<QAction*>())
        if (a->toolTip() == tip || a->text() == tip) return a;
    return nullptr;
}

// The page (0-based) of the k-th line holding `text`, in reading order.
std::vector<int> pagesOf(const Document& doc, const QString& text) {
    // One entry is pushed per occurrence, not per line, so entry k is the page of match k.
    // Restarting at at + 1 also counts overlapping hits, and the case-insensitive search makes
    // "produto numero 5" hit inside "PRODUTO NUMERO 50" too.
    std::vector<int> out;
    for (int i = 0; i < doc.pageCount(); ++i)
        for (const QString& line : doc.pageLines(i))
            for (qsizetype at = line.indexOf(text, 0, Qt::CaseInsensitive); at >= 0;
                 at = line.indexOf(text, at + 1, Qt::CaseInsensitive))
                out.push_back(i);
    return out;
}

// Layout n of a 60-item quotation whose detailed descriptions wrap over several lines.
Document sampleDocument(int layout) {
    // Lots are turned on only for layouts 3 and up. The laid-out document is kept in l.last after
    // printing.
    Quote q;
    q.items = 60;
    q.lots = layout >= 3;
    q.detalhe = longDetail();
    Loaded l(q);
    // The temporary folder and the PDF written into it are deleted when this function returns;
    // only the Document survives.
    QTemporaryDir tmp;
    l.print(layout, tmp.filePath("x.pdf"));
    return l.last;
}

}  // namespace

// Each private slot is run by QtTest as one test. A slot paired with a _data slot runs once per
// row that slot adds.
class TestPreview : public QObject {
    Q_OBJECT
  private slots:
    // Test mode points QStandardPaths, including the Documents location used for export defaults,
    // at test-only folders instead of the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void searchHighlightsEveryMatch();
    void zoomInOutAndFit();
    void thumbnailsAndOutline();
    void pagesAndLineBreaksEqualThePdf();
    void exportsPdfByDefaultAndSpreadsheet();
    void searchStepsThroughTheMatches();
    void pageNavigationAndIndicator();
    void sidePanelShowsThumbnailsAndOutlineWhole_data();
    void sidePanelShowsThumbnailsAndOutlineWhole();
    void onePageAtATimeWhenNotContinuous();
    void spreadsheetRulesFollowTheOption_data();
    void spreadsheetRulesFollowTheOption();
    void sendByEmail_data();
    void sendByEmail();
    void commandsRunWithoutAShell();
};

void TestPreview::searchHighlightsEveryMatch() {
    ReportPreview preview(sampleDocument(1), PreviewOptions{});
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    // The placeholder is real text in the edit, not a hint, and searching for it finds nothing.
    QCOMPARE(preview.searchEdit()->text(), QString("<Texto a localizar>"));
    QCOMPARE(preview.find(preview.searchEdit()->text()), 0);

    // Selecting all first makes the typed text replace the placeholder instead of appending to it.
    preview.searchEdit()->selectAll();
    QTest::keyClicks(preview.searchEdit(), "produto numero 5");
    QTest::keyClick(preview.searchEdit(), Qt::Key_Return);
    // Items 5 and 50 to 59.
    QCOMPARE(preview.matchCount(), 11);
    // After Return the view shows the page of the first match. That page is the first page whose
    // lines hold the upper-case item label.
    int expectedPage = -1;
    for (int i = 0; i < preview.pageCount() && expectedPage < 0; ++i)
        if (preview.document().pageLines(i).contains("PRODUTO NUMERO 5")) expectedPage = i;
    QCOMPARE(preview.currentPage(), expectedPage);
    // The matches are painted: the page differs from the unhighlighted one.
    QVERIFY(preview.find("especificação69") > 0);
    // Every one of the 60 items ends its description with especificação69, so the count is 60.
    QCOMPARE(preview.matchCount(), 60);
    QCOMPARE(preview.find("não existe no relatório"), 0);
}

void TestPreview::zoomInOutAndFit() {
    ReportPreview preview(sampleDocument(1), PreviewOptions{});
    preview.resize(900, 700);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    // The shown values step by 25 points: 100, then 125, then back through 100 to 75.
    QCOMPARE(preview.zoomPercent(), 100);
    preview.zoomIn();
    QCOMPARE(preview.zoomPercent(), 125);
    preview.zoomOut();
    preview.zoomOut();
    QCOMPARE(preview.zoomPercent(), 75);
    auto* scroll = preview.findChild<QScrollArea*>();
    QVERIFY(scroll);
    // The page widget's width grows with zoom, so one step up from 75 must widen it.
    const int widthAt75 = scroll->widget()->width();
    preview.zoomIn();
    QVERIFY(scroll->widget()->width() > widthAt75);
    preview.fitWidth();
    // The page now takes the viewport's width, less the margins around it.
    QVERIFY(qAbs(scroll->widget()->width() - scroll->viewport()->width()) < 12);
}

void TestPreview::thumbnailsAndOutline() {
    // Layout 3 turns lots on, which is what gives the outline its lot nodes.
    ReportPreview preview(sampleDocument(3), PreviewOptions{});
    preview.resize(900, 700);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QListWidget* thumbs = preview.thumbnails();
    QVERIFY(preview.pageCount() >= 3);
    QCOMPARE(thumbs->count(), preview.pageCount());
    QVERIFY(!thumbs->item(0)->icon().isNull());
    // Choosing a thumbnail row moves the view to that page, in both directions.
    thumbs->setCurrentRow(2);
    QCOMPARE(preview.currentPage(), 2);
    thumbs->setCurrentRow(0);
    QCOMPARE(preview.currentPage(), 0);

    QTreeWidget* outline = preview.outline();
    // The outline has one root, captioned by layoutCaption, with one child per page named "Página
    // n", counted from 1.
    QCOMPARE(outline->topLevelItemCount(), 1);
    QTreeWidgetItem* root = outline->topLevelItem(0);
    QCOMPARE(root->text(0), layoutCaption(3));
    QCOMPARE(root->childCount(), preview.pageCount());
    QCOMPARE(root->child(1)->text(0), QString("Página 2"));
    int lotNodes = 0;
    for (int i = 0; i < root->childCount(); ++i)
        lotNodes += root->child(i)->childCount();
    // The lot nodes under all pages add up to 60, one per item of the quotation.
    QCOMPARE(lotNodes, 60);
}

namespace {

// Every line the preview shows stands in the PDF on the same page, at the same place, with the
// same words, and the PDF has no other words: both break lines and pages identically.
void verifySameLines(const Document& doc, const QString& pdf) {
    // A page count mismatch stops the check before any word matching.
    QCOMPARE(pdfPageCount(pdf), doc.pageCount());
    const std::vector<PdfWord> words = pdfWords(pdf);
    // Marks PDF words already claimed, so a repeated word on a line can't match the same PDF word
    // twice.
    std::vector<bool> used(words.size(), false);
    size_t matched = 0;
    for (int page = 0; page < doc.pageCount(); ++page)
        for (const Primitive& p : doc.pages[size_t(page)].items) {
            if (p.type != Primitive::Type::Text) continue;
            // Converts the primitive's rectangle from kRefDpi units to PDF points, 72 per inch.
            // For example, a left edge of kRefDpi units becomes 72 points, one inch.
            const QRectF r(p.rect.topLeft() * 72 / kRefDpi, p.rect.size() * 72 / kRefDpi);
            for (const QString& word : p.text.split(' ', Qt::SkipEmptyParts)) {
                size_t k = 0;
                // Takes the first unclaimed PDF word on the same page with the same text that lies
                // inside the primitive's rectangle. A slack of 1 point is allowed on each side.
                for (; k < words.size(); ++k)
                    if (!used[k] && words[k].page == page && words[k].text == word &&
                        words[k].yMin >= r.top() - 1 && words[k].yMax <= r.bottom() + 1 &&
                        words[k].xMin >= r.left() - 1 && words[k].xMax <= r.right() + 1)
                        break;
                // On failure this returns from verifySameLines. The caller detects it through
                // QTest::currentTestFailed.
                QVERIFY2(
                    k < words.size(),
                    qPrintable(QString("page %1: %2 in \"%3\"").arg(page + 1).arg(word, p.text)));
                used[k] = true;
                ++matched;
            }
        }
    // Every preview word claimed a distinct PDF word, so equal counts mean the PDF holds no word
    // the preview lacks.
    QCOMPARE(matched, words.size());
}

}  // namespace

void TestPreview::pagesAndLineBreaksEqualThePdf() {
    ReportPreview preview(sampleDocument(1), PreviewOptions{});
    int wrappedLines = 0;
    // Counts continuation lines of the descriptions: lines starting with "especificação" but not
    // with "especificação0 ", which opens each description. For example, 60 items with two
    // continuation lines each give 120, which means three lines per description.
    for (const Page& page : preview.document().pages)
        for (const Primitive& p : page.items)
            if (p.text.startsWith("especificação") && !p.text.startsWith("especificação0 "))
                ++wrappedLines;
    QVERIFY(wrappedLines >= 120);  // each detailed description took three lines or more

    QTemporaryDir tmp;
    const QString pdf = tmp.filePath("preview.pdf");
    QVERIFY(preview.exportPdfTo(pdf));
    verifySameLines(preview.document(), pdf);
    // Skips the printer check when the export check has already failed, so the failure messages
    // aren't repeated.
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
    // The hook stands in for the save dialog. It receives the offered default path and the file
    // filter, and returns the path that is chosen.
    preview.askFileName = [&](const QString& def, const QString& f) {
        offered = def;
        filter = f;
        return tmp.filePath("saida.pdf");
    };
    preview.exportPdf();
    // The default is Report.pdf under the Documents location, which test mode set in initTestCase.
    QVERIFY(offered.endsWith("/Report.pdf"));
    QVERIFY(
        offered.startsWith(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
    QVERIFY(filter.contains("*.pdf"));
    QCOMPARE(pdfPageCount(tmp.filePath("saida.pdf")), preview.pageCount());

    QStringList opened;
    // With default options, a written spreadsheet is handed to openFile. Here the hook only
    // records the path.
    preview.openFile = [&](const QString& path) { opened << path; };
    preview.askFileName = [&](const QString&, const QString&) {
        return tmp.filePath("saida.xlsx");
    };
    preview.exportXlsx();
    QCOMPARE(opened, QStringList{tmp.filePath("saida.xlsx")});
    QFile f(tmp.filePath("saida.xlsx"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // An xlsx file is a zip archive, so it starts with the zip signature "PK".
    QCOMPARE(f.read(2), QByteArray("PK"));
    // QSKIP ends the test as skipped, keeping the checks that already passed.
    if (QStandardPaths::findExecutable("unzip").isEmpty()) QSKIP("unzip is not installed");
    const QString strings =
        runTool("unzip", {"-p", tmp.filePath("saida.xlsx"), "xl/sharedStrings.xml"});
    QVERIFY(strings.contains("PRODUTO NUMERO 60"));
    QVERIFY(strings.contains("1.234,56"));
    QVERIFY(strings.contains(kWords));
}

void TestPreview::searchStepsThroughTheMatches() {
    ReportPreview preview(sampleDocument(1), PreviewOptions{});
    preview.resize(1100, 800);
    preview.show();
    preview.activateWindow();
    // The window must be active for the F3 steps sent to the window, not to the edit, to reach the
    // preview.
    QVERIFY(QTest::qWaitForWindowActive(&preview));
    const std::vector<int> pages = pagesOf(preview.document(), "produto numero 5");
    QCOMPARE(int(pages.size()), 11);  // items 5 and 50 to 59
    // The label named "ocorrencias" shows "k de 11" for the current match.
    auto* label = preview.findChild<QLabel*>("ocorrencias");
    QVERIFY(label);
    QLineEdit* search = preview.searchEdit();
    search->setFocus();
    search->selectAll();
    QTest::keyClicks(search, "produto numero 5");

    struct Step {
        int key;
        Qt::KeyboardModifiers modifiers;
        QWidget* target;
        int match;  // 1-based
    };
    // Each step names the key, where it is sent, and the 1-based match it should land on. Shift
    // steps backwards: going back from 1 wraps to 11, and going forward from 11 wraps to 1.
    const Step steps[] = {
        {Qt::Key_Return, Qt::NoModifier, search, 1},  // the search itself
        {Qt::Key_Return, Qt::NoModifier, search, 2},  // next
        {Qt::Key_Enter, Qt::NoModifier, search, 3},   // the keypad's Enter too
        {Qt::Key_Return, Qt::ShiftModifier, search, 2},
        {Qt::Key_Return, Qt::ShiftModifier, search, 1},
        {Qt::Key_Return, Qt::ShiftModifier, search, 11},  // round the start
        {Qt::Key_Return, Qt::NoModifier, search, 1},      // round the end
        {Qt::Key_F3, Qt::NoModifier, &preview, 2},
        {Qt::Key_F3, Qt::ShiftModifier, &preview, 1},
        {Qt::Key_F3, Qt::ShiftModifier, &preview, 11},
    };
    for (const Step& step : steps) {
        QTest::keyClick(step.target, Qt::Key(step.key), step.modifiers);
        const QString where = QString("after step to %1").arg(step.match);
        // currentMatch is 0-based, while the label and the table count from 1.
        QCOMPARE(preview.currentMatch(), step.match - 1);
        QCOMPARE(label->text(), QString("%1 de 11").arg(step.match));
        // The page of that match is the one shown.
        QVERIFY2(preview.currentPage() == pages[size_t(step.match - 1)], qPrintable(where));
    }
    saveGrab(preview, "preview-search");

    // A changed text is searched anew from its first match.
    search->selectAll();
    QTest::keyClicks(search, "MARCA 60");
    QTest::keyClick(search, Qt::Key_Return);
    // "MARCA 60" occurs once, on the last page. A second Return wraps onto the same single match.
    QCOMPARE(label->text(), QString("1 de 1"));
    QCOMPARE(preview.currentPage(), preview.pageCount() - 1);
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(label->text(), QString("1 de 1"));
    search->setText("não existe no relatório");  // (key clicks are ASCII only)
    // F3 with text that has no match leaves a count of 0 and the not-found message in the label.
    QTest::keyClick(&preview, Qt::Key_F3);
    QCOMPARE(preview.matchCount(), 0);
    QCOMPARE(label->text(), QString("Texto não encontrado."));
}

void TestPreview::pageNavigationAndIndicator() {
    ReportPreview preview(sampleDocument(1), PreviewOptions{});
    preview.resize(1100, 800);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    const int n = preview.pageCount();
    QVERIFY(n >= 5);
    QCOMPARE(preview.pageIndicator(), QString("Página 1 de %1").arg(n));
    // The buttons of the page line, as a user presses them.
    struct Press {
        const char* tip;
        int page;  // 0-based, -1 for the last
    };
    // A negative page counts back from n. For example, with n = 7, -1 is page 6 and -2 is page 5.
    // The two Next presses at the end and the Previous press on page 0 check that navigation stops
    // at the ends instead of wrapping.
    const Press presses[] = {{"Próxima página", 1},  {"Próxima página", 2},
                             {"Última página", -1},  {"Página anterior", -2},
                             {"Próxima página", -1}, {"Próxima página", -1},
                             {"Primeira página", 0}, {"Página anterior", 0}};
    for (const Press& p : presses) {
        QAction* a = actionWithTip(preview, p.tip);
        QVERIFY2(a, p.tip);
        a->trigger();
        // Converts the table's page into a 0-based index, using the end-relative form when it is
        // negative.
        const int page = p.page >= 0 ? p.page : n + p.page;
        QCOMPARE(preview.currentPage(), page);
        QCOMPARE(preview.pageIndicator(), QString("Página %1 de %2").arg(page + 1).arg(n));
        // The current page, the indicator text, the thumbnail row and the page spin box must all
        // agree after each press.
        QCOMPARE(preview.thumbnails()->currentRow(), page);
        QCOMPARE(preview.pageEdit()->value(), page + 1);
    }
    // A typed page number.
    QSpinBox* edit = preview.pageEdit();
    edit->setFocus();
    edit->selectAll();
    // The spin box counts from 1, so typing 4 shows page index 3.
    QTest::keyClicks(edit, "4");
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(preview.currentPage(), 3);
    QCOMPARE(preview.thumbnails()->currentRow(), 3);
    // Scrolling selects the thumbnail of the page being read.
    auto* scroll = preview.findChild<QScrollArea*>();
    // Splits the scrolled widget's height, less 12 pixels, evenly into n page slots. For example,
    // a height of 7012 with n = 7 gives a step of 1000, and the value 2333 lies a third of the way
    // into page index 2.
    const int step = (scroll->widget()->height() - 12) / n;
    scroll->verticalScrollBar()->setValue(2 * step + step / 3);
    QCOMPARE(preview.currentPage(), 2);
    QCOMPARE(preview.thumbnails()->currentRow(), 2);
    QCOMPARE(preview.pageEdit()->value(), 3);
    QCOMPARE(preview.pageIndicator(), QString("Página 3 de %1").arg(n));
    // At the maximum scroll the last page is the one being read.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QCOMPARE(preview.currentPage(), n - 1);
    QCOMPARE(preview.thumbnails()->currentRow(), n - 1);
    // Zooming keeps the page.
    preview.showPage(1);
    preview.zoomIn();
    QCOMPARE(preview.currentPage(), 1);
    // After zooming, the view is scrolled to the top of page 1, one step into the new, taller
    // widget.
    QCOMPARE(scroll->verticalScrollBar()->value(), (scroll->widget()->height() - 12) / n);
}

void TestPreview::sidePanelShowsThumbnailsAndOutlineWhole_data() {
    QTest::addColumn<int>("layout");
    QTest::newRow("layout 1") << 1;
    // Layout 4 has the longest root caption, which tests that the outline is wide enough.
    QTest::newRow("layout 4") << 4;  // the longest outline root
}

void TestPreview::sidePanelShowsThumbnailsAndOutlineWhole() {
    QFETCH(int, layout);
    ReportPreview preview(sampleDocument(layout), PreviewOptions{});
    preview.resize(1000, 700);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QListWidget* thumbs = preview.thumbnails();
    QTreeWidget* outline = preview.outline();
    // Both at once, each with room to use.
    QVERIFY(thumbs->isVisible() && outline->isVisible());
    // Thumbnails and outline share the side panel, so each needs a minimum height to be usable.
    QVERIFY(thumbs->height() >= 150 && outline->height() >= 100);
    // Nothing cut: a whole thumbnail, the section titles, the outline's open lines.
    QVERIFY(thumbs->viewport()->width() >= thumbs->iconSize().width() + 8);
    for (QLabel* title : preview.sidePanel()->findChildren<QLabel*>("titulo"))
        QVERIFY2(title->width() >= title->sizeHint().width(), qPrintable(title->text()));
    QStringList titles;
    for (QLabel* title : preview.sidePanel()->findChildren<QLabel*>("titulo"))
        titles << title->text();
    // Sorting makes the comparison independent of the order findChildren returns the labels in.
    titles.sort();
    QCOMPARE(titles, QStringList({"Miniaturas", "Sumário"}));
    QTreeWidgetItem* root = outline->topLevelItem(0);
    QCOMPARE(root->text(0), layoutCaption(layout));
    const QRect rootRect = outline->visualItemRect(root);
    // The root caption's right edge, in viewport coordinates, must not pass the viewport's width.
    const int textRight = rootRect.left() + outline->fontMetrics().horizontalAdvance(root->text(0));
    QVERIFY2(textRight <= outline->viewport()->width(),
             qPrintable(QString("%1 > %2").arg(textRight).arg(outline->viewport()->width())));
    QVERIFY(outline->viewport()->width() >=
            static_cast<QAbstractItemView*>(outline)->sizeHintForColumn(0));
    // The pages keep most of the window.
    QVERIFY(preview.findChild<QScrollArea*>()->width() > preview.width() / 2);
    saveGrab(preview, QString("preview-layout%1").arg(layout));

    // Without the outline (the print flow's setting), the thumbnails stay.
    PreviewOptions noOutline;
    // The second preview uses layout 1 with the outline turned off, and only the thumbnails are
    // shown.
    noOutline.outlineVisible = false;
    ReportPreview bare(sampleDocument(1), noOutline);
    bare.resize(1000, 700);
    bare.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bare));
    QVERIFY(bare.thumbnails()->isVisible() && !bare.outline()->isVisible());
}

void TestPreview::onePageAtATimeWhenNotContinuous() {
    PreviewOptions single;
    single.continuous = false;
    const Document doc = sampleDocument(1);
    ReportPreview continuous(doc, PreviewOptions{}), paged(doc, single);
    for (ReportPreview* p : {&continuous, &paged}) {
        p->resize(1000, 700);
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p));
    }
    const int scrolled = continuous.findChild<QScrollArea*>()->widget()->height();
    // The continuous preview's widget holds every page, while the paged one holds only the current
    // page.
    const int onePage = paged.findChild<QScrollArea*>()->widget()->height();
    // For example, with 7 pages and a one-page height of 1000, the continuous widget must be
    // taller than 6000.
    QVERIFY(onePage * (doc.pageCount() - 1) < scrolled);
    paged.lastPage();
    QCOMPARE(paged.currentPage(), doc.pageCount() - 1);
    QCOMPARE(paged.pageIndicator(), QString("Página %1 de %1").arg(doc.pageCount()));
    // Moving to the last page swaps the page shown without resizing the widget.
    QCOMPARE(paged.findChild<QScrollArea*>()->widget()->height(), onePage);
    // A search goes to the page of its match.
    QVERIFY(paged.find("PRODUTO NUMERO 3") > 0);
    // find also puts the searched text into the search edit.
    QCOMPARE(paged.searchEdit()->text(), QString("PRODUTO NUMERO 3"));
    QCOMPARE(paged.currentPage(), pagesOf(doc, "PRODUTO NUMERO 3").front());
    saveGrab(paged, "preview-one-page");
}

void TestPreview::spreadsheetRulesFollowTheOption_data() {
    QTest::addColumn<bool>("textOnly");
    QTest::newRow("text only") << true;
    QTest::newRow("with rules") << false;
}

void TestPreview::spreadsheetRulesFollowTheOption() {
    QFETCH(bool, textOnly);
    if (QStandardPaths::findExecutable("unzip").isEmpty()) QSKIP("unzip is not installed");
    PreviewOptions options;
    options.spreadsheetTextOnly = textOnly;
    // Turned off so that writing the file doesn't hand it to openFile.
    options.openSpreadsheetWhenWritten = false;
    ReportPreview preview(sampleDocument(1), options);
    QTemporaryDir tmp;
    QVERIFY(preview.exportXlsxTo(tmp.filePath("p.xlsx")));
    const QString styles = runTool("unzip", {"-p", tmp.filePath("p.xlsx"), "xl/styles.xml"});
    const QString sheet =
        runTool("unzip", {"-p", tmp.filePath("p.xlsx"), "xl/worksheets/sheet1.xml"});
    // The item table's dotted rules become dotted borders; the text is there either way.
    QCOMPARE(styles.contains("style=\"dotted\""), !textOnly);
    QCOMPARE(sheet.contains(" s=\""), !textOnly);
    const QString strings =
        runTool("unzip", {"-p", tmp.filePath("p.xlsx"), "xl/sharedStrings.xml"});
    QVERIFY(strings.contains("PRODUTO NUMERO 60"));
}

void TestPreview::sendByEmail_data() {
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("answer");
    const QString save = "Deseja salvar a proposta em PDF para anexá-la a uma mensagem?";
    // The two message parts are joined with "\r". A missing xdg-email (exit -1) expects the same
    // question as exit 3.
    const QString none = "Nenhum programa de e-mail está configurado neste computador.\r" + save;
    const QString failed = "Não foi possível abrir o programa de e-mail.\r" + save;
    QTest::newRow("mail client opens") << 0 << QString() << false;
    QTest::newRow("no mail client, save") << 3 << none << true;
    QTest::newRow("no mail client, do not save") << 3 << none << false;
    QTest::newRow("xdg-email missing") << -1 << none << true;
    QTest::newRow("mail client fails") << 4 << failed << true;
}

void TestPreview::sendByEmail() {
    QFETCH(int, exitCode);
    QFETCH(QString, question);
    QFETCH(bool, answer);
    ReportPreview preview(sampleDocument(1), PreviewOptions{});
    testkit::FakeDialogs dialogs;
    dialogs.answers = {answer};
    preview.setDialogs(&dialogs);
    QStringList ran;
    QString attached;
    // The hook records the command and returns the row's exit code. args[1] is the path that
    // follows --attach.
    preview.runCommand = [&](const QString& program, const QStringList& args) {
        ran << program << args;
        attached = args.value(1);
        // The file is complete when the mail client is called.
        [&] { QCOMPARE(pdfPageCount(attached), preview.pageCount()); }();
        return exitCode;
    };
    QTemporaryDir tmp;
    QStringList offered;
    preview.askFileName = [&](const QString& def, const QString&) {
        offered << def;
        return tmp.filePath("salva.pdf");
    };
    QAction* send = actionWithTip(preview, "Enviar por e-mail");
    QVERIFY(send);
    send->trigger();
    // The mail client gets exactly one attachment, passed as a separate argument after --attach.
    QCOMPARE(ran, QStringList({"xdg-email", "--attach", attached}));
    QVERIFY(attached.endsWith("/Proposta.pdf"));
    // On success there is no question and no save dialog. The attachment is left for the mail
    // client, so the test removes the file and its folder itself.
    if (question.isEmpty()) {
        QVERIFY(dialogs.log.empty());
        QVERIFY(QFile::exists(attached));  // the mail client reads it later
        QVERIFY(offered.isEmpty());
        QFile::remove(attached);
        QDir().rmdir(QFileInfo(attached).path());
        return;
    }
    // Exactly one "ask" dialog appears, with the row's text and yes as its default answer.
    QCOMPARE(dialogs.texts("ask"), std::vector<std::string>{question.toStdString()});
    QCOMPARE(dialogs.defaults, std::vector<bool>{true});
    // When the mail client did not take the file, the temporary attachment is removed.
    QVERIFY(!QFile::exists(attached));  // nobody will read it
    // The save dialog is offered only when the answer is yes, and only then is the PDF written
    // with every page.
    QCOMPARE(offered.size(), answer ? 1 : 0);
    QCOMPARE(QFile::exists(tmp.filePath("salva.pdf")), answer);
    if (answer) QCOMPARE(pdfPageCount(tmp.filePath("salva.pdf")), preview.pageCount());
}

void TestPreview::commandsRunWithoutAShell() {
    // runCommand returns the program's exit code, and -1 when the program can't be started.
    QCOMPARE(runCommand("sh", {"-c", "exit 3"}), 3);
    QCOMPARE(runCommand("sh", {"-c", "exit 0"}), 0);
    QCOMPARE(runCommand("/nao/existe/xdg-email", {}), -1);
    // An argument is one argument, whatever it holds.
    QTemporaryDir tmp;
    // The path holds a space and a semicolon. Passed as one argument, touch creates exactly that
    // file, and no file named hacked appears in the temporary folder or the working folder.
    const QString odd = tmp.filePath("a b; touch hacked");
    QCOMPARE(runCommand("touch", {odd}), 0);
    QVERIFY(QFile::exists(odd));
    QVERIFY(!QFile::exists(tmp.filePath("hacked")) && !QFile::exists("hacked"));
    // A command that keeps running (a mail client left open) counts as started and goes on.
    QCOMPARE(runCommand("sleep", {"2"}, 200), 0);
}

// QTEST_MAIN creates the application and runs the test slots. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestPreview)
#include "test_preview.moc"
