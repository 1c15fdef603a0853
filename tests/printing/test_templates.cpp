// Layout templates: the model written and read back whole, every kind of broken template refused
// with its reason, where templates are found and saved, and prints made through them (the
// program's steps before a print acting on the loaded objects).

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "printing/pipelinefields.h"
#include "printing/reportscript.h"
#include "templatefixture.h"

using namespace printing;
using namespace printing::test;

namespace {

QJsonObject dbText(const QString& pipeline, const QString& field) {
    return {{"kind", "DBText"},
            {"pipeline", pipeline},
            {"field", field},
            {"width", 20},
            {"height", 3.4}};
}

// A template of one detail band holding `element`.
QByteArray templateWith(const QJsonObject& element, const QJsonValue& version = 1,
                        const QJsonArray& moreBands = {}) {
    QJsonArray bands{
        QJsonObject{{"kind", "Detail"}, {"height", 8}, {"elements", QJsonArray{element}}}};
    for (const QJsonValue& b : moreBands)
        bands.append(b);
    const QJsonObject report{{"name", "Relatorio"}, {"mainPipeline", "ppItens"}, {"bands", bands}};
    QJsonObject root{{"format", "PRENDAL.LAY"}, {"report", report}};
    if (!version.isUndefined()) root.insert("version", version);
    return QJsonDocument(root).toJson();
}

QJsonObject nestedRegions(int depth) {
    QJsonObject inner{{"kind", "Label"}, {"caption", "fundo"}};
    for (int i = 0; i < depth; ++i)
        inner = QJsonObject{{"kind", "Region"}, {"children", QJsonArray{inner}}};
    return inner;
}

// Every value an element can hold, none at its default.
Element everyValue() {
    Element e;
    e.kind = ElementKind::Variable;
    e.name = "Variavel";
    e.x = 1.25;
    e.y = -2.5;
    e.width = 33.3;
    e.height = 4.4;
    e.visible = false;
    e.font = FontSpec{"Times New Roman", 9.5, true, true};
    e.align = HAlign::Center;
    e.autoSize = true;
    e.wordWrap = true;
    e.stretch = true;
    e.caption = "último valor \"entre aspas\"\n2ª linha";
    e.pipeline = kPpFornec;
    e.field = "CIDADE";
    e.displayFormat = "#,0.0";
    e.script = "Value = '(' + TavornelExtenso(DBCalc1.Value) + ')';\r\n// fim";
    e.vertical = true;
    e.lineStyle = LineStyle::Dotted;
    e.penWidthPt = 1.5;
    e.parentHeight = true;
    e.alignBottom = true;
    e.shiftRelativeTo = {"memA", "memB"};
    return e;
}

struct CliResult {
    int code;
    QString out, err;
};

CliResult cli(const QStringList& args, const QString& dataHome) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", dataHome);
    // Without a runtime folder Qt warns on stderr, which the tests read.
    static QTemporaryDir runtime;
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PRENDAL_BUILD_DIR "/tools/prendal-cli"), args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QString refusal(const QString& path, const QString& reason) {
    return QString(
               "O modelo de layout \"%1\" não pode ser usado: %2.\nCorrija ou exclua o "
               "arquivo; sem ele, vale o layout do programa.")
        .arg(path, reason);
}

}  // namespace

class TestTemplates : public QObject {
    Q_OBJECT
  private slots:
    void everyLayoutReadsBackEqual_data();
    void everyLayoutReadsBackEqual();
    void everyValueReadsBack();
    void comparisonSeesEveryValue_data();
    void comparisonSeesEveryValue();
    void copyIsIndependent();
    void brokenTemplatesAreRefused_data();
    void brokenTemplatesAreRefused();

    void foundBesideProgramThenInUserFolder_data();
    void foundBesideProgramThenInUserFolder();
    void savedBesideProgramOnlyWhenItsOwn_data();
    void savedBesideProgramOnlyWhenItsOwn();
    void failedSaveKeepsTheOldFile_data();
    void failedSaveKeepsTheOldFile();

    void printUsesTheTemplateAndItsLabels();
    void renamedDateLabelPrintsItsOwnText_data();
    void renamedDateLabelPrintsItsOwnText();
    void refusedTemplateStopsThePrint_data();
    void refusedTemplateStopsThePrint();
    void endlessScriptIsInterrupted();
    void scriptOutOfTimeIsNotRunAgain();

    void cliPrintsWithTemplate();
    void cliRefusesBrokenTemplate();
};

void TestTemplates::everyLayoutReadsBackEqual_data() {
    QTest::addColumn<int>("n");
    for (int n = 1; n <= 4; ++n)
        QTest::newRow(qPrintable(QString::number(n))) << n;
}

void TestTemplates::everyLayoutReadsBackEqual() {
    QFETCH(int, n);
    const std::unique_ptr<Report> built = buildLayout(n);
    const QByteArray json = templateToJson(*built);
    std::unique_ptr<Report> back;
    const TemplateResult r = templateFromJson(json, back);
    QVERIFY2(r, qPrintable(r.reason));
    QVERIFY(sameDesign(*built, *back));
    // Written again, byte for byte the same: nothing drifts from one save to the next.
    QCOMPARE(templateToJson(*back), json);
    if (n >= 3) QVERIFY(back->find("subItensDoLote" + QString(n == 4 ? "1" : ""))->subReport);
}

void TestTemplates::everyValueReadsBack() {
    Report r;
    r.name = "Rel";
    r.title = "Título";
    r.mainPipeline = kPpItens;
    r.page = PageSetup{200, 280, 10};
    Band& d = r.addBand(BandKind::Detail, 12.5);
    d.closeAtPageBreak = true;
    d.elements.push_back(everyValue());
    Element region;
    region.kind = ElementKind::Region;
    region.name = "reg";
    region.children = {everyValue()};
    d.elements.push_back(region);
    Element sub;
    sub.kind = ElementKind::SubReport;
    sub.subReport = std::make_shared<Report>();
    sub.subReport->name = "Filho";
    sub.subReport->mainPipeline = kPpItensDoLote;
    sub.subReport->outlineNode = "Nó";
    sub.subReport->outlineField = "ITEMORC";
    sub.subReport->addBand(BandKind::Title, 5).elements.push_back(everyValue());
    d.elements.push_back(sub);

    std::unique_ptr<Report> back;
    const TemplateResult res = templateFromJson(templateToJson(r), back);
    QVERIFY2(res, qPrintable(res.reason));
    QVERIFY(sameDesign(r, *back));
}

void TestTemplates::comparisonSeesEveryValue_data() {
    // The read-back tests are only as strong as the comparison: it must see each value.
    QTest::addColumn<std::function<void(Element&)>>("change");
    using Fn = std::function<void(Element&)>;
    QTest::newRow("kind") << Fn([](Element& e) { e.kind = ElementKind::Label; });
    QTest::newRow("name") << Fn([](Element& e) { e.name += "x"; });
    QTest::newRow("x") << Fn([](Element& e) { e.x += 0.1; });
    QTest::newRow("y") << Fn([](Element& e) { e.y += 0.1; });
    QTest::newRow("width") << Fn([](Element& e) { e.width += 0.1; });
    QTest::newRow("height") << Fn([](Element& e) { e.height += 0.1; });
    QTest::newRow("visible") << Fn([](Element& e) { e.visible = !e.visible; });
    QTest::newRow("family") << Fn([](Element& e) { e.font.family = "Arial"; });
    QTest::newRow("size") << Fn([](Element& e) { e.font.pointSize = 8; });
    QTest::newRow("bold") << Fn([](Element& e) { e.font.bold = false; });
    QTest::newRow("italic") << Fn([](Element& e) { e.font.italic = false; });
    QTest::newRow("align") << Fn([](Element& e) { e.align = HAlign::Left; });
    QTest::newRow("autoSize") << Fn([](Element& e) { e.autoSize = false; });
    QTest::newRow("wordWrap") << Fn([](Element& e) { e.wordWrap = false; });
    QTest::newRow("stretch") << Fn([](Element& e) { e.stretch = false; });
    QTest::newRow("caption") << Fn([](Element& e) { e.caption.clear(); });
    QTest::newRow("pipeline") << Fn([](Element& e) { e.pipeline = kPpItens; });
    QTest::newRow("field") << Fn([](Element& e) { e.field = "UF"; });
    QTest::newRow("format") << Fn([](Element& e) { e.displayFormat.clear(); });
    QTest::newRow("script") << Fn([](Element& e) { e.script.clear(); });
    QTest::newRow("vertical") << Fn([](Element& e) { e.vertical = false; });
    QTest::newRow("lineStyle") << Fn([](Element& e) { e.lineStyle = LineStyle::Solid; });
    QTest::newRow("penWidth") << Fn([](Element& e) { e.penWidthPt = 0.75; });
    QTest::newRow("parentHeight") << Fn([](Element& e) { e.parentHeight = false; });
    QTest::newRow("alignBottom") << Fn([](Element& e) { e.alignBottom = false; });
    QTest::newRow("shiftRelativeTo") << Fn([](Element& e) { e.shiftRelativeTo.pop_back(); });
    QTest::newRow("child") << Fn([](Element& e) { e.children.push_back(Element{}); });
    QTest::newRow("child report") << Fn([](Element& e) {
        e.subReport = std::make_shared<Report>();
        e.subReport->name = "Outro";
    });
}

void TestTemplates::comparisonSeesEveryValue() {
    QFETCH(std::function<void(Element&)>, change);
    Report a;
    a.addBand(BandKind::Summary, 10).elements.push_back(everyValue());
    std::unique_ptr<Report> b = cloneReport(a);
    QVERIFY(sameDesign(a, *b));
    change(b->bands[0].elements[0]);
    QVERIFY(!sameDesign(a, *b));
}

void TestTemplates::copyIsIndependent() {
    // The designer edits a copy: the layout in use keeps its child report as it was.
    std::unique_ptr<Report> layout = buildLayout(3);
    std::unique_ptr<Report> copy = cloneReport(*layout);
    QVERIFY(sameDesign(*layout, *copy));
    copy->find("memMarca")->field = "DISC1";
    QCOMPARE(layout->find("memMarca")->field, QString("MARCA"));
}

void TestTemplates::brokenTemplatesAreRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TemplateProblem>("problem");
    QTest::addColumn<QString>("reason");
    const QString invalid = "não é um modelo de layout válido (%1)";
    const QString at = "relatório, banda detalhe, elemento 1";

    QTest::newRow("not JSON") << QByteArray("{\n  \"format\": \"PRENDAL.LAY\",\n  \"version\" 1\n}")
                              << TemplateProblem::Corrupt
                              << invalid.arg("falta \":\" depois de um nome, linha 3, coluna 14");
    QTest::newRow("cut short") << templateWith(dbText("ppItens", "QTD")).left(60)
                               << TemplateProblem::Corrupt
                               << invalid.arg("texto não terminado, linha 4, coluna 14");
    QTest::newRow("empty file") << QByteArray() << TemplateProblem::Corrupt
                                << invalid.arg("valor inválido, linha 1, coluna 1");
    QTest::newRow("another JSON") << QByteArray(R"({"format": "outro", "version": 1})")
                                  << TemplateProblem::Corrupt
                                  << QString("não é um modelo de layout do Prendal");
    QTest::newRow("a list") << QByteArray("[1, 2]") << TemplateProblem::Corrupt
                            << QString("não é um modelo de layout do Prendal");
    QTest::newRow("no version") << templateWith(dbText("ppItens", "QTD"), QJsonValue::Undefined)
                                << TemplateProblem::Corrupt
                                << invalid.arg("versão do formato ausente ou inválida");
    QTest::newRow("version 1.5") << templateWith(dbText("ppItens", "QTD"), 1.5)
                                 << TemplateProblem::Corrupt
                                 << invalid.arg("versão do formato ausente ou inválida");
    QTest::newRow("newer version")
        << templateWith(dbText("ppItens", "QTD"), 2) << TemplateProblem::NewerVersion
        << QString(
               "foi gravado por uma versão mais nova do programa (formato 2; esta versão lê "
               "até o formato 1)");
    QTest::newRow("unknown pipeline")
        << templateWith(dbText("ppClientes", "NOME")) << TemplateProblem::UnknownSource
        << QString("usa o pipeline \"ppClientes\", que não existe");
    QTest::newRow("unknown field")
        << templateWith(dbText("ppItens", "SENHA")) << TemplateProblem::UnknownSource
        << QString("usa o campo \"SENHA\" do pipeline \"ppItens\", que não existe");
    QTest::newRow("field of another pipeline")
        << templateWith(dbText("ppItensDoLote", "DESCRICAO")) << TemplateProblem::UnknownSource
        << QString("usa o campo \"DESCRICAO\" do pipeline \"ppItensDoLote\", que não existe");
    QTest::newRow("sum of an unknown field")
        << templateWith({{"kind", "Calc"}, {"pipeline", "ppItens"}, {"field", "TOTAL_GERAL"}})
        << TemplateProblem::UnknownSource
        << QString("usa o campo \"TOTAL_GERAL\" do pipeline \"ppItens\", que não existe");
    QTest::newRow("field without pipeline")
        << templateWith({{"kind", "DBText"}, {"field", "QTD"}}) << TemplateProblem::Corrupt
        << invalid.arg(at + ": campo \"QTD\" sem pipeline");
    // Nothing in a template names a file, a command or an address the program would open.
    QTest::newRow("image from a file")
        << templateWith({{"kind", "Image"}}) << TemplateProblem::Corrupt
        << invalid.arg(at + ": tipo de elemento desconhecido \"Image\"");
    QTest::newRow("link") << templateWith({{"kind", "Label"}, {"url", "https://example.com/x.exe"}})
                          << TemplateProblem::Corrupt
                          << invalid.arg(at + ": propriedade desconhecida \"url\"");
    QTest::newRow("output file") <<
        [] {
            QJsonObject root =
                QJsonDocument::fromJson(templateWith(dbText("ppItens", "QTD"))).object();
            root.insert("outputFile", "/tmp/x.pdf");
            return QJsonDocument(root).toJson();
        }() << TemplateProblem::Corrupt
                                 << invalid.arg("propriedade desconhecida \"outputFile\"");
    QTest::newRow("no kind") << templateWith({{"caption", "x"}}) << TemplateProblem::Corrupt
                             << invalid.arg(at + ": falta \"kind\"");
    QTest::newRow("x as text") << templateWith({{"kind", "Label"}, {"x", "10"}})
                               << TemplateProblem::Corrupt
                               << invalid.arg(at + ": \"x\" deve ser um número de -2000 a 2000");
    QTest::newRow("font of 0 pt")
        << templateWith({{"kind", "Label"}, {"name", "lbX"}, {"font", QJsonObject{{"size", 0}}}})
        << TemplateProblem::Corrupt
        << invalid.arg(at + " (lbX): \"size\" deve ser um número de 1 a 200");
    QTest::newRow("band a kilometre tall")
        << templateWith({{"kind", "Label"}}, 1, {QJsonObject{{"kind", "Summary"}, {"height", 1e6}}})
        << TemplateProblem::Corrupt
        << invalid.arg("relatório, banda sumário: \"height\" deve ser um número de 0 a 2000");
    QTest::newRow("band twice") << templateWith({{"kind", "Label"}}, 1,
                                                {QJsonObject{{"kind", "Detail"}}})
                                << TemplateProblem::Corrupt
                                << invalid.arg("relatório, banda detalhe repetida");
    QTest::newRow("unknown band") << templateWith({{"kind", "Label"}}, 1,
                                                  {QJsonObject{{"kind", "GroupHeader"}}})
                                  << TemplateProblem::Corrupt
                                  << invalid.arg(
                                         "relatório: tipo de banda desconhecido \"GroupHeader\"");
    QTest::newRow("regions nested too deep")
        << templateWith(nestedRegions(9)) << TemplateProblem::Corrupt
        << invalid.arg(at +
                       ", elemento 1, elemento 1, elemento 1, elemento 1, elemento 1, "
                       "elemento 1, elemento 1, elemento 1: regiões aninhadas demais");
    QTest::newRow("children of a label")
        << templateWith(
               {{"kind", "Label"}, {"children", QJsonArray{QJsonObject{{"kind", "Line"}}}}})
        << TemplateProblem::Corrupt
        << invalid.arg(at + ": só uma região tem elementos dentro de si");
    QTest::newRow("sub-report without report")
        << templateWith({{"kind", "SubReport"}}) << TemplateProblem::Corrupt
        << invalid.arg(at + ": sub-relatório sem definição");
    QTest::newRow("sub-report outline field")
        << templateWith({{"kind", "SubReport"},
                         {"subReport", QJsonObject{{"mainPipeline", "ppItensDoLote"},
                                                   {"outlineField", "LOTE_X"}}}})
        << TemplateProblem::UnknownSource
        << QString("usa o campo \"LOTE_X\" do pipeline \"ppItens\", que não existe");
}

void TestTemplates::brokenTemplatesAreRefused() {
    QFETCH(QByteArray, bytes);
    QFETCH(TemplateProblem, problem);
    QFETCH(QString, reason);
    std::unique_ptr<Report> out;
    const TemplateResult r = templateFromJson(bytes, out);
    QCOMPARE(r.reason, reason);
    QCOMPARE(r.problem, problem);
    QVERIFY(!out);
}

void TestTemplates::foundBesideProgramThenInUserFolder_data() {
    QTest::addColumn<bool>("inProgram");
    QTest::addColumn<bool>("inUser");
    QTest::newRow("both") << true << true;
    QTest::newRow("beside the program") << true << false;
    QTest::newRow("user folder") << false << true;
    QTest::newRow("none") << false << false;
}

void TestTemplates::foundBesideProgramThenInUserFolder() {
    QFETCH(bool, inProgram);
    QFETCH(bool, inUser);
    WithTemplates t;
    if (inProgram)
        t.writeLayout(2, t.besideProgram(2),
                      [](Report& r) { r.find("lbDesc1")->name = "lbPrograma"; });
    if (inUser)
        t.writeLayout(2, t.inUserFolder(2),
                      [](Report& r) { r.find("lbDesc1")->name = "lbUsuario"; });
    // Another layout's file is not this one's.
    t.writeLayout(1, t.besideProgram(1));
    const QString expected = inProgram ? t.besideProgram(2)
                             : inUser  ? t.inUserFolder(2)
                                       : QString();
    QCOMPARE(t.store->find(2), expected);
    QCOMPARE(t.store->load(2, t.reports), inProgram || inUser);
    Report& l = t.reports.layout(2);
    QCOMPARE(bool(l.find("lbPrograma")), inProgram);
    QCOMPARE(bool(l.find("lbUsuario")), !inProgram && inUser);
    QCOMPARE(bool(l.find("lbDesc1")), !inProgram && !inUser);
}

void TestTemplates::savedBesideProgramOnlyWhenItsOwn_data() {
    QTest::addColumn<bool>("programWritable");
    QTest::newRow("program of its own") << true;
    QTest::newRow("installed program") << false;
}

void TestTemplates::savedBesideProgramOnlyWhenItsOwn() {
    QFETCH(bool, programWritable);
    WithTemplates t({}, programWritable);
    QVERIFY(!QFileInfo::exists(t.user));  // the user's folder is made by the first save only
    Report& layout = t.reports.layout(3);
    layout.find("memMarca")->caption = "x";
    const QString saved = t.store->save(3, layout);
    QCOMPARE(saved, programWritable ? t.besideProgram(3) : t.inUserFolder(3));
    QCOMPARE(QFileInfo::exists(t.user), !programWritable);
    QVERIFY(!QFileInfo::exists(programWritable ? t.inUserFolder(3) : t.besideProgram(3)));
    // Through a temporary file renamed into place, leaving nothing else behind.
    QCOMPARE(QDir(QFileInfo(saved).absolutePath()).entryList(QDir::Files),
             QStringList{"PRENDAL.LAY3"});
    QCOMPARE(t.fs.steps.back(), std::string("sync"));
    std::unique_ptr<Report> back = t.store->read(saved);
    QVERIFY(sameDesign(layout, *back));
}

void TestTemplates::failedSaveKeepsTheOldFile_data() {
    QTest::addColumn<bool>("failRename");
    QTest::addColumn<QString>("reason");
    QTest::newRow("full disk") << false << "Não foi possível gravar o arquivo";
    QTest::newRow("rename refused") << true << "Não foi possível renomear o arquivo";
}

void TestTemplates::failedSaveKeepsTheOldFile() {
    QFETCH(bool, failRename);
    QFETCH(QString, reason);
    WithTemplates t;
    t.writeLayout(1, t.besideProgram(1));
    const QByteArray before = readBytes(t.besideProgram(1));
    t.fs.failWrite = !failRename;
    t.fs.failRename = failRename;
    try {
        t.store->save(1, t.reports.layout(1));
        QFAIL("saved");
    } catch (const TemplateError& e) {
        QVERIFY2(e.message().startsWith(QString("O layout não foi salvo em \"%1\".\n%2 \"")
                                            .arg(t.besideProgram(1), reason)),
                 qPrintable(e.message()));
    }
    QCOMPARE(readBytes(t.besideProgram(1)), before);
    QCOMPARE(QDir(t.program).entryList(QDir::Files), QStringList{"PRENDAL.LAY1"});
}

void TestTemplates::printUsesTheTemplateAndItsLabels() {
    Quote q;
    q.codif = 123;  // a registered supplier: the updating title, the code shown
    WithTemplates t(q);
    t.writeLayout(2, t.besideProgram(2), [](Report& r) {
        r.find("regFor1")->children[2].caption = "Razão Social";
        // Saved under the other supplier mode: the print's own mode wins.
        r.find("lbDesc1")->caption = kTituloProposta;
        r.find("lbCodigo1")->visible = false;
        r.find("txCodigo1")->visible = false;
        // Moved down 20 mm: the template's positions are used.
        r.find("RelatorioData")->y += 20;
    });
    QTemporaryDir out;
    const QString text = t.print(2, out.filePath("p.pdf")).join('\n');
    QCOMPARE(t.previews, 1);
    QVERIFY2(text.contains("Razão Social") && !text.contains("Nome da Empresa"), qPrintable(text));
    QVERIFY(text.contains(kTituloAtualizacao));
    QCOMPARE(text.count("Código"), 2);  // the supplier's code and the column caption
    // The place-and-date label of the loaded layout is written as in the built-in one.
    QVERIFY(text.contains("SÃO PAULO, 05 de março de 2024."));
    QVERIFY(!text.contains("RelatorioData"));
    const auto words = pdfWords(out.filePath("p.pdf"));
    double dateTop = 0, signatureTop = 0;
    for (const PdfWord& w : words) {
        if (w.text == "março") dateTop = w.yMin;
        if (w.text == "JOÃO") signatureTop = w.yMin;
    }
    // Built in, the date stands 11 mm above the name under the signature; moved, 9 mm below it.
    QVERIFY2(dateTop > signatureTop + 8 * 72 / 25.4,
             qPrintable(QString::number(dateTop - signatureTop)));
}

void TestTemplates::renamedDateLabelPrintsItsOwnText_data() {
    QTest::addColumn<std::function<void(Element&)>>("change");
    QTest::addColumn<QString>("printed");
    using Fn = std::function<void(Element&)>;
    QTest::newRow("renamed") << Fn([](Element& e) {
        e.name = "lbLocalData";
        e.caption = "Brasília, na data da assinatura.";
    }) << "Brasília, na data da assinatura.";
    QTest::newRow("now a data text") << Fn([](Element& e) {
        e.kind = ElementKind::DBText;
        e.pipeline = kPpFornec;
        e.field = "UF";
    }) << "SP";
}

void TestTemplates::renamedDateLabelPrintsItsOwnText() {
    QFETCH(std::function<void(Element&)>, change);
    QFETCH(QString, printed);
    WithTemplates t;
    t.writeLayout(1, t.besideProgram(1), [&](Report& r) { change(*r.find("RelatorioData")); });
    QTemporaryDir out;
    const QStringList lines = t.print(1, out.filePath("p.pdf")).join('\n').split('\n');
    QVERIFY(!lines.filter(printed).isEmpty());
    QVERIFY(lines.filter("de março de 2024").isEmpty());
}

void TestTemplates::refusedTemplateStopsThePrint_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("does not parse")
        << QByteArray("{ \"format\": ")
        << "não é um modelo de layout válido (objeto não terminado, linha 1, coluna 13)";
    QTest::newRow("newer version") << templateWith(dbText("ppItens", "QTD"), 7)
                                   << "foi gravado por uma versão mais nova do programa (formato "
                                      "7; esta versão lê até o formato 1)";
    QTest::newRow("unknown field")
        << templateWith(dbText("ppFornec", "SENHA"))
        << "usa o campo \"SENHA\" do pipeline \"ppFornec\", que não existe";
    QTest::newRow("too large") << QByteArray()
                               << "o arquivo tem mais de 16 MB, grande demais para um layout";
}

void TestTemplates::refusedTemplateStopsThePrint() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    WithTemplates t;
    // Something customised in memory first: a refusal leaves it as it is.
    t.reports.layout(1).find("lbCredito")->caption = "CRÉDITO DA SESSÃO";
    const std::unique_ptr<Report> before = cloneReport(t.reports.layout(1));
    const QString path = t.besideProgram(1);
    writeBytes(path, bytes);
    if (bytes.isEmpty()) QFile(path).resize(kTemplateMaxBytes + 1);
    try {
        t.flow->printLayout(1, "SÃO PAULO", dayCount(2024, 3, 5), dayCount(2025, 1, 2));
        QFAIL("printed");
    } catch (const TemplateError& e) {
        QCOMPARE(e.message(), refusal(path, reason));
    }
    QCOMPARE(t.previews, 0);
    QVERIFY(sameDesign(t.reports.layout(1), *before));
    // Without the file, the next print uses the layout in memory.
    QVERIFY(QFile::remove(path));
    QTemporaryDir out;
    const QString text = t.print(1, out.filePath("p.pdf")).join('\n');
    QCOMPARE(t.previews, 1);
    QVERIFY(text.contains("CRÉDITO DA SESSÃO"));
}

void TestTemplates::endlessScriptIsInterrupted() {
    WithTemplates t;
    t.writeLayout(1, t.besideProgram(1),
                  [](Report& r) { r.find("Variable1")->script = "while (true) {}"; });
    QTemporaryDir out;
    const QString text = t.print(1, out.filePath("p.pdf")).join('\n');
    const QString value = t.reports.layout(1).find("Variable1")->caption;
    QVERIFY2(value.contains("interrupted", Qt::CaseInsensitive), qPrintable(value));
    QVERIFY(text.contains(value));
    // The rest of the proposal printed.
    QVERIFY(text.contains("SÃO PAULO, 05 de março de 2024."));
}

void TestTemplates::scriptOutOfTimeIsNotRunAgain() {
    // In a detail band a runaway script would take its time limit once per record.
    ReportScript engine;
    engine.setTimeLimitMs(100);
    const QString script = "vezes = (typeof vezes == 'number' ? vezes : 0) + 1; while (true) {}";
    const QString first = engine.runVariable(script);
    QVERIFY(first.contains("interrupted", Qt::CaseInsensitive));
    QCOMPARE(engine.runVariable(script), first);
    QCOMPARE(engine.evaluate("vezes").toInt(), 1);
    // Other scripts still run.
    QCOMPARE(engine.runVariable("Value = vezes + 1;"), QString("2"));
}

void TestTemplates::cliPrintsWithTemplate() {
    QTemporaryDir dir;
    const QString data = dir.filePath("dados");
    const QString path = data + "/prendal/PRENDAL.LAY1";
    std::unique_ptr<Report> r = buildLayout(1);
    r->find("lbCredito")->caption = "MODELO DE TESTE";
    writeBytes(path, templateToJson(*r));
    const std::string file = writeQuote(Quote{}, dir.filePath("C.cot").toStdString());
    const QString pdf = dir.filePath("p.pdf");
    const CliResult res =
        cli({"print", QString::fromStdString(file), "--layout", "1", "--pdf", pdf}, data);
    QCOMPARE(res.err, QString());
    QCOMPARE(res.code, 0);
    QCOMPARE(res.out, QString("Layout 1: modelo %1\n%2: 1 página(s)\n").arg(path, pdf));
    QVERIFY(pdfPagesText(pdf).join('\n').contains("MODELO DE TESTE"));
}

void TestTemplates::cliRefusesBrokenTemplate() {
    QTemporaryDir dir;
    const QString data = dir.filePath("dados");
    const QString path = data + "/prendal/PRENDAL.LAY2";
    writeBytes(path, templateWith(dbText("ppItens", "QTD"), 3));
    const std::string file = writeQuote(Quote{}, dir.filePath("C.cot").toStdString());
    const QString pdf = dir.filePath("p.pdf");
    const CliResult res =
        cli({"print", QString::fromStdString(file), "--layout", "2", "--pdf", pdf}, data);
    QCOMPARE(res.code, 1);
    QCOMPARE(res.err, refusal(path,
                              "foi gravado por uma versão mais nova do programa (formato 3; "
                              "esta versão lê até o formato 1)") +
                          "\n");
    QVERIFY(res.out.isEmpty());
    QVERIFY(!QFile::exists(pdf));
}

QTEST_MAIN(TestTemplates)
#include "test_templates.moc"
