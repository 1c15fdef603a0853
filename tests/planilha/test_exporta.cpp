// The exported workbook: the columns the grid shows for each judgement kind and lot mode, typed
// cells, the columns to fill unlocked and coloured, the rest locked, the title row frozen, the
// lot items on a second sheet, reserved-quota rows marked, and a failed write that keeps the
// older file.

#include <QtTest>

#include <pugixml.hpp>

#include "planilha/colunas.h"
#include "planilha/exporta.h"
#include "planilhas.h"

using namespace testkit;
using planilhas::Caso;

Q_DECLARE_METATYPE(Caso)

namespace {

// Takes the texts of row 0, the title row; at(0) throws on a sheet with no rows.
QStringList titulos(const planilha::Folha& f) {
    QStringList out;
    for (const planilha::Celula& c : f.linhas.at(0))
        out << QString::fromStdString(c.texto);
    return out;
}

// Returns nullptr rather than throwing, so a test can assert that the sheet exists.
const planilha::Folha* folha(const planilha::Pasta& p, std::string_view nome) {
    for (const planilha::Folha& f : p.folhas)
        if (f.nome == nome) return &f;
    return nullptr;
}

// The style of one cell of a sheet part, as the workbook's styles describe it.
struct Estilo {
    // True only when the cell's xf has protection locked="0"; when the attribute is missing the
    // cell counts as locked.
    bool destravada = false;
    std::string cor;     // fill colour, "FFC0DCC0"; empty for none
    std::string numero;  // number format code
};

// Parses styles.xml and sheet1.xml, and also sheet2.xml when the package has it; otherwise
// folhas_[1] stays empty and folha(1) returns a null node.
class Livro {
  public:
    explicit Livro(const std::string& xlsx) {
        estilos_.load_string(arquivos::parte(xlsx, "xl/styles.xml").c_str());
        folhas_[0].load_string(arquivos::parte(xlsx, "xl/worksheets/sheet1.xml").c_str());
        const auto e = arquivos::entradas(xlsx);
        if (e.count("xl/worksheets/sheet2.xml"))
            folhas_[1].load_string(e.at("xl/worksheets/sheet2.xml").c_str());
    }
    pugi::xml_node folha(int i) const { return folhas_[i].document_element(); }

    // Takes the `s` index of the cell with that reference (0 when it has none), walks cellXfs to
    // that xf, follows its fillId to the fill colour, and looks its numFmtId up in the workbook's
    // own numFmts.
    Estilo estilo(int folha, const std::string& ref) const {
        unsigned s = 0;
        for (pugi::xml_node row : this->folha(folha).child("sheetData").children("row"))
            for (pugi::xml_node c : row.children("c"))
                if (ref == c.attribute("r").value()) s = c.attribute("s").as_uint();
        const pugi::xml_node raiz = estilos_.document_element();
        pugi::xml_node xf = raiz.child("cellXfs").first_child();
        // Walks by sibling: with s = 3 the loop moves three times from the first xf and lands on
        // the fourth.
        for (unsigned i = 0; i < s; ++i)
            xf = xf.next_sibling();
        Estilo out;
        out.destravada = std::string(xf.child("protection").attribute("locked").value()) == "0";
        pugi::xml_node fill = raiz.child("fills").first_child();
        for (unsigned i = 0; i < xf.attribute("fillId").as_uint(); ++i)
            fill = fill.next_sibling();
        out.cor = fill.child("patternFill").child("fgColor").attribute("rgb").value();
        // Only custom formats are listed under numFmts; a built-in id leaves `numero` empty.
        const unsigned fmt = xf.attribute("numFmtId").as_uint();
        for (pugi::xml_node n : raiz.child("numFmts").children("numFmt"))
            if (n.attribute("numFmtId").as_uint() == fmt)
                out.numero = n.attribute("formatCode").value();
        return out;
    }

  private:
    pugi::xml_document estilos_;
    pugi::xml_document folhas_[2];
};

}  // namespace

class TestExporta : public QObject {
    Q_OBJECT

  private slots:
    void colunas_data();
    void colunas();
    void celulasEProtecao();
    void itensDosLotes();
    void cotaReservada();
    void falhaAoGravarMantemOAnterior();
};

// Each kind extends the five base titles: Desconto and Acrescimo add an estimated total and a
// percentage, Agrupado puts "Lote" first, and Obra adds BDI and social-charge percentages at the
// end.
void TestExporta::colunas_data() {
    QTest::addColumn<Caso>("caso");
    QTest::addColumn<QStringList>("esperados");
    const QStringList base = {"Item", "Código", "Descrição", "Unidade", "Qtde"};
    QTest::newRow("preço") << Caso::Preco
                           << base + QStringList{"Valor Unitário", "Valor Total", "Marca / Modelo",
                                                 "Observação"};
    QTest::newRow("desconto") << Caso::Desconto
                              << base + QStringList{"Total Estimado", "% Desconto", "Valor Total",
                                                    "Marca / Modelo", "Observação"};
    QTest::newRow("acréscimo") << Caso::Acrescimo
                               << base + QStringList{"Total Estimado", "% Acréscimo", "Valor Total",
                                                     "Marca / Modelo", "Observação"};
    QTest::newRow("lotes agrupados")
        << Caso::Agrupado
        << QStringList{"Lote"} + base +
               QStringList{"Valor Unitário", "Valor Total", "Marca / Modelo", "Observação"};
    QTest::newRow("obra") << Caso::Obra
                          << base + QStringList{"Valor Unitário", "Valor Total",
                                                "Marca / Modelo", "Observação",
                                                "% BDI",          "% Encargos Sociais"};
}

void TestExporta::colunas() {
    QFETCH(Caso, caso);
    QFETCH(QStringList, esperados);
    Core c;
    TempDir dir;
    planilhas::abre(c, dir, caso);
    // One sheet named "Itens" with four rows: the titles and items 1 to 3.
    const planilha::Pasta p = planilha::lePlanilha(planilha::planilhaXlsx(c.p));
    QCOMPARE(p.folhas.size(), size_t(1));
    QCOMPARE(QString::fromStdString(p.folhas[0].nome), QStringLiteral("Itens"));
    QCOMPARE(titulos(p.folhas[0]), esperados);
    QCOMPARE(p.folhas[0].linhas.size(), size_t(4));
}

void TestExporta::celulasEProtecao() {
    Core c;
    TempDir dir;
    planilhas::abre(c, dir, Caso::Desconto);
    const std::string xlsx = planilha::planilhaXlsx(c.p);
    const auto ref = [&](const char* campo) {
        return planilhas::referencia(c.p, xlsx, 2, 0, campo);
    };
    const planilha::Pasta p = planilha::lePlanilha(xlsx);
    const planilha::Folha& f = p.folhas.at(0);
    // Typed cells: numbers stay numbers, a code keeps its leading zeros as text.
    QCOMPARE(f.celula(2, 0).tipo, planilha::Celula::Tipo::Numero);
    QCOMPARE(f.celula(2, 0).numero, 2.0);
    QCOMPARE(f.celula(2, 1).tipo, planilha::Celula::Tipo::Texto);
    QCOMPARE(QString::fromStdString(f.celula(2, 1).texto), QStringLiteral("0002"));
    QCOMPARE(QString::fromStdString(f.celula(2, 2).texto), QStringLiteral("Produto 2 – açúcar"));
    QCOMPARE(f.celula(2, 4).numero, 3.0);
    QCOMPARE(f.celula(2, 5).numero, 300.0);

    const Livro livro(xlsx);
    // In a discount quotation the percentage cell is the one to fill: unlocked and green. The OBS
    // cell is unlocked too, but its colour is not checked.
    const Estilo perc = livro.estilo(0, ref("PERC"));
    QVERIFY(perc.destravada);
    QCOMPARE(QString::fromStdString(perc.cor), QStringLiteral("FFC0DCC0"));
    const Estilo marca = livro.estilo(0, ref("OBS"));
    QVERIFY(marca.destravada);
    // Every field here, including OBS_ITEM, must be locked and have no fill colour.
    for (const char* travada : {"ITEMORC", "CADPRO", "QTD", "VATOMED1", "TOTAL", "OBS_ITEM"}) {
        const Estilo e = livro.estilo(0, ref(travada));
        QVERIFY2(!e.destravada && e.cor.empty(), travada);
    }
    QCOMPARE(QString::fromStdString(livro.estilo(0, ref("VATOMED1")).numero),
             QStringLiteral("#,##0.00###"));
    QCOMPARE(QString::fromStdString(livro.estilo(0, ref("QTD")).numero), QStringLiteral("#,##0"));

    // Locked without a password; the title row frozen.
    const pugi::xml_node ws = livro.folha(0);
    // The sheet is protected, but its protection element carries no password attribute; the pane
    // splits after one row and is frozen.
    QVERIFY(ws.child("sheetProtection"));
    QVERIFY(!ws.child("sheetProtection").attribute("password"));
    const pugi::xml_node pane = ws.child("sheetViews").child("sheetView").child("pane");
    QCOMPARE(pane.attribute("ySplit").as_int(), 1);
    QCOMPARE(QString::fromUtf8(pane.attribute("state").value()), QStringLiteral("frozen"));
}

void TestExporta::itensDosLotes() {
    Core c;
    TempDir dir;
    planilhas::abre(c, dir, Caso::PorItem);
    const std::string xlsx = planilha::planilhaXlsx(c.p);
    const planilha::Pasta p = planilha::lePlanilha(xlsx);
    // In PorItem the lot items get a second sheet; its title row plus lot items 1 and 2 give three
    // rows.
    QCOMPARE(p.folhas.size(), size_t(2));
    const planilha::Folha* lote = folha(p, planilha::kFolhaItensDoLote);
    QVERIFY(lote);
    QCOMPARE(titulos(*lote), (QStringList{"Item", "Lote", "Item do Lote", "Código",
                                          "Descrição do Produto/Serviço", "Unidade", "Quantidade",
                                          "Valor Unitário", "Valor Total", "Marca / Modelo"}));
    QCOMPARE(lote->linhas.size(), size_t(3));
    // Both rows belong to item 1 (column 0), and column 2 holds lot-item numbers 1 and 2.
    for (size_t r : {1u, 2u}) {
        QCOMPARE(lote->celula(r, 0).numero, 1.0);
        QCOMPARE(lote->celula(r, 2).numero, double(r));
    }
    QCOMPARE(QString::fromStdString(lote->celula(2, 4).texto), QStringLiteral("Parte 2"));

    const Livro livro(xlsx);
    // Sheet index 1 is the lot items sheet, where each lot item's price and brand can be filled
    // but its quantity cannot.
    QVERIFY(livro.estilo(1, planilhas::referencia(c.p, xlsx, 1, 2, "VAUN")).destravada);
    QVERIFY(livro.estilo(1, planilhas::referencia(c.p, xlsx, 1, 2, "MARCA")).destravada);
    QVERIFY(!livro.estilo(1, planilhas::referencia(c.p, xlsx, 1, 2, "QUAN")).destravada);
    // The lot's unit price comes from its items: locked in the items sheet; the other items' open.
    QVERIFY(!livro.estilo(0, planilhas::referencia(c.p, xlsx, 1, 0, "VALOR")).destravada);
    QVERIFY(livro.estilo(0, planilhas::referencia(c.p, xlsx, 2, 0, "VALOR")).destravada);
}

void TestExporta::cotaReservada() {
    Core c;
    TempDir dir;
    planilhas::abre(c, dir, Caso::Cota);
    const std::string xlsx = planilha::planilhaXlsx(c.p);
    const planilha::Pasta pasta = planilha::lePlanilha(xlsx);
    const planilha::Folha& f = pasta.folhas.at(0);
    const QStringList t = titulos(f);
    // The reserved-quota column is found by its title rather than by position.
    const qsizetype k = t.indexOf(
        QString::fromUtf8(planilha::kTituloCota.data(), qsizetype(planilha::kTituloCota.size())));
    QVERIFY(k >= 0);
    // Item 1 (row 1) leaves the quota cell empty; item 3 (row 3), the reserved copy, shows "Sim"
    // and has a coloured description, while item 1's description has none.
    QCOMPARE(f.celula(1, size_t(k)).tipo, planilha::Celula::Tipo::Vazia);
    QCOMPARE(QString::fromStdString(f.celula(3, size_t(k)).texto), QStringLiteral("Sim"));
    const Livro livro(xlsx);
    QCOMPARE(QString::fromStdString(
                 livro.estilo(0, planilhas::referencia(c.p, xlsx, 3, 0, "DESCRICAO")).cor),
             QStringLiteral("FFCCFFCC"));
    QVERIFY(livro.estilo(0, planilhas::referencia(c.p, xlsx, 1, 0, "DESCRICAO")).cor.empty());
}

void TestExporta::falhaAoGravarMantemOAnterior() {
    Core c;
    TempDir dir;
    planilhas::abre(c, dir, Caso::Preco);
    const std::string destino = dir.path("itens.xlsx");
    // The first export has to succeed so that there is an older file to keep.
    QVERIFY(planilha::exportaPlanilha(c.p, destino));
    QFile antes(QString::fromStdString(destino));
    QVERIFY(antes.open(QIODevice::ReadOnly));
    const QByteArray bytes = antes.readAll();
    antes.close();

    // With the rename made to fail, the export must report an error, leave the earlier bytes in
    // place and leave no extra file in the directory.
    c.fs.failRename = true;
    const files::FileResult r = planilha::exportaPlanilha(c.p, destino);
    QVERIFY(!r);
    QVERIFY(!r.error.empty());
    QFile depois(QString::fromStdString(destino));
    QVERIFY(depois.open(QIODevice::ReadOnly));
    QCOMPARE(depois.readAll(), bytes);
    QCOMPARE(QDir(QString::fromStdString(dir.dir().string())).entryList(QDir::Files),
             (QStringList{"cotacao.xml", "itens.xlsx"}));
}

QTEST_APPLESS_MAIN(TestExporta)
#include "test_exporta.moc"
