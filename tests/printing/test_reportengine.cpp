// The report engine over in-memory pipelines: growing bands, page breaks, repeated headers,
// footers, sums, script variables, child reports, and the PDF it writes.

#include <podofo/podofo.h>
#include <QTemporaryDir>
#include <QtTest>

#include "memorypipeline.h"
#include "pdftools.h"
#include "printing/pagination.h"
#include "printing/pdfexport.h"
#include "printing/reportlayout.h"
#include "printing/reportscript.h"
#include "printing/richtext.h"
#include "printing/textshaper.h"

using namespace printing;
using printing::test::MemoryPipeline;

namespace {

// Builds a bare element of the given kind, name and box, in millimetres. mmToRef turns these into
// the layout units the assertions compare. Only a Memo starts with wordWrap and stretch on, so it
// grows with its content; every other kind keeps the Element defaults.
Element text(ElementKind kind, const QString& name, double x, double y, double w, double h) {
    Element e;
    e.kind = kind;
    e.name = name;
    e.x = x;
    e.y = y;
    e.width = w;
    e.height = h;
    if (kind == ElementKind::Memo) {
        e.wordWrap = true;
        e.stretch = true;
    }
    return e;
}

// A label 100 mm wide and 3.4 mm tall at x 0. The tests find a label's text by its caption and
// expect its top to be the band top plus y.
Element labelAt(const QString& caption, double y, const QString& name = {}) {
    Element e = text(ElementKind::Label, name, 0, y, 100, 3.4);
    e.caption = caption;
    return e;
}

// A data element that reads field f from the named pipeline. It has the same 3.4 mm height as
// labels, so a stretched memo's growth is measured from a known design bottom.
Element field(ElementKind kind, const QString& pipe, const QString& f, double x, double y, double w,
              const QString& name = {}) {
    Element e = text(kind, name, x, y, w, 3.4);
    e.pipeline = pipe;
    e.field = f;
    return e;
}

// Title with a growing note, page header, detail (item + growing text), summary with a sum and the
// amount in words, page footer.
Report sampleReport() {
    // Band heights that later assertions rely on: title 20 mm, page header 6, detail 5, summary
    // 12, page footer 8. On page 1 the header therefore starts below 6.35 + 20 mm, and on every
    // page the footer starts 8 mm above the bottom margin.
    Report r;
    r.name = "Teste";
    r.title = "Relatório de teste";
    r.mainPipeline = "ppItens";
    Band& title = r.addBand(BandKind::Title, 20);
    title.elements.push_back(labelAt("TITULO DO RELATORIO", 2));
    title.elements.push_back(field(ElementKind::Memo, "ppHead", "NOTE", 0, 8, 100, "memNote"));
    Element below = labelAt("Abaixo da nota", 14, "lbAbaixo");
    // The label follows memNote. When the note grows, the label moves down by the same amount and
    // keeps its 14 - (8 + 3.4) = 2.6 mm gap under the memo's design box.
    below.shiftRelativeTo = {"memNote"};
    title.elements.push_back(below);
    r.addBand(BandKind::PageHeader, 6).elements.push_back(labelAt("Cabecalho de pagina", 1));
    Band& detail = r.addBand(BandKind::Detail, 5);
    detail.elements.push_back(field(ElementKind::DBText, "ppItens", "ITEM", 0, 0.5, 15));
    detail.elements.push_back(
        field(ElementKind::Memo, "ppItens", "TEXTO", 20, 0.5, 60, "memTexto"));
    // A vertical rule at x 19, in the gap between ITEM (0 to 15 mm) and TEXTO (20 to 80 mm). With
    // parentHeight on it spans the band's printed height, so it must be divided when a detail band
    // is cut across pages.
    Element rule;
    rule.kind = ElementKind::Line;
    rule.vertical = true;
    rule.parentHeight = true;
    rule.x = 19;
    detail.elements.push_back(rule);
    Band& summary = r.addBand(BandKind::Summary, 12);
    // A running sum of VALOR named DBCalc1, so the variable's script can read it as DBCalc1.Value.
    // The expected outputs ("1.234,56", "0,00", "-12,34") show the format printing a point for
    // thousands, a comma for decimals, and a minus from its second section.
    Element calc = field(ElementKind::Calc, "ppItens", "VALOR", 100, 1, 40, "DBCalc1");
    calc.displayFormat = "#,0.00;-#,0.00";
    summary.elements.push_back(calc);
    Element var = text(ElementKind::Variable, "Variable1", 0, 6, 190, 3.4);
    var.wordWrap = true;
    var.stretch = true;
    // The script's Value becomes the printed text. The tests expect the amount in words inside
    // parentheses, "()" when there are no records, and an error text for a negative sum.
    var.script = "Value = '(' + TavornelExtenso(DBCalc1.Value) + ')';";
    summary.elements.push_back(var);
    r.addBand(BandKind::PageFooter, 8).elements.push_back(labelAt("Rodape da pagina", 1));
    return r;
}

// One row per record in the Fixture's column order ITEM, TEXTO, VALOR. For example, items(2) gives
// {1, "texto", 1.5} and {2, "texto", 1.5}, so every record adds 1.5 to DBCalc1.
std::vector<std::vector<QVariant>> items(int n, const QString& textOf = "texto") {
    std::vector<std::vector<QVariant>> rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({i, textOf, 1.5});
    return rows;
}

// Owns the two pipelines and maps their report names to them. pipes stores the members' addresses,
// so any layout must run while the Fixture lives. Assigning a new MemoryPipeline to head or itens
// keeps those addresses, so the map still sees the new data.
struct Fixture {
    // A single ppHead record whose short NOTE keeps the title memo to one line.
    MemoryPipeline head{{"NOTE"}, {{QString("nota curta")}}};
    MemoryPipeline itens;
    Pipelines pipes;
    explicit Fixture(std::vector<std::vector<QVariant>> rows)
        : itens({"ITEM", "TEXTO", "VALOR"}, std::move(rows)) {
        // Filled in the body, after head and itens exist, so the stored pointers refer to
        // constructed members.
        pipes = {{"ppHead", &head}, {"ppItens", &itens}};
    }
};

// Collects every text primitive on the page whose text equals t exactly. The pointers point into
// p.items, so they are only usable while that Document lives.
std::vector<const Primitive*> textsOf(const Page& p, const QString& t) {
    std::vector<const Primitive*> out;
    for (auto& i : p.items)
        if (i.type == Primitive::Type::Text && i.text == t) out.push_back(&i);
    return out;
}

// Distinct words "palavra0 palavra1 …" joined by single spaces. The tests pick memo lines out by
// the "palavra" prefix and can compare them in order, because no two lines are alike.
QString longText(int words) {
    QStringList w;
    for (int i = 0; i < words; ++i)
        w << QStringLiteral("palavra%1").arg(i);
    return w.join(' ');
}

}  // namespace

// Each private slot is one QtTest case. A slot ending in _data supplies the rows for the case of
// the same name, which reads them with QFETCH.
class TestReportEngine : public QObject {
    Q_OBJECT
  private slots:
    void growingMemoKeepsFollowersAtTheirDistance();
    void headerAndFooterOnEveryPage();
    void longMemoSplitsBetweenLinesOnly();
    void bandExactlyFillingThePage();
    void zeroRecords();
    void titleFillingFirstPageMovesCaptionsOn();
    void sumAndAmountInWords_data();
    void sumAndAmountInWords();
    void scriptFailuresBecomeText_data();
    void scriptFailuresBecomeText();
    void runawayScriptIsInterrupted();
    void childReportPerDetailRecord();
    void childCaptionsNeverEndAPage();
    void childRecordsRunningOnRepeatCaptionsAndClose_data();
    void childRecordsRunningOnRepeatCaptionsAndClose();
    void pdfHasEmbeddedFontsA4AndOutline();
    void unwritableOutputIsReported();
    void richTextPrintsItsText_data();
    void richTextPrintsItsText();
    void figuresShrinkThenPassTheirBoxNeverCut_data();
    void figuresShrinkThenPassTheirBoxNeverCut();
};

// Lays out the same report twice: once with the one-line note, once with a 60-word note. It then
// compares where the note's followers land.
void TestReportEngine::growingMemoKeepsFollowersAtTheirDistance() {
    Fixture fx(items(1));
    Report r = sampleReport();
    const Document shortDoc = layoutReport(r, fx.pipes);
    // Replacing head in place keeps the pointer in fx.pipes valid, so the second layout reads the
    // long note.
    fx.head = MemoryPipeline({"NOTE"}, {{longText(60)}});
    const Document longDoc = layoutReport(r, fx.pipes);

    // Returns -1 when the text is missing from page 1, so the comparisons below fail rather than
    // dereference an empty result.
    auto topOf = [](const Document& d, const QString& t) {
        auto found = textsOf(d.pages[0], t);
        return found.empty() ? -1.0 : found.front()->rect.top();
    };
    double noteBottom = 0;
    int noteLines = 0;
    // Finds the bottom of the lowest printed note line and counts the lines. More than three lines
    // proves the memo really stretched.
    for (auto& p : longDoc.pages[0].items)
        if (p.text.startsWith("palavra")) {
            noteBottom = std::max(noteBottom, p.rect.bottom());
            ++noteLines;
        }
    QVERIFY(noteLines > 3);
    // Designed 14 mm from the band top, 2.6 mm under the note's box (8 + 3.4).
    QCOMPARE(topOf(shortDoc, "Abaixo da nota"), mmToRef(6.35 + 14));
    // The growth is the printed bottom minus the memo's design bottom of 6.35 + 8 + 3.4 = 17.75
    // mm. For example, if the last note line ends at 30 mm, grown is the layout-unit width of
    // 12.25 mm, and the label must move by that much, within one unit.
    const double grown = noteBottom - mmToRef(6.35 + 8 + 3.4);
    QVERIFY(qAbs(topOf(longDoc, "Abaixo da nota") - (mmToRef(6.35 + 14) + grown)) < 1);
    // The title band grew by as much: the page header moved down with it.
    QVERIFY(qAbs((topOf(longDoc, "Cabecalho de pagina") - topOf(shortDoc, "Cabecalho de pagina")) -
                 grown) < 1);
}

// 150 records at 5 mm each cannot fit on two pages, so this checks the page header and footer on
// at least three pages.
void TestReportEngine::headerAndFooterOnEveryPage() {
    Fixture fx(items(150));
    Report r = sampleReport();
    const Document doc = layoutReport(r, fx.pipes);
    QVERIFY(doc.pageCount() >= 3);
    // top and bottom are the 6.35 mm margin edges. The 8 mm footer band sits directly above the
    // bottom margin.
    const double top = mmToRef(6.35), bottom = doc.pageHeight - mmToRef(6.35);
    const double footerTop = bottom - mmToRef(8);
    int itemsSeen = 0;
    for (int i = 0; i < doc.pageCount(); ++i) {
        const Page& page = doc.pages[i];
        auto header = textsOf(page, "Cabecalho de pagina");
        auto footer = textsOf(page, "Rodape da pagina");
        QCOMPARE(int(header.size()), 1);
        QCOMPARE(int(footer.size()), 1);
        // The footer label is designed 1 mm into its band, so its top is the footer top plus 1 mm
        // on every page.
        QCOMPARE(footer.front()->rect.top(), footerTop + mmToRef(1));
        // Only the first page carries the 20 mm title above the header. Later pages put the header
        // label 1 mm under the top margin.
        if (i > 0)
            QCOMPARE(header.front()->rect.top(), top + mmToRef(1));
        else
            QVERIFY(header.front()->rect.top() > mmToRef(6.35 + 20));
        for (auto& p : page.items) {
            // Skips the footer's own label. Every other text must end above the footer band and
            // start below the top margin, with one layout unit of tolerance.
            if (&p == footer.front() || p.type != Primitive::Type::Text) continue;
            QVERIFY2(p.rect.bottom() <= footerTop + 1, qPrintable(p.text));
            QVERIFY(p.rect.top() >= top - 1);
            // Each record prints "texto" once. A total of exactly 150 across pages shows no record
            // was lost or repeated at a page break.
            if (p.text == "texto") ++itemsSeen;
        }
    }
    QCOMPARE(itemsSeen, 150);
}

void TestReportEngine::longMemoSplitsBetweenLinesOnly() {
    // One record whose text is three pages long, between two short ones.
    auto rows = items(3);
    // Replaces the TEXTO of the middle record, so the short records before and after frame the
    // split one.
    rows[1][1] = longText(1500);
    Fixture fx(rows);
    Report r = sampleReport();
    const Document doc = layoutReport(r, fx.pipes);
    QVERIFY(doc.pageCount() >= 3);

    // Shaping the same text at the memo's 60 mm width, with the default font and wrapping on,
    // gives the lines the engine should print. Comparing them in order shows each cut falls
    // between whole lines, with none dropped or duplicated.
    const ShapedText expected =
        shapeText(longText(1500), FontSpec{}, mmToRef(60), true, HAlign::Left);
    QStringList printed;
    // The footer band's top edge: page height minus the bottom margin and the 8 mm footer.
    const double footerTop = doc.pageHeight - mmToRef(6.35 + 8);
    for (const Page& page : doc.pages)
        for (auto& p : page.items) {
            if (p.type != Primitive::Type::Text || !p.text.startsWith("palavra")) continue;
            QVERIFY(p.rect.bottom() <= footerTop + 1);
            printed << p.text.trimmed();
            // The rule beside the text runs down each page's part of the record.
        }
    QStringList wanted;
    for (auto& l : expected.lines)
        wanted << l.text.trimmed();
    QCOMPARE(printed, wanted);
    // The vertical rule was divided at the cut: no line crosses the footer.
    for (const Page& page : doc.pages)
        for (auto& p : page.items)
            if (p.type == Primitive::Type::Line) QVERIFY(p.bottom() <= footerTop + 1);
}

// The detail band is 297 - 12.7 - 10 - 8 = 266.3 mm tall, exactly the room between the 10 mm
// header and the 8 mm footer on a 297 mm page. Three records must give exactly three pages, with
// no blank page added after a full one.
void TestReportEngine::bandExactlyFillingThePage() {
    Report r;
    r.mainPipeline = "ppItens";
    r.addBand(BandKind::PageHeader, 10).elements.push_back(labelAt("Cabecalho", 1));
    const double room = 297 - 2 * 6.35 - 10 - 8;
    Band& d = r.addBand(BandKind::Detail, room);
    d.elements.push_back(field(ElementKind::DBText, "ppItens", "ITEM", 0, 0, 20));
    r.addBand(BandKind::PageFooter, 8).elements.push_back(labelAt("Rodape", 1));
    Fixture fx(items(3));
    const Document doc = layoutReport(r, fx.pipes);
    QCOMPARE(doc.pageCount(), 3);
    // Page i must show record i + 1's ITEM once, so each band got its own page.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(int(textsOf(doc.pages[i], QString::number(i + 1)).size()), 1);
}

// With no records, the report still prints one page with its title, page header, summary and
// footer. The sum prints as zero and the variable as "()".
void TestReportEngine::zeroRecords() {
    Fixture fx({});
    Report r = sampleReport();
    const Document doc = layoutReport(r, fx.pipes);
    QCOMPARE(doc.pageCount(), 1);
    const QStringList lines = doc.pageLines(0);
    QVERIFY(lines.contains("TITULO DO RELATORIO"));
    QVERIFY(lines.contains("Cabecalho de pagina"));
    QVERIFY(lines.contains("0,00"));
    QVERIFY(lines.contains("()"));  // no amount: no words
    QVERIFY(lines.contains("Rodape da pagina"));
}

void TestReportEngine::titleFillingFirstPageMovesCaptionsOn() {
    Fixture fx(items(2));
    Report r = sampleReport();
    // The title leaves 3 mm above the footer, so the 6 mm page header has no room on the first
    // page.
    r.band(BandKind::Title)->height = 297 - 2 * 6.35 - 8 - 3;  // 3 mm left, the header needs 6
    const Document doc = layoutReport(r, fx.pipes);
    // The header is therefore skipped on page 1, and both records move to page 2 under a header 1
    // mm below the top margin.
    QCOMPARE(doc.pageCount(), 2);
    QVERIFY(textsOf(doc.pages[0], "Cabecalho de pagina").empty());
    auto header = textsOf(doc.pages[1], "Cabecalho de pagina");
    QCOMPARE(int(header.size()), 1);
    QCOMPARE(header.front()->rect.top(), mmToRef(6.35 + 1));
    QCOMPARE(int(textsOf(doc.pages[1], "texto").size()), 2);
}

void TestReportEngine::sumAndAmountInWords_data() {
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<QString>("words");
    // The three values are summed by DBCalc1: 1000 + 200 + 34.56 = 1234.56, printed with a point
    // for thousands and a comma for decimals.
    QTest::newRow("1234,56") << QVariantList{1000.0, 200.0, 34.56} << "1.234,56"
                             << "(um mil, duzentos e trinta e quatro reais e cinquenta e seis "
                                "centavos)";
    QTest::newRow("one cent") << QVariantList{0.01} << "0,01"
                              << "(um centavo)";
    // A negative sum prints through the format's second section. The amount-in-words function is
    // expected to give its error text instead of words.
    QTest::newRow("negative") << QVariantList{-12.34} << "-12,34"
                              << "(Erro ao gerar o extenso!)";
}

void TestReportEngine::sumAndAmountInWords() {
    QFETCH(QVariantList, values);
    QFETCH(QString, sum);
    QFETCH(QString, words);
    // One record per value, with a fixed ITEM and TEXTO, so only VALOR differs between rows.
    std::vector<std::vector<QVariant>> rows;
    for (const QVariant& v : values)
        rows.push_back({1, "x", v});
    Fixture fx(rows);
    Report r = sampleReport();
    const Document doc = layoutReport(r, fx.pipes);
    // The summary prints after the last record, so its sum and words are on the last page.
    const QStringList lines = doc.pageLines(doc.pageCount() - 1);
    QVERIFY2(lines.contains(sum), qPrintable(lines.join('|')));
    // Only the variable's output contains "(". The variable wraps within 190 mm, so its lines are
    // joined with spaces to rebuild the whole phrase.
    QCOMPARE(lines.filter("(").join(' '), words);
    // The test expects layoutReport to leave each variable's computed text in its element's
    // caption in r.
    QCOMPARE(r.find("Variable1")->caption, words);
}

void TestReportEngine::scriptFailuresBecomeText_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    // Each expected value is matched as a prefix of the result, so error rows only need the
    // error's type or leading text.
    QTest::newRow("syntax error") << "Value = (;"
                                  << "SyntaxError";
    QTest::newRow("thrown error") << "throw new Error('falhou');"
                                  << "Error: falhou";
    QTest::newRow("unknown name") << "Value = naoExiste.Value;"
                                  << "ReferenceError";
    QTest::newRow("words") << "Value = TavornelExtenso(2);"
                           << "dois reais";
    // The case sets DBCalc1 to 4.0, so the script yields 4 × 2 = 8.
    QTest::newRow("report object") << "Value = DBCalc1.Value * 2;"
                                   << "8";
    // Nothing of the host is reachable: no console, no Qt object, no module loading, no network.
    QTest::newRow("sandbox")
        << "Value = [typeof console, typeof print, typeof Qt, typeof XMLHttpRequest, typeof "
           "require,"
           " typeof gc, typeof qsTr].join(',');"
        << "undefined,undefined,undefined,undefined,undefined,undefined,undefined";
}

// runVariable returns the text of Value after the script runs, or the error text when it fails.
// Results are compared by prefix because error messages may carry further detail.
void TestReportEngine::scriptFailuresBecomeText() {
    QFETCH(QString, script);
    QFETCH(QString, expected);
    ReportScript engine;
    engine.setObjectValue("DBCalc1", 4.0);
    const QString result = engine.runVariable(script);
    QVERIFY2(result.startsWith(expected), qPrintable(result));
}

void TestReportEngine::runawayScriptIsInterrupted() {
    ReportScript engine;
    // The default limit is 2000 ms. Lowering it to 200 ms lets the endless loop be cut off
    // quickly.
    QCOMPARE(engine.timeLimitMs(), 2000);
    engine.setTimeLimitMs(200);
    QElapsedTimer t;
    t.start();
    const QString result = engine.runVariable("while (true) {}");
    // The search string "nterrupt" matches the message whether it begins with a capital or a
    // lowercase letter.
    QVERIFY2(!result.isEmpty() && result.contains("nterrupt"), qPrintable(result));
    // The engine stays usable after an interruption.
    QCOMPARE(engine.runVariable("Value = 1 + 1;"), QString("2"));
}

namespace {

// Lot items that follow the current lot of another pipeline, as the lot-item table follows the
// item table.
class LotItems : public Pipeline {
  public:
    // Keeps a reference to the lot pipeline, which must outlive this object. Each time a lot
    // becomes current, the item count follows it.
    LotItems(const MemoryPipeline& lots) : lots_(lots) {}
    // Lot index 0 gives 1 item, index 1 gives 2, index 2 gives 3, index 3 gives 4, and index 4
    // gives 1 again.
    int count() const { return int(lots_.current() % 4) + 1; }  // 1 to 4 items a lot
    // Never reports empty, even when the lots pipeline has no records.
    bool isEmpty() const override { return false; }
    void first() override { i_ = 0; }
    void next() override { ++i_; }
    // count() is recomputed on each call, so the end follows whichever lot is current when the
    // child report reads it.
    bool eof() const override { return i_ >= count(); }
    // Ignores the pipeline and field names and prints "item L.I", both numbers starting at 1. For
    // example, the second item of the third lot is "item 3.2".
    QString text(const QString&, const QString&) const override {
        return QStringLiteral("item %1.%2").arg(lots_.current() + 1).arg(i_ + 1);
    }
    // Every number is 0, so a sum over lot items adds nothing.
    double number(const QString&) const override { return 0; }

  private:
    const MemoryPipeline& lots_;
    int i_ = 0;
};

}  // namespace

namespace {

// The sample report with a child report on ppLotItems inside its detail band.
void addChildReport(Report& r) {
    // The child report has a 4 mm caption band and a 4 mm detail band that prints each lot item at
    // x 30. The expected outline shows one level-2 node per parent record, titled from outlineNode
    // and numbered 1, 2, 3.
    auto child = std::make_shared<Report>();
    child->mainPipeline = "ppLotItems";
    child->outlineNode = "Itens do Lote";
    child->outlineField = "ITEM";
    child->addBand(BandKind::Title, 4).elements.push_back(labelAt("Itens do Lote", 0.5));
    child->addBand(BandKind::Detail, 4)
        .elements.push_back(field(ElementKind::DBText, "ppLotItems", "X", 30, 0.5, 40));
    // The child sits 5 mm down in a detail band raised to 9 mm. Following memTexto makes it move
    // below the record's text however far that text grows.
    Element sub;
    sub.kind = ElementKind::SubReport;
    sub.y = 5;
    sub.height = 4;
    sub.shiftRelativeTo = {"memTexto"};
    sub.subReport = child;
    r.band(BandKind::Detail)->height = 9;
    r.band(BandKind::Detail)->elements.push_back(sub);
}

}  // namespace

// Lot n has n items here, so the page reads each record number, then the child caption, then n
// item lines.
void TestReportEngine::childReportPerDetailRecord() {
    Fixture fx(items(3));
    LotItems lotItems(fx.itens);
    fx.pipes["ppLotItems"] = &lotItems;
    Report r = sampleReport();
    addChildReport(r);
    const Document doc = layoutReport(r, fx.pipes);
    QStringList seq;
    for (const QString& l : doc.pageLines(0))
        if (l == "1" || l == "2" || l == "3" || l.startsWith("item") || l == "Itens do Lote")
            seq << l;
    QCOMPARE(seq.join('|'), QString("1|Itens do Lote|item 1.1|2|Itens do Lote|item 2.1|item 2.2|3|"
                                    "Itens do Lote|item 3.1|item 3.2|item 3.3"));
    // The outline holds the report title at level 0, one node per page at level 1, and the child
    // nodes at level 2.
    QStringList nodes;
    for (auto& o : doc.outline)
        nodes << QString::number(o.level) + ":" + o.title;
    QCOMPARE(nodes.join('|'), QString("0:Relatório de teste|1:Página 1|2:Itens do Lote 1|"
                                      "2:Itens do Lote 2|2:Itens do Lote 3"));
}

void TestReportEngine::childCaptionsNeverEndAPage() {
    // Many band heights, so that some child captions fall at the foot of a page.
    int pagesSeen = 0;
    // Forty layouts with title heights from 20 to 39.5 mm shift every page break slightly, so some
    // child captions land near the foot of a page.
    for (double title = 20; title < 40; title += 0.5) {
        Fixture fx(items(40));
        LotItems lotItems(fx.itens);
        fx.pipes["ppLotItems"] = &lotItems;
        Report r = sampleReport();
        r.band(BandKind::Title)->height = title;
        addChildReport(r);
        const Document doc = layoutReport(r, fx.pipes);
        // The last page is skipped: it ends with the summary, not with a forced break.
        for (int i = 0; i + 1 < doc.pageCount(); ++i) {
            const QStringList lines = doc.pageLines(i);
            QVERIFY(lines.size() > 2);
            // The last line above the footer.
            QVERIFY2(lines[lines.size() - 2] != "Itens do Lote", qPrintable(lines.join('|')));
            ++pagesSeen;
        }
    }
    // Requires an average of at least two broken pages per layout, so the check really ran over
    // many breaks.
    QVERIFY(pagesSeen >= 80);
}

void TestReportEngine::childRecordsRunningOnRepeatCaptionsAndClose_data() {
    // 120 words makes a child record tall but smaller than a page. 1500 words makes one record
    // taller than a page, so it must be split.
    QTest::addColumn<int>("noteWords");
    // Child records that move on whole, and one taller than a page that is split.
    QTest::newRow("records move on") << 120;
    QTest::newRow("record split") << 1500;
}

// Four lots have 1, 2, 3 and 4 items. Each item prints the long note, so a lot spans several
// pages.
void TestReportEngine::childRecordsRunningOnRepeatCaptionsAndClose() {
    QFETCH(int, noteWords);
    Fixture fx(items(4));
    MemoryPipeline note({"NOTE"}, {{longText(noteWords)}});
    LotItems lotItems(fx.itens);
    fx.pipes["ppLotItems"] = &lotItems;
    fx.pipes["ppNote"] = &note;
    Report r = sampleReport();
    addChildReport(r);
    // Each child record also prints the long note; the detail band's top rule frames the table.
    for (Element& e : r.band(BandKind::Detail)->elements)
        if (e.subReport)
            e.subReport->band(BandKind::Detail)
                ->elements.push_back(field(ElementKind::Memo, "ppNote", "NOTE", 75, 0.5, 110));
    // A full-width horizontal rule at the detail band's top. With closeAtPageBreak on, the test
    // expects the band to be closed by such a rule below the last text of every page it continues
    // from.
    Element top;
    top.kind = ElementKind::Line;
    top.x = 0;
    top.width = 190;
    r.band(BandKind::Detail)->elements.push_back(top);
    r.band(BandKind::Detail)->closeAtPageBreak = true;
    const Document doc = layoutReport(r, fx.pipes);
    QVERIFY(doc.pageCount() >= 3);
    const double footerTop = doc.pageHeight - mmToRef(6.35 + 8);
    int continued = 0;
    for (int i = 0; i < doc.pageCount(); ++i) {
        const QStringList lines = doc.pageLines(i);
        // pageLines lists the page's text, and the line after the page header is the first content
        // on the page.
        const int header = int(lines.indexOf("Cabecalho de pagina"));
        QVERIFY(header >= 0 && header + 1 < lines.size());
        // Under the page header: a parent record, or the child's captions, never a child line
        // alone.
        const QString first = lines[header + 1];
        if (i > 0) {
            QVERIFY2(!first.startsWith("item") && !first.startsWith("palavra"),
                     qPrintable(QString("page %1 starts with %2").arg(i + 1).arg(first)));
            // Counts later pages that reopen with the repeated child caption. At least one such
            // page is required.
            continued += first == "Itens do Lote";
        }
        if (i + 1 == doc.pageCount()) break;
        // The page ends with the table's top rule under its last line.
        double textBottom = 0, ruleY = -1;
        // Ignores the footer. It tracks the lowest text bottom and the lowest horizontal line
        // wider than 189 mm, which only the 190 mm top rule is.
        for (const Primitive& p : doc.pages[size_t(i)].items) {
            if (p.top() >= footerTop - 1) continue;
            if (p.type == Primitive::Type::Text)
                textBottom = std::max(textBottom, p.rect.bottom());
            else if (p.p1.y() == p.p2.y() && p.p2.x() - p.p1.x() > mmToRef(189))
                ruleY = std::max(ruleY, p.p1.y());
        }
        // The closing rule must lie at or below the last text and above the footer.
        QVERIFY2(ruleY >= textBottom - 1 && ruleY <= footerTop + 1,
                 qPrintable(QString("page %1 left open").arg(i + 1)));
    }
    QVERIFY(continued >= 1);
    // The captions repeated on later pages add no outline node.
    int childNodes = 0;
    // Four parent records must give exactly four level-2 nodes, whatever the number of pages the
    // children span.
    for (const OutlineEntry& o : doc.outline)
        childNodes += o.level == 2;
    QCOMPARE(childNodes, 4);
}

void TestReportEngine::pdfHasEmbeddedFontsA4AndOutline() {
    Fixture fx(items(120));
    Report r = sampleReport();
    // elements[1] is the TEXTO memo. Making it bold forces a second font face into the PDF.
    r.band(BandKind::Detail)->elements[1].font.bold = true;
    const Document doc = layoutReport(r, fx.pipes);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("saida.pdf");
    QString error;
    QVERIFY2(exportPdf(doc, pdf, &error), qPrintable(error));
    QCOMPARE(test::pdfPageCount(pdf), doc.pageCount());
    // pdfinfo reports the page size with "(A4)" for an A4 page.
    QVERIFY(test::runTool("pdfinfo", {pdf}).contains("(A4)"));

    // The first two lines of the pdffonts output are column headings. Columns are counted from the
    // end because font names and types may contain spaces. The fifth column from the end is the
    // "emb" column.
    const QStringList fonts = test::runTool("pdffonts", {pdf}).split('\n').mid(2);
    int fontCount = 0;
    for (const QString& line : fonts) {
        if (line.trimmed().isEmpty()) continue;
        ++fontCount;
        const QStringList cols = line.split(' ', Qt::SkipEmptyParts);
        QVERIFY2(cols.size() >= 5 && cols[cols.size() - 5] == "yes", qPrintable(line));
    }
    QVERIFY(fontCount >= 2);  // regular and bold Liberation Sans

    const QStringList pages = test::pdfPagesText(pdf);
    QCOMPARE(pages.size(), doc.pageCount());
    QVERIFY(pages[0].contains("TITULO DO RELATORIO"));
    QVERIFY(pages.last().contains("Rodape da pagina"));

    // Reads the file back with PoDoFo. The first outline item must be the report title, with one
    // child per page.
    PoDoFo::PdfMemDocument read;
    read.Load(pdf.toLocal8Bit().constData());
    PoDoFo::PdfOutlines* outlines = read.GetOutlines(false);
    QVERIFY(outlines && outlines->First());
    QCOMPARE(QString::fromStdString(outlines->First()->GetTitle().GetStringUtf8()),
             QString("Relatório de teste"));
    int pageNodes = 0;
    for (auto* n = outlines->First()->First(); n; n = n->Next())
        ++pageNodes;
    QCOMPARE(pageNodes, doc.pageCount());
}

void TestReportEngine::unwritableOutputIsReported() {
    Fixture fx(items(3));
    Report r = sampleReport();
    const Document doc = layoutReport(r, fx.pipes);
    QTemporaryDir dir;
    // A path inside folders that do not exist, so the file cannot be created.
    const QString missing = dir.filePath("nao/existe/saida.pdf");
    QString error;
    QVERIFY(!exportPdf(doc, missing, &error));
    QVERIFY2(error.startsWith("Não foi possível gravar"), qPrintable(error));
    // A failed export must leave no file behind in the folder.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());  // no partial file left behind
    // A file already there is replaced whole.
    const QString pdf = dir.filePath("saida.pdf");
    // A file with unrelated bytes already at the target path. After export, the page count proves
    // its content was replaced, and the folder listing proves no extra file remains.
    QFile old(pdf);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("antigo");
    old.close();
    QVERIFY(exportPdf(doc, pdf, &error));
    QCOMPARE(test::pdfPageCount(pdf), doc.pageCount());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"saida.pdf"});
}

void TestReportEngine::richTextPrintsItsText_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("printed");
    // Text without an RTF header is returned unchanged, braces and control words included.
    QTest::newRow("plain") << "AQUISIÇÃO {de} material\\par"
                           << "AQUISIÇÃO {de} material\\par";
    // The font and colour tables are dropped. Formatting groups such as the bold one keep their
    // text. The first \par becomes a line break, and the final one adds nothing.
    QTest::newRow("rtf") << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0"
                            "\\blue0;}\\pard\\f0\\fs16 Aquisi\\'e7\\'e3o de {\\b material}\\par"
                            " segunda linha\\par}"
                         << "Aquisição de material\nsegunda linha";
    QTest::newRow("unicode and escapes")
        << "{\\rtf1{\\*\\generator Editor;}\\uc1\\u8364?\\~5 \\{x\\}\\tab y}"
        << "€\u00a05 {x}\ty";
}

void TestReportEngine::richTextPrintsItsText() {
    QFETCH(QString, stored);
    QFETCH(QString, printed);
    QCOMPARE(richTextToPlain(stored), printed);
    // Through a rich-text box of a report.
    Report r;
    Band& b = r.addBand(BandKind::Title, 10);
    Element e = field(ElementKind::RichText, "ppHead", "NOTE", 0, 0, 150);
    e.wordWrap = true;
    e.stretch = true;
    b.elements.push_back(e);
    MemoryPipeline head({"NOTE"}, {{stored}});
    const Document doc = layoutReport(r, {{"ppHead", &head}});
    QCOMPARE(doc.pageLines(0).join('\n'), printed);
}

void TestReportEngine::figuresShrinkThenPassTheirBoxNeverCut_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<int>("align");
    QTest::addColumn<bool>("autoSize");
    // For example, 0.85 makes the box 85 % as wide as the value printed at the design size of 8
    // pt.
    QTest::addColumn<double>("boxAt8pt");   // box width as a share of the text's width at 8 pt
    QTest::addColumn<QString>("expected");  // "design", "shrunk", "passes" or "cut"
    // Alignment is stored as an int so it fits an ordinary QTest column.
    const int right = int(HAlign::Right), left = int(HAlign::Left), centre = int(HAlign::Center);
    const QVariant big = 987654321987.65;
    const QString bigText = "987654321987.65";
    // 1.1 fits at design size. 0.85 and 0.9 fit once the font shrinks. 0.5 is too narrow even at
    // the smallest size, so a number spills past the box while plain text is clipped.
    QTest::newRow("fits") << big << bigText << right << false << 1.1 << "design";
    QTest::newRow("shrinks") << big << bigText << right << false << 0.85 << "shrunk";
    QTest::newRow("box sized to its text shrinks inside its box")
        << big << bigText << right << true << 0.85 << "shrunk";
    QTest::newRow("integer shrinks")
        << QVariant(123456789) << "123456789" << centre << false << 0.9 << "shrunk";
    QTest::newRow("passes on the left of a right-aligned box")
        << big << bigText << right << false << 0.5 << "passes";
    QTest::newRow("passes on the right of a left-aligned box")
        << big << bigText << left << false << 0.5 << "passes";
    QTest::newRow("passes on both sides of a centred box")
        << big << bigText << centre << false << 0.5 << "passes";
    QTest::newRow("text keeps its clipping")
        << QVariant("ABCDEFGHIJKLMNOP") << "ABCDEFGHIJKLMNOP" << right << false << 0.5 << "cut";
}

void TestReportEngine::figuresShrinkThenPassTheirBoxNeverCut() {
    QFETCH(QVariant, value);
    QFETCH(QString, printed);
    QFETCH(int, align);
    QFETCH(bool, autoSize);
    QFETCH(double, boxAt8pt);
    QFETCH(QString, expected);
    const FontSpec design{};
    // The box width in mm, from the text's width at the design font. For example, a 30 mm wide
    // value with boxAt8pt 0.85 gets a 25.5 mm box.
    const double boxWidth = refToMm(textWidth(printed, design)) * boxAt8pt;
    Report r;
    Band& b = r.addBand(BandKind::Title, 10);
    Element e = field(ElementKind::DBText, "ppHead", "V", 50, 2, boxWidth);
    e.align = HAlign(align);
    e.autoSize = autoSize;
    b.elements.push_back(e);
    // A neighbour at design size on the same line, for the baseline.
    b.elements.push_back(labelAt("Vizinho", 2));
    MemoryPipeline head({"V"}, {{value}});
    const Document doc = layoutReport(r, {{"ppHead", &head}});
    const Primitive* figure = nullptr;
    const Primitive* neighbour = nullptr;
    // The title band holds only these two texts, so whichever text primitive is not "Vizinho" is
    // taken as the figure.
    for (const Primitive& p : doc.pages[0].items) {
        if (p.type != Primitive::Type::Text) continue;
        (p.text == "Vizinho" ? neighbour : figure) = &p;
    }
    QVERIFY(figure && neighbour);
    // Box edges in layout units: the 6.35 mm margin plus the element's x of 50 mm, then plus the
    // box width.
    const double boxLeft = mmToRef(6.35 + 50), boxRight = boxLeft + mmToRef(boxWidth);
    const double tol = 1;
    if (expected == "cut") {
        // Plain text keeps its 8 pt size and shows a shorter leading part that stays inside its
        // box.
        QVERIFY(printed.startsWith(figure->text) && figure->text.size() < printed.size());
        QCOMPARE(figure->font.pointSize, 8.0);
        QVERIFY(figure->rect.left() >= boxLeft - tol && figure->rect.right() <= boxRight + tol);
        return;
    }
    QCOMPARE(figure->text, printed);
    // Same baseline as the neighbour, whatever the size.
    QVERIFY(qAbs((figure->origin.y() + fontAscent(figure->font)) -
                 (neighbour->origin.y() + fontAscent(neighbour->font))) < tol);
    if (expected == "design") {
        QCOMPARE(figure->font.pointSize, 8.0);
    } else if (expected == "shrunk") {
        QVERIFY2(figure->font.pointSize < 8 && figure->font.pointSize >= kMinFigurePt,
                 qPrintable(QString::number(figure->font.pointSize)));
        // The largest tenth of a point that fits.
        FontSpec bigger = figure->font;
        // One tenth of a point more must overflow the box.
        bigger.pointSize += 0.1;
        QVERIFY(textWidth(printed, bigger) > mmToRef(boxWidth));
    } else {
        // Even at the smallest allowed size the figure is too wide, so it keeps that size and
        // prints whole.
        QCOMPARE(figure->font.pointSize, kMinFigurePt);
    }
    if (expected != "passes") {
        QVERIFY(figure->rect.left() >= boxLeft - tol && figure->rect.right() <= boxRight + tol);
        return;
    }
    // Overflow follows the alignment: a right-aligned figure keeps its right edge and grows left,
    // a left-aligned one keeps its left edge, and a centred one keeps its centre and passes both
    // edges.
    switch (HAlign(align)) {
        case HAlign::Right:
            QVERIFY(qAbs(figure->rect.right() - boxRight) < tol && figure->rect.left() < boxLeft);
            break;
        case HAlign::Left:
            QVERIFY(qAbs(figure->rect.left() - boxLeft) < tol && figure->rect.right() > boxRight);
            break;
        case HAlign::Center:
            QVERIFY(figure->rect.left() < boxLeft && figure->rect.right() > boxRight);
            QVERIFY(qAbs(figure->rect.center().x() - (boxLeft + boxRight) / 2) < tol);
            break;
    }
}

// QTEST_MAIN supplies main() and runs every slot. The moc include is needed because a Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestReportEngine)
#include "test_reportengine.moc"
