// Importing a filled spreadsheet: the round trip export -> cells filled -> import -> confirmation
// -> return file reloaded, for each judgement kind and lot mode in the three forms; the preview of
// what cannot be taken (text in a price cell, formulas, repeated and unknown items, rows the
// guards refuse), which changes nothing; files that cannot be taken at all.

#include <QtTest>

#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include "dataset/conversions.h"
#include "planilha/exporta.h"
#include "planilha/importa.h"
#include "planilha/linhas.h"
#include "planilha/texto.h"
#include "planilhas.h"
#include "recovery/format.h"
#include "recovery/recorder.h"
#include "recovery/replay.h"

#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <random>
#include <thread>

using namespace testkit;
using planilhas::Caso;
using planilhas::Forma;
using planilhas::Preenchimento;

Q_DECLARE_METATYPE(Caso)
Q_DECLARE_METATYPE(Forma)

namespace {

// A value the quotation must hold after the import, and again in its return file.
struct Esperado {
    int item;
    int itemDoLote;  // 0: the item row
    std::string campo;
    double numero;
    std::string texto;  // compared instead of the number when not empty
};

struct Roteiro {
    std::vector<Preenchimento> cells;
    std::vector<Esperado> esperados;
    int alterados;  // item rows the preview says change
};

Roteiro roteiro(Caso caso) {
    switch (caso) {
        case Caso::Agrupado:
            // A lot is confirmed with all its items priced.
            return {{{1, 0, "VALOR", 1.5}, {2, 0, "VALOR", 2.0}, {3, 0, "VALOR", 3.0}},
                    {{1, 0, "TOTAL", 3, ""}, {2, 0, "TOTAL", 6, ""}, {3, 0, "TOTAL", 3, ""}},
                    3};
        case Caso::Preco:
        case Caso::Cota:
            return {{{1, 0, "VALOR", 12.5},
                     {1, 0, "OBS", std::string("ACME Ltda, modelo X")},
                     {2, 0, "VALOR", std::string("3,25")}},
                    {{1, 0, "VALOR", 12.5, ""},
                     {1, 0, "TOTAL", 25, ""},
                     {1, 0, "OBS", 0, "ACME Ltda, modelo X"},
                     {2, 0, "VALOR", 3.25, ""},
                     {2, 0, "TOTAL", 9.75, ""},
                     {3, 0, "VALOR", 0, ""}},
                    2};
        case Caso::Desconto:
            return {{{1, 0, "PERC", 10.0}, {3, 0, "PERC", std::string("2,5")}},
                    {{1, 0, "PERC", 10, ""},
                     {1, 0, "VALOR", 90, ""},
                     {1, 0, "TOTAL", 180, ""},
                     {3, 0, "VALOR", 97.5, ""},
                     {2, 0, "VALOR", 100, ""}},
                    2};
        case Caso::Acrescimo:
            return {{{2, 0, "PERC", 10.0}},
                    {{2, 0, "PERC", 10, ""}, {2, 0, "VALOR", 110, ""}, {2, 0, "TOTAL", 330, ""}},
                    1};
        case Caso::PorItem:
            return {{{1, 1, "VAUN", 4.0},
                     {1, 2, "VAUN", 6.0},
                     {1, 2, "MARCA", std::string("Marca Ç")},
                     {2, 0, "VALOR", 5.0}},
                    {{1, 1, "VAUN", 4, ""},
                     {1, 1, "VATO", 8, ""},
                     {1, 2, "VATO", 6, ""},
                     {1, 2, "MARCA", 0, "Marca Ç"},
                     {1, 0, "TOTAL", 14, ""},
                     {2, 0, "VALOR", 5, ""},
                     {2, 0, "TOTAL", 15, ""}},
                    2};
        case Caso::Obra:
            return {{{1, 0, "VALOR", 7.0}, {1, 0, "PERC_BDI", 25.0}, {1, 0, "PERC_ENCSOC", 80.5}},
                    {{1, 0, "VALOR", 7, ""},
                     {1, 0, "PERC_BDI", 25, ""},
                     {1, 0, "PERC_ENCSOC", 80.5, ""}},
                    1};
    }
    return {};
}

// Moves to the row of the item (or lot item) wherever the order put it.
bool vaiPara(quotation::Proposta& p, int item, int itemDoLote) {
    dataset::Table& itens = p.cdsItens();
    for (int i = 0; i < itens.recordCount(); ++i) {
        itens.setRecNo(i + 1);
        if (itens.field("ITEMORC").asInteger() != item) continue;
        if (itemDoLote == 0) return true;
        dataset::Table& lote = p.cdsItensDoLote();
        const dataset::RowStore& store = lote.store();
        const int itemp = store.layout().indexOf("ITEMP"), numero = store.layout().indexOf("ITEM");
        const int64_t chave = itens.field("ITEM").asInteger();
        lote.setFiltered(false);
        for (int j = 0; j < lote.recordCount(); ++j) {
            lote.setRecNo(j + 1);
            if (lote.valueAt(j, itemp).asInt() == chave &&
                lote.valueAt(j, numero).asInt() == itemDoLote)
                return true;
        }
        return false;
    }
    return false;
}

void confere(quotation::Proposta& p, const std::vector<Esperado>& esperados) {
    for (const Esperado& e : esperados) {
        QVERIFY2(vaiPara(p, e.item, e.itemDoLote), e.campo.c_str());
        dataset::Table& t = e.itemDoLote ? p.cdsItensDoLote() : p.cdsItens();
        const QByteArray onde = QByteArray::number(e.item) + "/" +
                                QByteArray::number(e.itemDoLote) + " " + e.campo.c_str();
        if (!e.texto.empty())
            QVERIFY2(text(t, e.campo.c_str()) == e.texto,
                     onde + ": " + text(t, e.campo.c_str()).c_str());
        else
            QVERIFY2(qAbs(num(t, e.campo.c_str()) - e.numero) < 1e-9,
                     onde + ": " + QByteArray::number(num(t, e.campo.c_str())));
    }
}

// The import as on a machine with a core free, whatever the load of the one running the tests:
// the units are tried while the file is read wherever they can be.
class NucleoLivre {
  public:
    NucleoLivre() { planilha::ganchosDaAntecipacao.carga = [] { return 0.0; }; }
    ~NucleoLivre() { planilha::ganchosDaAntecipacao.carga = antes_; }
    NucleoLivre(const NucleoLivre&) = delete;
    NucleoLivre& operator=(const NucleoLivre&) = delete;

  private:
    double (*antes_)() = planilha::ganchosDaAntecipacao.carga;
};

// Plans the import of `bytes` as the window does: from a file, only the columns the import reads
// kept, the items sheet matched with the quotation while the file is still being read, and its
// units tried meanwhile where they can be. Planned first from every cell of the file, then with
// every row matched only after the file, then matched while read but tried after it (each plan
// dropped, which takes it back), the preview must be the same.
planilha::Importacao importa(quotation::Proposta& p, const std::string& bytes) {
    TempDir dir;
    const std::string arquivo = dir.path("planilha");
    { std::ofstream(arquivo, std::ios::binary) << bytes; }
    std::string todasAsCelulas, depoisDoArquivo;
    {
        const planilha::Importacao imp(p, planilha::lePlanilha(bytes));
        todasAsCelulas = planilha::textoPrevia(imp.previa());
    }
    {
        const planilha::Importacao imp = planilha::importaPlanilha(p, arquivo, false);
        depoisDoArquivo = planilha::textoPrevia(imp.previa());
    }
    if (depoisDoArquivo != todasAsCelulas)
        QTest::qFail(("só as colunas lidas:\n" + depoisDoArquivo + "\ntodas as células:\n" +
                      todasAsCelulas)
                         .c_str(),
                     __FILE__, __LINE__);
    {
        planilha::ganchosDaAntecipacao.ensaioDepoisDaLeitura = true;
        const planilha::Importacao imp = planilha::importaPlanilha(p, arquivo);
        planilha::ganchosDaAntecipacao.ensaioDepoisDaLeitura = false;
        const std::string casada = planilha::textoPrevia(imp.previa());
        if (casada != depoisDoArquivo)
            QTest::qFail(("casada em paralelo:\n" + casada + "\nlida depois:\n" + depoisDoArquivo)
                             .c_str(),
                         __FILE__, __LINE__);
    }
    const NucleoLivre livre;
    planilha::Importacao imp = planilha::importaPlanilha(p, arquivo);
    const std::string emParalelo = planilha::textoPrevia(imp.previa());
    if (emParalelo != depoisDoArquivo)
        QTest::qFail(("lida em paralelo:\n" + emParalelo + "\nlida depois:\n" + depoisDoArquivo)
                         .c_str(),
                     __FILE__, __LINE__);
    return imp;
}

// Every field of every row of every table of the quotation (numbers to the last bit), each row's
// change status, the current rows and the lot items' filter.
std::string estado(quotation::Proposta& p) {
    std::string out;
    for (dataset::Table* t : {&p.cdsPrincipal(), &p.cdsFornec(), &p.cdsItens(),
                              &p.cdsItensDoLote(), &p.cdsLotes()}) {
        out += t->name() + " na linha " + std::to_string(t->currentIndex()) + "\n";
        if (!t->active()) continue;
        const dataset::Layout& l = t->layout();
        for (const auto& row : t->store().rows()) {
            out += std::to_string(int(row->status)) + ":";
            for (size_t i = 0; i < l.fields.size(); ++i) {
                const dataset::Value& v = row->values[i];
                if (l.nested[i]) continue;
                if (v.kind() == dataset::ValueKind::Float) {
                    char buf[40];
                    std::snprintf(buf, sizeof buf, "%.17g", v.asFloat());
                    out += buf;
                } else if (!v.isNull()) {
                    out += dataset::valueText(l.fields[i], v);
                }
                out += ";";
            }
            out += "\n";
        }
    }
    dataset::Table& lote = p.cdsItensDoLote();
    return out + "filtro " + lote.filter() + (lote.filtered() ? " ativo" : "");
}

// Seven items of one unit each in two lots, priced so that the order of the additions shows in
// a lot's total ((0.1 + 0.2) + 0.3 is not 0.3 + (0.2 + 0.1)); `flgMarca` is every item's brand
// flag.
void abreEmLotes(Core& c, TempDir& dir, const char* flgMarca) {
    QuoteBuilder b;
    b.begin({{"TIPO_JULGAMENTO", S("Menor Preço")}, {"OBRA", S("N")}});
    b.supplier({{"CODIF", I(5)}, {"VALIDADE_PROPOSTA", S("60 DIAS")}, {"RESPREENCHE", S("MARIA")}});
    for (int i = 1; i <= 7; ++i)
        b.item({{"ITEM", I(i)},
                {"ITEMORC", I(i)},
                {"CADPRO", S("000" + std::to_string(i))},
                {"DESCRICAO", S("Produto " + std::to_string(i))},
                {"UNIDADE", S("UN")},
                {"QTD", F(1)},
                {"VAMED1", F(100)},
                {"VATOMED1", F(100)},
                {"LOTE", S(i <= 4 ? "LOTE 01" : "LOTE 02")},
                {"FLG_MARCA", S(flgMarca)},
                {"ITEM_LC147", S("N")}});
    QVERIFY(c.p.abreArquivo(b.write(dir.path("lotes.xml"))));
    c.dialogs.clear();
}

// The lot list's totals against one walk over the items in the item table's order, each lot
// summing its items' TOTAL as they come: equal to the last bit.
void confereTotaisDosLotes(quotation::Proposta& p, const char* quando) {
    dataset::Table& itens = p.cdsItens();
    const int lote = itens.layout().indexOf("LOTE"), total = itens.layout().indexOf("TOTAL");
    std::map<std::string, double> somas;
    for (int i = 0; i < itens.recordCount(); ++i) {
        const dataset::Value& k = itens.valueAt(i, lote);
        const dataset::Value& t = itens.valueAt(i, total);
        if (!k.isNull())
            somas[quotation::Proposta::chaveLote(k.asBytes())] += t.isNull() ? 0 : t.asFloat();
    }
    dataset::Table& lotes = p.cdsLotes();
    QVERIFY2(lotes.recordCount() == int(somas.size()), quando);
    const int chave = lotes.layout().indexOf("LOTE"), soma = lotes.layout().indexOf("TOTAL");
    for (int j = 0; j < lotes.recordCount(); ++j) {
        const std::string k(lotes.valueAt(j, chave).asBytes());
        const double lido = lotes.valueAt(j, soma).asFloat();
        QVERIFY2(std::bit_cast<uint64_t>(lido) == std::bit_cast<uint64_t>(somas[k]),
                 (std::string(quando) + ", " + k + ": " + std::to_string(lido) + " em vez de " +
                  std::to_string(somas[k]))
                     .c_str());
    }
}

// A row of an .xlsx sheet, its cells from column A on (text written inline); `r` is the row's
// number as written (0: none written, the row after the one before).
std::string linhaXlsx(int r, const std::vector<arquivos::Valor>& celulas) {
    std::string out = r ? "<row r=\"" + std::to_string(r) + "\">" : "<row>";
    for (size_t k = 0; k < celulas.size(); ++k) {
        const std::string ref =
            r ? " r=\"" + planilha::nomeColuna(k) + std::to_string(r) + "\"" : std::string();
        if (const double* n = std::get_if<double>(&celulas[k]))
            out += "<c" + ref + "><v>" + std::to_string(*n) + "</v></c>";
        else if (const std::string* t = std::get_if<std::string>(&celulas[k]))
            out += "<c" + ref + " t=\"inlineStr\"><is><t>" + *t + "</t></is></c>";
    }
    return out + "</row>";
}

// The rows of a filled items sheet for items 1 to 3 of Caso::Preco, and of items the quotation
// does not have, `quantas` of them from the last item back: item k % 6 (0, 4 and 5 are not in
// the quotation; 1 to 3 come many times once there are more than six rows).
std::vector<std::vector<arquivos::Valor>> linhasDeItens(int quantas) {
    std::vector<std::vector<arquivos::Valor>> out;
    for (int k = quantas; k > 0; --k)
        out.push_back({double(k % 6), 1.5 + k, std::string(k % 2 ? "ACME" : "Própria")});
    return out;
}

const std::vector<arquivos::Valor> kTitulos = {std::string("Item"), std::string("Valor Unitário"),
                                               std::string("Marca / Modelo")};

enum class Modo {
    TodasAsCelulas,   // the whole file read, every cell, then planned
    DepoisDoArquivo,  // the import's own read, its rows matched after the file
    EmParalelo,       // the import's own read, matched (and tried, where it can be) while read
};

// The import of `arquivo` planned in `modo` on a quotation of its own (Caso::Preco): the preview
// and the whole quotation once applied, or why the file cannot be taken.
std::string planejaDeCadaModo(const std::string& arquivo, Modo modo) {
    Core c;
    TempDir dir;
    planilhas::abre(c, dir, Caso::Preco);
    const std::string caminho = dir.path("planilha");
    { std::ofstream(caminho, std::ios::binary) << arquivo; }
    std::optional<NucleoLivre> livre;
    if (modo == Modo::EmParalelo) livre.emplace();
    try {
        const planilha::Importacao imp =
            modo == Modo::TodasAsCelulas
                ? planilha::Importacao(c.p, planilha::lePlanilha(arquivo))
                : planilha::importaPlanilha(c.p, caminho, modo == Modo::EmParalelo);
        const std::string previa = planilha::textoPrevia(imp.previa());
        imp.aplica(c.p);
        return previa + "\n" + estado(c.p);
    } catch (const planilha::ErroPlanilha& e) {
        // The file's name in front, when the import read it.
        const std::string porque = e.what();
        const std::string nome = "\"" + caminho + "\" não pode ser importada: ";
        const size_t onde = porque.find(nome);
        return onde == std::string::npos ? porque : porque.substr(onde + nome.size());
    }
}

QStringList textos(const std::vector<std::string>& v) {
    QStringList out;
    for (const std::string& s : v)
        out << QString::fromStdString(s);
    return out;
}

}  // namespace

class TestImporta : public QObject {
    Q_OBJECT

  private slots:
    void idaEVolta_data();
    void idaEVolta();
    void previaDoQueNaoEntra_data();
    void previaDoQueNaoEntra();
    void guardasRecusamSemPerguntar();
    void arquivoQueNaoServe_data();
    void arquivoQueNaoServe();
    void celulaVaziaNaoApaga();
    void cotacaoMudouDepoisDaLeitura();
    void cancelarDeixaTudoComoEstava_data();
    void cancelarDeixaTudoComoEstava();
    void loteRecusadoNaoDeixaMetade();
    void totaisDosLotesComoUmaSomaCompleta_data();
    void totaisDosLotesComoUmaSomaCompleta();
    void previaAnteriorDescartadaDepois();
    void numeroDaCelulaComoMostrado_data();
    void numeroDaCelulaComoMostrado();
    void casadaEnquantoLida_data();
    void casadaEnquantoLida();
    void casadorParaEntreDuasLinhas_data();
    void casadorParaEntreDuasLinhas();
    void soAsColunasLidas_data();
    void soAsColunasLidas();
    void leituraDaImportacaoDeixaAsOutrasColunas();
    void ensaiadaEnquantoLida_data();
    void ensaiadaEnquantoLida();
    void leituraQueFalhaDesfazOEnsaio_data();
    void leituraQueFalhaDesfazOEnsaio();
    void repetidosQueNaoMudamEnsaiadosEnquantoLidos_data();
    void repetidosQueNaoMudamEnsaiadosEnquantoLidos();
    void mudancasNaOrdemDosLugares();
    void textosCompartilhadosEnsaiadosEnquantoLidos_data();
    void textosCompartilhadosEnsaiadosEnquantoLidos();
    void ensaiadaEnquantoLidaAoAcaso_data();
    void ensaiadaEnquantoLidaAoAcaso();
    void diarioDaImportacaoEnsaiada_data();
    void diarioDaImportacaoEnsaiada();
};

void TestImporta::idaEVolta_data() {
    QTest::addColumn<Caso>("caso");
    QTest::addColumn<Forma>("forma");
    const std::pair<const char*, Caso> casos[] = {{"preço", Caso::Preco},
                                                  {"desconto", Caso::Desconto},
                                                  {"acréscimo", Caso::Acrescimo},
                                                  {"lotes agrupados", Caso::Agrupado},
                                                  {"preço por item do lote", Caso::PorItem},
                                                  {"obra", Caso::Obra},
                                                  {"cota reservada", Caso::Cota}};
    const std::pair<const char*, Forma> formas[] = {{"xlsx", Forma::Xlsx},
                                                    {"ods", Forma::Ods},
                                                    {"csv ;", Forma::CsvPontoEVirgula},
                                                    {"csv ,", Forma::CsvVirgula}};
    for (const auto& [nc, c] : casos)
        for (const auto& [nf, f] : formas)
            QTest::addRow("%s, %s", nc, nf) << c << f;
}

void TestImporta::idaEVolta() {
    QFETCH(Caso, caso);
    QFETCH(Forma, forma);
    Core c;
    TempDir dir;
    planilhas::abre(c, dir, caso);
    const Roteiro r = roteiro(caso);
    const std::vector<std::string> arquivos = planilhas::preenchida(c.p, forma, r.cells);

    int alterados = 0;
    for (const std::string& bytes : arquivos) {
        const planilha::Importacao imp = importa(c.p, bytes);
        const planilha::Previa& pv = imp.previa();
        QVERIFY2(!pv.temProblemas(), planilha::textoPrevia(pv).c_str());
        // A .csv is only matched once read; the items sheet of the others while it is read.
        const bool csv = forma == Forma::CsvPontoEVirgula || forma == Forma::CsvVirgula;
        QCOMPARE(imp.casadaEnquantoLida(), !csv && !pv.folhaItens.empty());
        QVERIFY2(pv.avisos.empty() && pv.ignorados.empty(), planilha::textoPrevia(pv).c_str());
        QVERIFY(!pv.mudancas.empty());
        // Nothing changes before the confirmation.
        QCOMPARE(c.p.alteracoesPendentes(), alterados > 0);
        QCOMPARE(imp.aplica(c.p), pv.itensAlterados);
        alterados += pv.itensAlterados;
    }
    QCOMPARE(alterados, r.alterados);
    QVERIFY(c.dialogs.log.empty());
    QVERIFY(c.p.alteracoesPendentes());
    confere(c.p, r.esperados);

    QVERIFY(c.p.confirma());
    Core volta;
    QVERIFY(volta.p.abreArquivo(c.p.caminho()));
    confere(volta.p, r.esperados);
}

void TestImporta::previaDoQueNaoEntra_data() {
    QTest::addColumn<QString>("celula");  // "A3" or "valor" (the unit price of item 1)
    QTest::addColumn<QVariant>("valor");  // a number, a text, or "=formula|saved value"
    QTest::addColumn<QString>("lista");
    QTest::addColumn<QString>("mensagem");

    QTest::newRow("texto no preço")
        << "valor" << QVariant(QStringLiteral("doze reais")) << "naoNumericos"
        << "Linha 2, coluna Valor Unitário: \"doze reais\" não é um número.";
    QTest::newRow("fórmula sem valor")
        << "valor" << QVariant(QStringLiteral("=C2*2|")) << "naoNumericos"
        << "Linha 2, coluna Valor Unitário: a fórmula =C2*2 não tem valor calculado (abra a "
           "planilha no programa de planilhas e salve-a de novo).";
    QTest::newRow("fórmula com valor")
        << "valor" << QVariant(QStringLiteral("=1+1|2")) << "mudancas"
        << "Item 1, Valor Unitário: 0,00 -> 2,00";
    QTest::newRow("item repetido") << "item3" << QVariant(1.0) << "duplicados"
                                   << "O item 1 está em mais de uma linha (2 e 4): nenhuma delas é "
                                      "importada.";
    QTest::newRow("item que não existe") << "item3" << QVariant(99.0) << "naoEncontrados"
                                         << "Linha 4: o item 99 não existe na cotação.";
    // Just outside the quotation's numbers, on either side.
    QTest::newRow("item logo depois do último") << "item3" << QVariant(4.0) << "naoEncontrados"
                                                << "Linha 4: o item 4 não existe na cotação.";
    QTest::newRow("item zero") << "item3" << QVariant(0.0) << "naoEncontrados"
                               << "Linha 4: o item 0 não existe na cotação.";
    QTest::newRow("item negativo") << "item3" << QVariant(-2.0) << "naoEncontrados"
                                   << "Linha 4: o item -2 não existe na cotação.";
    QTest::newRow("item que não é número")
        << "item3" << QVariant(QStringLiteral("três")) << "naoEncontrados"
        << "Linha 4: \"três\" não é um número de item.";
    QTest::newRow("código de outro item")
        << "codigo3" << QVariant(QStringLiteral("0002")) << "divergentes"
        << "Linha 4: o código \"0002\" não é o do item 3 (0003); a linha não é importada.";
}

// Row 2 holds item 1, row 3 item 2, row 4 item 3; items 2 and 3 get a price, item 1 the cell
// under test (or a price, when the cell under test is another).
void TestImporta::previaDoQueNaoEntra() {
    QFETCH(QString, celula);
    QFETCH(QVariant, valor);
    QFETCH(QString, lista);
    QFETCH(QString, mensagem);
    Core c;
    TempDir dir;
    planilhas::abre(c, dir, Caso::Preco);
    const std::string xlsx = planilha::planilhaXlsx(c.p);
    const auto ref = [&](int item, const char* campo) {
        return planilhas::referencia(c.p, xlsx, item, 0, campo);
    };
    arquivos::Valor v;
    if (valor.typeId() == QMetaType::Double) {
        v = valor.toDouble();
    } else if (valor.toString().startsWith(u'=')) {
        const QStringList partes = valor.toString().mid(1).split(u'|');
        v = arquivos::Formula{partes[0].toStdString(), partes[1].toStdString()};
    } else {
        v = valor.toString().toStdString();
    }
    std::map<std::string, arquivos::Valor> cells = {{ref(2, "VALOR"), 2.0}, {ref(3, "VALOR"), 3.0}};
    if (celula == "valor")
        cells[ref(1, "VALOR")] = v;
    else
        cells[ref(1, "VALOR")] = 1.0;
    if (celula == "item3") cells[ref(3, "ITEMORC")] = v;
    if (celula == "codigo3") cells[ref(3, "CADPRO")] = v;

    const std::string bytes = arquivos::preencheXlsx(xlsx, "Itens", cells);
    const planilha::Importacao imp = importa(c.p, bytes);
    const planilha::Previa& pv = imp.previa();
    QStringList achadas;
    if (lista == "mudancas") {
        for (const planilha::Mudanca& m : pv.mudancas)
            achadas << QString::fromStdString(m.item + ", " + m.coluna + ": " +
                                              (m.antes().empty() ? "(vazio)" : m.antes()) + " -> " +
                                              m.depois());
    } else {
        achadas = lista == "naoNumericos"     ? textos(pv.naoNumericos)
                  : lista == "duplicados"     ? textos(pv.duplicados)
                  : lista == "naoEncontrados" ? textos(pv.naoEncontrados)
                                              : textos(pv.divergentes);
        QVERIFY(pv.temProblemas());
    }
    QVERIFY2(achadas.contains(mensagem), qPrintable(achadas.join(u'\n')));

    // The rows in question are left out; the others still go in, and only on confirmation: until
    // then the trial is no change and the controls show nothing of it.
    QVERIFY(!c.p.alteracoesPendentes());
    QVERIFY(c.p.cdsItens().controlsDisabled());
    imp.aplica(c.p);
    QVERIFY(!c.p.cdsItens().controlsDisabled());
    const bool linha4 =
        lista == "naoEncontrados" || lista == "divergentes" || lista == "duplicados";
    const double esperados[] = {lista == "naoNumericos" || lista == "duplicados" ? 0.0
                                : lista == "mudancas"                            ? 2.0
                                                                                 : 1.0,
                                2.0, linha4 ? 0.0 : 3.0};
    for (int item = 1; item <= 3; ++item) {
        QVERIFY(vaiPara(c.p, item, 0));
        QCOMPARE(num(c.p.cdsItens(), "VALOR"), esperados[item - 1]);
    }
}

// Brands the rules ask about, or demand, are not asked one by one: the rows are listed as refused
// and stay as they are; the person sees no message box.
void TestImporta::guardasRecusamSemPerguntar() {
    for (const char* flag : {"Perguntar", "Obrigatório"}) {
        Core c;
        TempDir dir;
        planilhas::abre(c, dir, Caso::Preco, flag);
        const std::vector<std::string> f = planilhas::preenchida(
            c.p, Forma::Xlsx,
            {{1, 0, "VALOR", 4.0}, {1, 0, "OBS", std::string("Marca A")}, {2, 0, "VALOR", 5.0}});
        const planilha::Importacao imp = importa(c.p, f.front());
        const planilha::Previa& pv = imp.previa();
        QCOMPARE(pv.itensAlterados, 1);
        const std::string esperado =
            std::string(flag) == "Perguntar"
                ? "Item 2: Não foi informado a marca do produto para o item!"
                : "Item 2: Informe a marca do produto para o item!";
        QCOMPARE(textos(pv.recusados), QStringList{QString::fromStdString(esperado)});
        QCOMPARE(imp.aplica(c.p), 1);
        QVERIFY(c.dialogs.log.empty());
        QVERIFY(vaiPara(c.p, 1, 0));
        QCOMPARE(num(c.p.cdsItens(), "VALOR"), 4.0);
        QVERIFY(vaiPara(c.p, 2, 0));
        QCOMPARE(num(c.p.cdsItens(), "VALOR"), 0.0);
        QCOMPARE(c.p.cdsItens().state(), dataset::TableState::Browse);
    }
}

void TestImporta::arquivoQueNaoServe_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("porque");
    QTest::newRow("não é zip") << QByteArray("PK\x03\x04 cortado", 12)
                               << "o arquivo compactado da planilha está danificado.";
    QTest::newRow("zip sem folha")
        << QByteArray::fromStdString(arquivos::zip({{"leia-me.txt", "nada"}}))
        << "o arquivo não tem nenhuma folha de planilha.";
    QTest::newRow("sem coluna Item")
        << QByteArray::fromStdString(arquivos::xlsx(
               "<row><c t=\"inlineStr\"><is><t>Produto</t></is></c><c t=\"inlineStr\"><is><t>"
               "Valor Unitário</t></is></c></row><row><c><v>1</v></c><c><v>2</v></c></row>"))
        << "a planilha não tem a coluna \"Item\": não há como saber a que item da cotação cada "
           "linha se refere.";
    QTest::newRow("sem coluna a preencher")
        << QByteArray("Item;Descrição\r\n1;x\r\n")
        << "a planilha não tem nenhuma coluna que esta cotação receba (\"Valor Unitário\" ou "
           "\"Marca / Modelo\").";
}

// One clear message that names the file, and nothing changed.
void TestImporta::arquivoQueNaoServe() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, porque);
    Core c;
    TempDir dir;
    planilhas::abre(c, dir, Caso::Preco);
    const std::string arquivo = dir.path("preços.xlsx");
    { std::ofstream(arquivo, std::ios::binary) << bytes.toStdString(); }
    QString erro;
    try {
        planilha::importaPlanilha(c.p, arquivo);
    } catch (const planilha::ErroPlanilha& e) {
        erro = QString::fromUtf8(e.what());
    }
    QCOMPARE(erro, "A planilha \"" + QString::fromStdString(arquivo) +
                       "\" não pode ser importada: " + porque);
    QVERIFY(!c.p.alteracoesPendentes());
    QVERIFY(c.dialogs.log.empty());
}

// An empty fill cell keeps what the quotation holds; a zero clears it.
void TestImporta::celulaVaziaNaoApaga() {
    Core c;
    TempDir dir;
    planilhas::abre(c, dir, Caso::Preco);
    importa(c.p,
            planilhas::preenchida(c.p, Forma::Xlsx, {{1, 0, "VALOR", 4.0}, {2, 0, "VALOR", 5.0}})
                .front())
        .aplica(c.p);
    const planilha::Importacao imp =
        importa(c.p, planilhas::preenchida(c.p, Forma::CsvPontoEVirgula,
                                           {{1, 0, "VALOR", std::string()}, {2, 0, "VALOR", 0.0}})
                         .front());
    QCOMPARE(imp.previa().itensAlterados, 1);
    imp.aplica(c.p);
    QVERIFY(vaiPara(c.p, 1, 0));
    QCOMPARE(num(c.p.cdsItens(), "VALOR"), 4.0);
    QVERIFY(vaiPara(c.p, 2, 0));
    QCOMPARE(num(c.p.cdsItens(), "VALOR"), 0.0);
}

// A plan made for one quotation is not applied to another opened meanwhile.
void TestImporta::cotacaoMudouDepoisDaLeitura() {
    Core c;
    TempDir dir;
    planilhas::abre(c, dir, Caso::Preco);
    const planilha::Importacao imp =
        importa(c.p, planilhas::preenchida(c.p, Forma::Xlsx, {{1, 0, "VALOR", 4.0}}).front());
    planilhas::abre(c, dir, Caso::Desconto);
    QString erro;
    try {
        imp.aplica(c.p);
    } catch (const planilha::ErroPlanilha& e) {
        erro = QString::fromUtf8(e.what());
    }
    QCOMPARE(erro,
             QStringLiteral("a cotação mudou depois que a planilha foi lida: importe-a de novo."));
    QVERIFY(!c.p.alteracoesPendentes());
}

void TestImporta::cancelarDeixaTudoComoEstava_data() {
    QTest::addColumn<Caso>("caso");
    QTest::addColumn<bool>("digitadoAntes");
    const std::pair<const char*, Caso> casos[] = {{"preços e marcas", Caso::Preco},
                                                  {"totais dos lotes", Caso::Agrupado},
                                                  {"itens do lote", Caso::PorItem},
                                                  {"cota reservada", Caso::Cota},
                                                  {"desconto", Caso::Desconto}};
    for (const auto& [nome, caso] : casos) {
        QTest::addRow("%s", nome) << caso << false;
        QTest::addRow("%s, com um preço digitado antes", nome) << caso << true;
    }
}

// The preview is the plan tried through the rules on the quotation's own rows. Cancelar (the plan
// dropped) puts back every field of every table, the change statuses, the current rows and the
// lot items' filter, so the close guard asks what it asked before; a second import confirmed
// then gives exactly what an import confirmed at once gives.
void TestImporta::cancelarDeixaTudoComoEstava() {
    QFETCH(Caso, caso);
    QFETCH(bool, digitadoAntes);
    const Roteiro r = roteiro(caso);
    const auto prepara = [&](Core& c, TempDir& dir) {
        planilhas::abre(c, dir, caso);
        if (!digitadoAntes) return;
        QVERIFY(vaiPara(c.p, 2, 0));
        dataset::Table& itens = c.p.cdsItens();
        itens.edit();
        itens.field(caso == Caso::Desconto ? "PERC" : "VALOR").setFloat(7);
        itens.post();
        QVERIFY(vaiPara(c.p, 3, 0));
    };
    Core c;
    TempDir dir;
    prepara(c, dir);
    const std::string arquivo = planilhas::preenchida(c.p, Forma::Xlsx, r.cells).front();
    const std::string antes = estado(c.p);
    const int alteracoes = c.p.cdsPrincipal().changeCount();
    {
        const planilha::Importacao imp = importa(c.p, arquivo);
        QVERIFY(imp.temAlteracoes());
        QVERIFY(estado(c.p) != antes);  // tried on these very rows
        QCOMPARE(c.p.alteracoesPendentes(), digitadoAntes);
    }
    QCOMPARE(estado(c.p), antes);
    QCOMPARE(c.p.cdsPrincipal().changeCount(), alteracoes);
    QCOMPARE(c.p.alteracoesPendentes(), digitadoAntes);
    QVERIFY(!c.p.cdsItens().controlsDisabled());
    QVERIFY(c.dialogs.log.empty());

    importa(c.p, arquivo).aplica(c.p);
    Core direto;
    TempDir outra;
    prepara(direto, outra);
    importa(direto.p, arquivo).aplica(direto.p);
    QCOMPARE(estado(c.p), estado(direto.p));
    if (!digitadoAntes) confere(c.p, r.esperados);
}

// A lot refused by its item's guards after its lot items were stored leaves nothing of it behind:
// neither in the trial the preview shows nor after Confirmar; the next row is tried as if the
// refused one had never been.
void TestImporta::loteRecusadoNaoDeixaMetade() {
    Core c;
    TempDir dir;
    planilhas::abre(c, dir, Caso::PorItem, "Obrigatório");
    const std::string inicial = estado(c.p);
    const std::string arquivo =
        planilhas::preenchida(c.p, Forma::Xlsx,
                              {{1, 1, "VAUN", 4.0},
                               {1, 1, "MARCA", std::string("Marca A")},
                               {1, 2, "VAUN", 6.0},
                               {1, 2, "MARCA", std::string("Marca B")},
                               {2, 0, "VALOR", 5.0},
                               {2, 0, "OBS", std::string("Marca C")}})
            .front();
    const planilha::Importacao imp = importa(c.p, arquivo);
    const planilha::Previa& pv = imp.previa();
    QCOMPARE(textos(pv.recusados),
             QStringList{QStringLiteral("Item 1: Informe a marca do produto para o item!")});
    QCOMPARE(pv.itensAlterados, 1);
    QCOMPARE(imp.aplica(c.p), 1);
    QVERIFY(c.dialogs.log.empty());

    // What a person typing only item 2's price and brand gets.
    Core digitado;
    TempDir outra;
    planilhas::abre(digitado, outra, Caso::PorItem, "Obrigatório");
    QCOMPARE(estado(digitado.p), inicial);
    QVERIFY(vaiPara(digitado.p, 2, 0));
    dataset::Table& itens = digitado.p.cdsItens();
    itens.edit();
    itens.field("VALOR").setFloat(5);
    itens.field("OBS").setString("Marca C");
    itens.post();
    QVERIFY(vaiPara(digitado.p, 1, 0));
    QVERIFY(vaiPara(c.p, 1, 0));
    QCOMPARE(estado(c.p), estado(digitado.p));
}

void TestImporta::totaisDosLotesComoUmaSomaCompleta_data() {
    QTest::addColumn<QString>("ordem");
    QTest::addColumn<bool>("umRecusado");
    QTest::addRow("na ordem dos lotes") << QString() << false;
    QTest::addRow("na ordem dos lotes, um item recusado") << QString() << true;
    QTest::addRow("por preço") << QStringLiteral("VALOR") << false;
    QTest::addRow("por preço, um item recusado") << QStringLiteral("VALOR") << true;
}

// An import into a quotation with lots leaves each lot's total what one sum over the items, in
// the grid's order, makes of it: in the preview, after Cancelar, after Confirmar and after a
// price typed next, also when the grid's order moves with the prices and when a row is refused.
void TestImporta::totaisDosLotesComoUmaSomaCompleta() {
    QFETCH(QString, ordem);
    QFETCH(bool, umRecusado);
    Core c;
    TempDir dir;
    abreEmLotes(c, dir, umRecusado ? "Obrigatório" : "");
    if (!ordem.isEmpty()) c.p.cdsItens().setIndexFieldNames(ordem.toStdString());
    const double precos[] = {0.1, 0.2, 0.3, 0.4, 0.3, 0.2, 0.1};
    std::vector<Preenchimento> cells;
    for (int i = 1; i <= 7; ++i) {
        cells.push_back({i, 0, "VALOR", precos[i - 1]});
        if (i != 6) cells.push_back({i, 0, "OBS", std::string("Marca")});
    }
    const std::string arquivo = planilhas::preenchida(c.p, Forma::CsvPontoEVirgula, cells).front();
    confereTotaisDosLotes(c.p, "aberta");
    const std::string antes = estado(c.p);
    {
        const planilha::Importacao imp = importa(c.p, arquivo);
        QCOMPARE(imp.previa().itensAlterados, umRecusado ? 6 : 7);
        QVERIFY(c.p.cdsLotes().valueAt(0, c.p.cdsLotes().layout().indexOf("TOTAL")).asFloat() > 0);
        confereTotaisDosLotes(c.p, "na prévia");
    }
    QCOMPARE(estado(c.p), antes);
    confereTotaisDosLotes(c.p, "depois de Cancelar");

    QCOMPARE(importa(c.p, arquivo).aplica(c.p), umRecusado ? 6 : 7);
    confereTotaisDosLotes(c.p, "depois de Confirmar");
    QVERIFY(vaiPara(c.p, 6, 0));
    QCOMPARE(num(c.p.cdsItens(), "TOTAL"), umRecusado ? 0.0 : 0.2);

    QVERIFY(vaiPara(c.p, 2, 0));
    dataset::Table& itens = c.p.cdsItens();
    itens.edit();
    itens.field("VALOR").setFloat(0.25);
    itens.post();
    confereTotaisDosLotes(c.p, "depois de um preço digitado");
    QVERIFY(c.dialogs.log.empty());
}

// Two plans open at once, the older one dropped first: it takes the newer one's trial back with
// its own, and the newer one then refuses to apply instead of reporting rows it no longer holds.
void TestImporta::previaAnteriorDescartadaDepois() {
    Core c;
    TempDir dir;
    planilhas::abre(c, dir, Caso::Preco);
    const std::string inicial = estado(c.p);
    auto primeira = std::make_unique<planilha::Importacao>(
        importa(c.p, planilhas::preenchida(c.p, Forma::Xlsx, {{1, 0, "VALOR", 4.0}}).front()));
    const planilha::Importacao segunda =
        importa(c.p, planilhas::preenchida(c.p, Forma::Xlsx, {{2, 0, "VALOR", 5.0}}).front());
    QVERIFY(segunda.temAlteracoes());
    primeira.reset();
    QCOMPARE(estado(c.p), inicial);
    QString erro;
    try {
        segunda.aplica(c.p);
    } catch (const planilha::ErroPlanilha& e) {
        erro = QString::fromUtf8(e.what());
    }
    QCOMPARE(erro,
             QStringLiteral("a cotação mudou depois que a planilha foi lida: importe-a de novo."));
    QCOMPARE(estado(c.p), inicial);
    QVERIFY(!c.p.alteracoesPendentes());
}

// A number cell is taken rounded to 15 digits, as the spreadsheet program shows it; the quick way
// for numbers that need no rounding must give the very same double as the long way, bit for bit,
// also for those that do need it (0.1 + 0.2) and those just past what the quick way takes.
// The items sheet is matched with the quotation while the file is still being read (on another
// core); whatever the file holds, the plan must be the one made from the whole file: the same
// preview, the same quotation once applied, the same message when the file cannot be taken.
// Rows are handed over in batches of a few hundred, so the large cases cross several of them.
void TestImporta::casadaEnquantoLida_data() {
    QTest::addColumn<QByteArray>("arquivo");
    QTest::addColumn<QString>("esperado");  // a line the preview (or the message) holds

    const auto xlsx = [](const std::vector<std::pair<int, std::vector<arquivos::Valor>>>& linhas,
                         const std::string& fim = "") {
        std::string dados;
        for (const auto& [r, celulas] : linhas)
            dados += linhaXlsx(r, celulas);
        return QByteArray::fromStdString(arquivos::xlsx(dados + fim));
    };
    const auto emOrdem = [](const std::vector<std::vector<arquivos::Valor>>& linhas) {
        std::vector<std::pair<int, std::vector<arquivos::Valor>>> out;
        for (size_t i = 0; i < linhas.size(); ++i)
            out.push_back({int(i) + 1, linhas[i]});
        return out;
    };
    std::vector<std::vector<arquivos::Valor>> grande = {kTitulos};
    for (auto& l : linhasDeItens(700))
        grande.push_back(l);
    QTest::newRow("xlsx, 700 linhas, itens repetidos e que não existem")
        << xlsx(emOrdem(grande))
        << "  O item 1 está em mais de uma linha (5, 11, 17, 23, 29, 35, 41, 47, 53, 59, 65, ";
    QTest::newRow("xlsx, linhas sem número")
        << xlsx({{0, kTitulos}, {0, {2.0, 7.5}}, {0, {3.0, std::string("sete")}}})
        << "  Linha 3, coluna Valor Unitário: \"sete\" não é um número.";

    // Told in the sheet's order, not the file's.
    QTest::newRow("xlsx, linha antes da anterior")
        << xlsx({{1, kTitulos}, {2, {7.0, 4.0}}, {4, {9.0, 6.0}}, {3, {8.0, 5.0}}, {5, {2.0, 5.0}}})
        << "  Linha 3: o item 8 não existe na cotação.\n  Linha 4: o item 9 não existe na "
           "cotação.";
    QTest::newRow("xlsx, linha escrita de novo")
        << xlsx({{1, kTitulos}, {2, {1.0, 4.0}}, {3, {2.0}}, {3, {2.0, 5.0}}})
        << "  Item 2, Valor Unitário: 0,00 -> 5,00";
    std::vector<std::pair<int, std::vector<arquivos::Valor>>> titulo50 = {
        {1, {std::string("Proposta")}}, {50, kTitulos}, {51, {2.0, 8.0}}};
    QTest::newRow("xlsx, título na linha 50") << xlsx(titulo50) << "  Item 2, Valor Unitário: "
                                                                   "0,00 -> 8,00";
    titulo50[1].first = 51;
    titulo50[2].first = 52;
    QTest::newRow("xlsx, título depois da linha 50")
        << xlsx(titulo50)
        << "a planilha não tem a coluna \"Item\": não há como saber a que item da cotação cada "
           "linha se refere.";
    // The read fails after hundreds of rows were handed over: nothing told may be read after
    // the cells go (the sanitizer build would see it).
    QTest::newRow("xlsx danificada depois de 600 linhas")
        << xlsx(emOrdem(grande), "<row r=\"800\"><c r=\"A800\" t=\"s\"><v>7</v></c></row>")
        << "a planilha está danificada: uma célula aponta para um texto que não existe.";

    const auto ods = [](const std::vector<arquivos::FolhaOds>& folhas) {
        return QByteArray::fromStdString(arquivos::ods(folhas));
    };
    const std::vector<std::vector<arquivos::Valor>> precos1 = {kTitulos, {1.0, 4.0}};
    const std::vector<std::vector<arquivos::Valor>> precos2 = {kTitulos, {2.0, 5.0}};
    QTest::newRow("ods, uma folha de notas antes")
        << ods({{"Notas", {{std::string("Preencha a folha dos itens")}}}, {"Plan2", precos2}})
        << "Folha dos itens: Plan2";
    QTest::newRow("ods, outra folha com Item antes da nomeada como exportada")
        << ods({{"Plan1", precos1}, {"Itens", precos2}}) << "Folha dos itens: Itens";
    QTest::newRow("ods, a nomeada como exportada antes de outra")
        << ods({{"Itens", precos1}, {"Plan2", precos2}}) << "Folha dos itens: Itens";
    QTest::newRow("ods, duas com Item, nenhuma nomeada como exportada")
        << ods({{"Plan1", precos1}, {"Plan2", precos2}}) << "Folha dos itens: Plan1";
    QTest::newRow("ods, folha dos itens dos lotes antes")
        << ods({{"Lotes", {{std::string("Item"), std::string("Item do Lote"),
                            std::string("Valor Unitário")},
                           {1.0, 1.0, 3.0}}},
                {"Plan2", precos2}})
        << "  A folha \"Lotes\" não é importada: nesta cotação os lotes não têm preço por item.";
    QTest::newRow("ods, 700 linhas") << ods({{"Itens", grande}}) << "Folha dos itens: Itens";
    // LibreOffice writes a run of equal rows once, with their number.
    const std::string repetidas =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
        "<office:spreadsheet><table:table table:name=\"Itens\"><table:table-row>"
        "<table:table-cell office:value-type=\"string\"><text:p>Item</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"string\"><text:p>Valor Unitário</text:p>"
        "</table:table-cell></table:table-row><table:table-row table:number-rows-repeated=\"300\">"
        "<table:table-cell office:value-type=\"float\" office:value=\"2\"/><table:table-cell "
        "office:value-type=\"float\" office:value=\"9\"/></table:table-row><table:table-row>"
        "<table:table-cell office:value-type=\"float\" office:value=\"3\"/><table:table-cell "
        "office:value-type=\"float\" office:value=\"9\"/></table:table-row></table:table>"
        "</office:spreadsheet></office:body></office:document-content>";
    QTest::newRow("ods, linhas repetidas")
        << QByteArray::fromStdString(arquivos::zip(
               {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                {"content.xml", repetidas}},
               false))
        << "  Item 3, Valor Unitário: 0,00 -> 9,00";
}

void TestImporta::casadaEnquantoLida() {
    QFETCH(QByteArray, arquivo);
    QFETCH(QString, esperado);
    const std::string depoisDoArquivo =
        planejaDeCadaModo(arquivo.toStdString(), Modo::DepoisDoArquivo);
    QVERIFY2(depoisDoArquivo.find(esperado.toStdString()) != std::string::npos,
             depoisDoArquivo.c_str());
    QCOMPARE(planejaDeCadaModo(arquivo.toStdString(), Modo::EmParalelo), depoisDoArquivo);
}

// Once the file is read, the matching thread stops after the row in hand and the reading thread
// matches the rest: it never waits for the thread to end its batch (on a busy machine the
// thread may wait long for a core). Here the thread is held after its first
// row until the file is read and it is asked to stop: no row may be matched on it after that,
// and the plan must be the one made after the file, every row matched once.
namespace casador {
std::atomic<int> antes{0}, depois{0};
std::atomic<bool> segurado{false};

bool esperaAte(const std::function<bool()>& pronto) {
    QDeadlineTimer prazo(10000);
    while (!pronto())
        if (prazo.hasExpired()) return false;
        else QThread::usleep(100);
    return true;
}

void casou(const std::atomic<bool>& parar) {
    if (parar.load()) {
        ++depois;
        return;
    }
    if (antes++ > 0) return;
    segurado = true;
    esperaAte([&] { return parar.load(); });
}

void antesDeParar() {
    esperaAte([] { return segurado.load(); });
}
}  // namespace casador

void TestImporta::casadorParaEntreDuasLinhas_data() {
    QTest::addColumn<QByteArray>("arquivo");
    std::vector<std::vector<arquivos::Valor>> linhas = {kTitulos};
    for (auto& l : linhasDeItens(700))
        linhas.push_back(l);
    std::string dados;
    for (size_t i = 0; i < linhas.size(); ++i)
        dados += linhaXlsx(int(i) + 1, linhas[i]);
    QTest::newRow("xlsx") << QByteArray::fromStdString(arquivos::xlsx(dados));
    QTest::newRow("ods") << QByteArray::fromStdString(arquivos::ods({{"Itens", linhas}}));
}

void TestImporta::casadorParaEntreDuasLinhas() {
    QFETCH(QByteArray, arquivo);
    const std::string depoisDoArquivo =
        planejaDeCadaModo(arquivo.toStdString(), Modo::DepoisDoArquivo);
    casador::antes = casador::depois = 0;
    casador::segurado = false;
    // The rows matched on the matching thread: the units tried once the file is read.
    planilha::ganchosDaAntecipacao = {casador::casou, casador::antesDeParar, true};
    const std::string emParalelo = planejaDeCadaModo(arquivo.toStdString(), Modo::EmParalelo);
    planilha::ganchosDaAntecipacao = {};
    QVERIFY(casador::segurado);
    QCOMPARE(casador::antes.load(), 1);
    QCOMPARE(casador::depois.load(), 0);
    QCOMPARE(emParalelo, depoisDoArquivo);
}

// The import keeps only the cells of the columns it reads, once a sheet's title row has told
// them; whatever the other columns hold, and however the sheets are laid out, the plan must be
// the one made from every cell of the file: the same preview, the same quotation once applied,
// the same message when the file cannot be taken.
void TestImporta::soAsColunasLidas_data() {
    QTest::addColumn<QByteArray>("arquivo");
    QTest::addColumn<QString>("esperado");  // a line the preview (or the message) holds

    const auto xlsx = [](const std::string& linhas, const std::string& textos = "") {
        return QByteArray::fromStdString(arquivos::xlsx(linhas, textos));
    };
    const std::string titulos = linhaXlsx(
        1, {std::string("Descrição"), std::string("Marca / Modelo"), std::string("Qtde"),
            std::string("Item"), std::string("Código"), std::string("Valor Unitário")});
    const auto linha = [](int r, double item, double preco) {
        return linhaXlsx(r, {std::string("Produto"), std::string("ACME"), 2.0, item,
                             std::string("000") + std::to_string(int(item)), preco});
    };
    QTest::newRow("xlsx, colunas a mais e noutra ordem")
        << xlsx(titulos + linha(2, 2, 5) + linha(3, 1, 4)) << "  Item 2, Marca / Modelo: (vazio) -> ACME";
    QTest::newRow("xlsx, linha fora de ordem depois do título")
        << xlsx(titulos + linha(2, 1, 4) + linha(4, 3, 6) + linha(3, 2, 5))
        << "  Item 2, Valor Unitário: 0,00 -> 5,00";
    QTest::newRow("xlsx, linha escrita de novo depois do título")
        << xlsx(titulos + linha(2, 1, 4) + linha(2, 2, 5))
        << "  Item 2, Valor Unitário: 0,00 -> 5,00";
    const std::string textos =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<si><t>Item</t></si><si><t>Valor Unitário</t></si><si><t>Descrição</t></si></sst>";
    const std::string tituloCompartilhado =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"C1\" t=\"s\"><v>2</v></c></row>";
    QTest::newRow("xlsx, texto compartilhado que não existe numa coluna não lida")
        << xlsx(tituloCompartilhado +
                    "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>4</v></c>"
                    "<c r=\"C2\" t=\"s\"><v>3</v></c></row>",
                textos)
        << "a planilha está danificada: uma célula aponta para um texto que não existe.";
    QTest::newRow("xlsx, XML inválido numa coluna não lida")
        << xlsx(tituloCompartilhado +
                    "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"C2\"><v>4</c></row>",
                textos)
        << "a planilha está danificada: a folha \"Plan1\" não é um XML válido.";
    QTest::newRow("xlsx, NUL numa célula de outra forma numa coluna não lida")
        << xlsx(tituloCompartilhado + "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c\tr=\"C2\" "
                                      "t=\"inlineStr\"><is><t>a" +
                    std::string(1, '\0') + "</t></is></c></row>",
                textos)
        << "a planilha está danificada: a folha \"Plan1\" não é um XML válido.";
    QTest::newRow("xlsx, coluna de outra cotação com dados")
        << xlsx(linhaXlsx(1, {std::string("Item"), std::string("Valor Unitário"),
                              std::string("Descrição"), std::string("% Desconto")}) +
                linhaXlsx(2, {1.0, 4.0}) + linhaXlsx(40, {2.0, 5.0, std::string("x"), 10.0}))
        << "  A coluna \"% Desconto\" não é preenchida nesta cotação: os seus valores não são "
           "importados.";

    const auto ods = [](const std::vector<arquivos::FolhaOds>& folhas) {
        return QByteArray::fromStdString(arquivos::ods(folhas));
    };
    // The rows under a title row of Item, Descrição and Valor Unitário; `fim` closes the content.
    const auto conteudo = [](const std::string& linhas,
                             const std::string& fim = "</table:table></office:spreadsheet>"
                                                      "</office:body></office:document-content>") {
        return QByteArray::fromStdString(arquivos::zip(
            {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
             {"content.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
              "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
              "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
              "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
              "<office:spreadsheet><table:table table:name=\"Itens\"><table:table-row>"
              "<table:table-cell office:value-type=\"string\"><text:p>Item</text:p>"
              "</table:table-cell><table:table-cell office:value-type=\"string\">"
              "<text:p>Descrição</text:p></table:table-cell><table:table-cell "
              "office:value-type=\"string\"><text:p>Valor Unitário</text:p></table:table-cell>"
              "</table:table-row>" +
                  linhas + fim}}));
    };
    QTest::newRow("ods, célula repetida sobre uma coluna lida e outra não")
        << conteudo("<table:table-row><table:table-cell office:value-type=\"float\" "
                    "office:value=\"2\"/><table:table-cell table:number-columns-repeated=\"2\" "
                    "office:value-type=\"float\" office:value=\"7\"/></table:table-row>")
        << "  Item 2, Valor Unitário: 0,00 -> 7,00";
    QTest::newRow("ods, NUL no texto de uma coluna não lida")
        << conteudo("<table:table-row><table:table-cell office:value-type=\"float\" "
                    "office:value=\"2\"/><table:table-cell><text:p>a" +
                    std::string(1, '\0') +
                    "</text:p></table:table-cell><table:table-cell office:value-type=\"float\" "
                    "office:value=\"7\"/></table:table-row>")
        << "a planilha está danificada: o conteúdo não é um XML válido.";
    // Cells of the columns not read (Descrição, and one past the titles at the end of the row),
    // in the shapes spreadsheet programs write and in others beside them.
    const auto numero = [](double v) {
        return "<table:table-cell office:value-type=\"float\" office:value=\"" +
               std::to_string(int(v)) + "\"/>";
    };
    const auto descricao = [](const std::string& marca, const std::string& texto) {
        return "<table:table-cell office:value-type=\"string\"" + marca + "<text:p>" + texto +
               "</text:p></table:table-cell>";
    };
    const auto linhaOds = [&](double item, const std::string& desc, double preco,
                              const std::string& depois = "") {
        return "<table:table-row>" + numero(item) + desc + numero(preco) + depois +
               "</table:table-row>";
    };
    const std::string comum = descricao(" calcext:value-type=\"string\">", "Caneta azul");
    QTest::newRow("ods, células de forma comum em colunas não lidas")
        << conteudo(linhaOds(1, comum, 7, numero(1)) +
                    linhaOds(2, descricao(" calcext:value-type=\"string\">", "Lápis"), 8,
                             "<table:table-cell></table:table-cell>") +
                    linhaOds(3, "<table:table-cell/>", 9,
                             "<table:table-cell office:value-type=\"string\"><text:p>x</text:p>"
                             "</table:table-cell>"))
        << "  Item 3, Valor Unitário: 0,00 -> 9,00";
    QTest::newRow("ods, entidade no texto de uma coluna não lida")
        << conteudo(linhaOds(2, comum, 7) +
                    linhaOds(3,
                             descricao(" calcext:value-type=\"string\">", "Lápis &amp; borracha"),
                             8))
        << "  Item 3, Valor Unitário: 0,00 -> 8,00";
    QTest::newRow("ods, fim de parágrafo errado logo depois do texto numa coluna não lida")
        << conteudo(linhaOds(2, comum, 7) +
                    linhaOds(3,
                             "<table:table-cell office:value-type=\"string\" "
                             "calcext:value-type=\"string\"><text:p>Lápis</text:q>"
                             "</table:table-cell>",
                             8))
        << "a planilha está danificada: o conteúdo não é um XML válido.";
    QTest::newRow("ods, fim de célula errado no fim da linha numa coluna não lida")
        << conteudo(linhaOds(2, comum, 7,
                             "<table:table-cell><text:p>x</text:p></table:table-cell") +
                    linhaOds(3, comum, 8))
        << "a planilha está danificada: o conteúdo não é um XML válido.";
    QTest::newRow("ods, marca como a da linha de cima a não ser no fim")
        << conteudo(linhaOds(2, comum, 7) +
                    linhaOds(3, descricao(" calcext:value-type=\"string'>", "b"), 8))
        << "a planilha está danificada: o conteúdo não é um XML válido.";
    QTest::newRow("ods, texto de uma coluna não lida até o fim do conteúdo")
        << conteudo("<table:table-row>" + numero(2) +
                        "<table:table-cell office:value-type=\"string\"><text:p>" +
                        std::string(80, 'x'),
                    "")
        << "a planilha está danificada: o conteúdo não é um XML válido.";
    QTest::newRow("ods, folhas com o título em colunas diferentes")
        << ods({{"Plan1",
                 {{std::string("Descrição"), std::string("Valor Unitário"), std::string("Item")},
                  {std::string("Produto"), 4.0, 1.0}}},
                {"Itens", {kTitulos, {2.0, 5.0}, {3.0, 6.0}}}})
        << "  Item 3, Valor Unitário: 0,00 -> 6,00";
    std::vector<std::vector<arquivos::Valor>> notas(50, {std::string("nota")});
    notas.push_back(kTitulos);
    notas.push_back({2.0, 5.0});
    QTest::newRow("ods, título depois da linha 50")
        << ods({{"Itens", notas}})
        << "a planilha não tem a coluna \"Item\": não há como saber a que item da cotação cada "
           "linha se refere.";
}

void TestImporta::soAsColunasLidas() {
    QFETCH(QByteArray, arquivo);
    QFETCH(QString, esperado);
    const std::string todas = planejaDeCadaModo(arquivo.toStdString(), Modo::TodasAsCelulas);
    QVERIFY2(todas.find(esperado.toStdString()) != std::string::npos, todas.c_str());
    QCOMPARE(planejaDeCadaModo(arquivo.toStdString(), Modo::DepoisDoArquivo), todas);
    QCOMPARE(planejaDeCadaModo(arquivo.toStdString(), Modo::EmParalelo), todas);
}

// What the import's read keeps of an exported and filled sheet: the title row whole, and of the
// rows under it only the cells of the columns it reads (the descriptions and quantities are read
// past); read again with every cell when a row comes out of order.
void TestImporta::leituraDaImportacaoDeixaAsOutrasColunas() {
    Core c;
    TempDir dir;
    planilhas::abre(c, dir, Caso::Preco);
    const std::string xlsx =
        planilhas::preenchida(c.p, Forma::Xlsx, {{1, 0, "VALOR", 4.0}, {2, 0, "VALOR", 5.0}})
            .front();
    for (const auto& [forma, bytes] :
         {std::pair{"xlsx", xlsx},
          std::pair{"ods", planilhas::preenchida(c.p, Forma::Ods, {{1, 0, "VALOR", 4.0}}).front()}}) {
        const planilha::Pasta todas = planilha::lePlanilha(bytes);
        planilha::RecorteDaImportacao recorte(c.p);
        const planilha::Pasta lida = planilha::lePlanilha(bytes, nullptr, &recorte);
        const planilha::Folha& t = todas.folhas.at(0);
        const planilha::Folha& l = lida.folhas.at(0);
        QCOMPARE(l.linhas.at(0).size(), t.linhas.at(0).size());
        QStringList guardadas, deixadas;
        for (size_t col = 0; col < t.linhas.at(0).size(); ++col) {
            const QString titulo = QString::fromStdString(t.celula(0, col).texto);
            QCOMPARE(QString::fromStdString(l.celula(0, col).texto), titulo);
            bool alguma = false;
            for (size_t r = 1; r < t.linhas.size(); ++r) {
                const planilha::Celula &a = t.celula(r, col), &b = l.celula(r, col);
                QVERIFY(b.tipo == planilha::Celula::Tipo::Vazia ||
                        (b.tipo == a.tipo && b.numero == a.numero && b.texto == a.texto));
                alguma = alguma || b.tipo != planilha::Celula::Tipo::Vazia;
            }
            (alguma ? guardadas : deixadas) << titulo;
        }
        QVERIFY2(guardadas.contains("Item") && guardadas.contains("Código") &&
                     guardadas.contains("Valor Unitário"),
                 qPrintable(forma + (": " + guardadas.join(", "))));
        QVERIFY2(deixadas.contains("Descrição") && deixadas.contains("Qtde"),
                 qPrintable(forma + (": " + deixadas.join(", "))));
    }
    // The rows of the filled sheet swapped: the first and last data rows out of their order.
    auto e = arquivos::entradas(xlsx);
    std::string& folha = e.at("xl/worksheets/sheet1.xml");
    const size_t a = folha.find("<row r=\"2\""), b = folha.find("<row r=\"3\"");
    QVERIFY(a != std::string::npos && b > a);
    const size_t fimB = folha.find("</row>", b) + 6;
    folha = folha.substr(0, a) + folha.substr(b, fimB - b) + folha.substr(a, b - a) +
            folha.substr(fimB);
    const std::string trocada = arquivos::zip(arquivos::Entradas(e.begin(), e.end()));
    planilha::RecorteDaImportacao recorte(c.p);
    const planilha::Pasta lida = planilha::lePlanilha(trocada, nullptr, &recorte);
    const planilha::Pasta todas = planilha::lePlanilha(trocada);
    QCOMPARE(lida.folhas.at(0).linhas.size(), todas.folhas.at(0).linhas.size());
    for (size_t r = 0; r < todas.folhas.at(0).linhas.size(); ++r)
        QCOMPARE(lida.folhas.at(0).linhas[r].size(), todas.folhas.at(0).linhas[r].size());
}

namespace {

// ---- units tried while the file is read
// A quotation of `n` items of `caso` (each of its own product, QTD 1 to 3, estimate 100 a unit;
// grouped in two lots; in lots priced item by item, item 1 stands for a lot of two lot items; the
// last item a reserved-quota copy of item 1), some of them already priced at 5 (or 5%), the brand
// asked for (item 10) or alerted (item 6).
void abreParaEnsaio(Core& c, TempDir& dir, Caso caso, int n) {
    const char* tipo = caso == Caso::Desconto    ? "Maior Desconto"
                       : caso == Caso::Acrescimo ? "Menor Taxa de Acrescimo"
                                                 : "Menor Preço";
    const bool percentual = caso == Caso::Desconto || caso == Caso::Acrescimo;
    QuoteBuilder b;
    b.begin({{"TIPO_JULGAMENTO", S(tipo)}, {"OBRA", S(caso == Caso::Obra ? "S" : "N")}});
    b.supplier({{"CODIF", I(5)}, {"VALIDADE_PROPOSTA", S("60 DIAS")}, {"RESPREENCHE", S("MARIA")}});
    for (int i = 1; i <= n; ++i) {
        const bool cota = caso == Caso::Cota && i == n;
        const double qtd = 1 + i % 3;
        const bool precificado = i % 4 == 0;
        b.item({{"ITEM", I(i)},
                {"ITEMORC", I(i)},
                {"CADPRO", S(cota ? "0001" : "000" + std::to_string(i))},
                {"DESCRICAO", S("Produto " + std::to_string(i))},
                {"UNIDADE", S("UN")},
                {"QTD", F(qtd)},
                {"VAMED1", F(100)},
                {"VATOMED1", F(100 * qtd)},
                {"VALOR", F(precificado && !percentual ? 5 : 0)},
                {"TOTAL", F(precificado && !percentual ? 5 * qtd : 0)},
                {"PERC", precificado && percentual ? F(5) : dataset::Value()},
                {"LOTE", S(caso == Caso::Agrupado ? (i <= n / 2 ? "LOTE 01" : "LOTE 02") : "")},
                {"FLG_MARCA", S(i == 10 ? "Perguntar" : i == 6 ? "Alertar" : "")},
                {"FLG_PRC_POR_ITEM", S(caso == Caso::PorItem && i == 1 ? "Sim" : "")},
                {"ITEM_LC147", S(cota ? "S" : "N")}});
    }
    if (caso == Caso::PorItem) planilhas::loteDoItem1(b);
    QVERIFY(c.p.abreArquivo(b.write(dir.path("cotacao.xml"))));
    c.dialogs.clear();
}

enum class Ordem { DosItens, Inversa, Embaralhada };

// The items sheet for abreParaEnsaio's quotation: a price (or percentage) and, on odd items, a
// brand on odd items; items priced already get what they hold (no change), item 3 a text that
// is no number, item 5 another product's code; then a row of an item the quotation does not have
// and one without an item number. With `repetido`, item 2 comes again in the last row. The rows
// of the items in `ordem`.
std::vector<std::vector<arquivos::Valor>> linhasParaEnsaio(Caso caso, int n, Ordem ordem,
                                                           bool repetido) {
    const std::string preco = caso == Caso::Desconto    ? "% Desconto"
                              : caso == Caso::Acrescimo ? "% Acréscimo"
                                                        : "Valor Unitário";
    std::vector<std::vector<arquivos::Valor>> itens;
    for (int i = 1; i <= n; ++i) {
        arquivos::Valor valor = i % 4 == 0 ? 5.0 : 1.25 + i % 7;
        if (i == 3) valor = std::string("doze");
        itens.push_back({double(i), std::string(i == 5 ? "9999" : "000" + std::to_string(i)),
                         valor, std::string(i % 2 ? "Marca " + std::to_string(i) : ""),
                         caso == Caso::Obra && i % 4 ? arquivos::Valor(25.0)
                                                     : arquivos::Valor(std::string())});
    }
    if (ordem == Ordem::Inversa) std::reverse(itens.begin(), itens.end());
    if (ordem == Ordem::Embaralhada) std::shuffle(itens.begin(), itens.end(), std::mt19937(17));
    std::vector<std::vector<arquivos::Valor>> linhas = {
        {std::string("Item"), std::string("Código"), preco, std::string("Marca / Modelo"),
         std::string(caso == Caso::Obra ? "% BDI" : "")}};
    linhas.insert(linhas.end(), itens.begin(), itens.end());
    linhas.push_back({double(n + 100), std::string(), 3.0, std::string(), std::string()});
    linhas.push_back({std::string("total"), std::string(), 3.0, std::string(), std::string()});
    if (repetido) linhas.push_back({2.0, std::string("0002"), 9.0, std::string(), std::string()});
    return linhas;
}

std::string arquivoDe(const std::vector<std::vector<arquivos::Valor>>& linhas, Forma forma) {
    if (forma == Forma::Ods) return arquivos::ods({{"Itens", linhas}});
    std::string dados;
    for (size_t i = 0; i < linhas.size(); ++i)
        dados += linhaXlsx(int(i) + 1, linhas[i]);
    return arquivos::xlsx(dados);
}

// What an import of `arquivo` into abreParaEnsaio's quotation does: the preview (or why the file
// cannot be taken), the whole quotation once the plan is dropped (as Cancelar drops it) and once a
// second plan is applied, and whether the units were tried while the file was read.
struct Efeito {
    std::string antes, previa, cancelada, confirmada;
    bool ensaiada = false;
};

// The machine's load as the import sees it: the test's own, not the machine's.
double cargaDoTeste = 0;
double carga() {
    return cargaDoTeste;
}

// What the person did to the grid before importing (its order, its filter, the row it is on).
std::function<void(quotation::Proposta&)> gradeParaEnsaio;

Efeito importaParaEnsaio(Caso caso, int n, const std::string& arquivo, bool depoisDaLeitura) {
    Core c;
    TempDir dir;
    Efeito e;
    abreParaEnsaio(c, dir, caso, n);
    if (gradeParaEnsaio) gradeParaEnsaio(c.p);
    const std::string caminho = dir.path("planilha");
    { std::ofstream(caminho, std::ios::binary) << arquivo; }
    e.antes = estado(c.p);
    planilha::ganchosDaAntecipacao.ensaioDepoisDaLeitura = depoisDaLeitura;
    planilha::ganchosDaAntecipacao.carga = carga;
    try {
        {
            const planilha::Importacao imp = planilha::importaPlanilha(c.p, caminho);
            e.previa = planilha::textoPrevia(imp.previa());
            e.ensaiada = imp.ensaiadaEnquantoLida();
        }
        e.cancelada = estado(c.p);
        const planilha::Importacao imp = planilha::importaPlanilha(c.p, caminho);
        imp.aplica(c.p);
        e.confirmada = estado(c.p);
    } catch (const planilha::ErroPlanilha& erro) {
        e.previa = erro.what();
        e.cancelada = estado(c.p);
    }
    planilha::ganchosDaAntecipacao = {};
    e.previa = arquivos::substitui(e.previa, caminho, "planilha");
    return e;
}

QString fatos(const Efeito& e) {
    return QString::fromStdString("prévia:\n" + e.previa + "\ndepois de Confirmar:\n" + e.confirmada);
}

}  // namespace

// Where no unit can read or change another's rows, each unit is tried as soon as its row is read,
// in the sheet's order, while the rest of the file is still being read; anything that would make
// that differ from the trial in the grid's order after the file takes it back, whole. Either
// way, the preview (every list and its order, the counts) and the quotation after Cancelar and
// after Confirmar are the ones of the units tried in the grid's order once the file is read.
void TestImporta::ensaiadaEnquantoLida_data() {
    QTest::addColumn<Caso>("caso");
    QTest::addColumn<Forma>("forma");
    QTest::addColumn<int>("itens");
    QTest::addColumn<int>("ordem");
    QTest::addColumn<bool>("repetido");
    QTest::addColumn<bool>("duasFolhas");  // .ods: a sheet named as exported after another
    QTest::addColumn<double>("carga");     // the machine's load average (two cores here or more)
    QTest::addColumn<bool>("ensaiada");
    const std::pair<const char*, Caso> casos[] = {
        {"preço", Caso::Preco},       {"desconto", Caso::Desconto},
        {"acréscimo", Caso::Acrescimo}, {"lotes agrupados", Caso::Agrupado},
        {"obra", Caso::Obra},         {"cota reservada", Caso::Cota}};
    const std::pair<const char*, Forma> formas[] = {{"xlsx", Forma::Xlsx}, {"ods", Forma::Ods}};
    const std::pair<const char*, Ordem> ordens[] = {{"na ordem dos itens", Ordem::DosItens},
                                                    {"em ordem inversa", Ordem::Inversa},
                                                    {"embaralhada", Ordem::Embaralhada}};
    for (const auto& [nc, c] : casos)
        for (const auto& [nf, f] : formas)
            for (const auto& [no, o] : ordens)
                QTest::addRow("%s, %s, %s", nc, nf, no)
                    << c << f << 12 << int(o) << false << false << 0.0 << true;
    // Rows handed over in many batches, some read into values on each side.
    for (const auto& [nf, f] : formas)
        QTest::addRow("preço, %s, 1500 itens embaralhados", nf)
            << Caso::Preco << f << 1500 << int(Ordem::Embaralhada) << false << false << 0.0 << true;
    // An item in a second row, after its first was tried: the trial is taken back and made after
    // the file.
    for (const auto& [nf, f] : formas) {
        QTest::addRow("item repetido, %s", nf)
            << Caso::Preco << f << 12 << int(Ordem::Inversa) << true << false << 0.0 << false;
        QTest::addRow("item repetido, %s, 1500 itens", nf)
            << Caso::Preco << f << 1500 << int(Ordem::Embaralhada) << true << false << 0.0 << false;
    }
    // The sheet named as exported comes after another one with items, whose units were tried.
    QTest::addRow("outra folha antes da folha Itens, ods")
        << Caso::Preco << Forma::Ods << 12 << int(Ordem::Inversa) << false << true << 0.0 << false;
    // Every core busy: the reading and the trial would take turns on the cores with that work.
    for (const auto& [nf, f] : formas)
        QTest::addRow("núcleos ocupados, %s", nf)
            << Caso::Preco << f << 12 << int(Ordem::Inversa) << false << false << 1e6 << false;
    // A lot priced item by item reads its lot items: never tried while the file is read.
    for (const auto& [nf, f] : formas)
        QTest::addRow("preço por item do lote, %s", nf)
            << Caso::PorItem << f << 12 << int(Ordem::Inversa) << false << false << 0.0 << false;
}

void TestImporta::ensaiadaEnquantoLida() {
    QFETCH(Caso, caso);
    QFETCH(Forma, forma);
    QFETCH(int, itens);
    QFETCH(int, ordem);
    QFETCH(bool, repetido);
    QFETCH(bool, duasFolhas);
    QFETCH(double, carga);
    QFETCH(bool, ensaiada);
    if (std::thread::hardware_concurrency() < 2) QSKIP("a máquina tem um só núcleo");
    cargaDoTeste = carga;
    const auto linhas = linhasParaEnsaio(caso, itens, Ordem(ordem), repetido);
    const std::string arquivo =
        duasFolhas ? arquivos::ods({{"Plan1", linhasParaEnsaio(caso, itens, Ordem::DosItens, false)},
                                    {"Itens", linhas}})
                   : arquivoDe(linhas, forma);
    const Efeito depois = importaParaEnsaio(caso, itens, arquivo, true);
    const Efeito agora = importaParaEnsaio(caso, itens, arquivo, false);
    cargaDoTeste = 0;
    QVERIFY(!depois.ensaiada);
    QCOMPARE(agora.ensaiada, ensaiada);
    QCOMPARE(fatos(agora), fatos(depois));
    QCOMPARE(agora.cancelada, agora.antes);
    QCOMPARE(depois.cancelada, depois.antes);
    // What the rows hold shows in the preview: changes, no numbers, other codes, unknown items,
    // a brand refused and one alerted, rows that change nothing.
    for (const char* parte : {"Alterações:", "Células que não são números:", "Códigos que não conferem:",
                              "Itens não encontrados:", "Recusados pelas regras", "Avisos:"})
        QVERIFY2(agora.previa.find(parte) != std::string::npos, agora.previa.c_str());
    QVERIFY2(agora.previa.find("sem alteração: 0.") == std::string::npos, agora.previa.c_str());
    QCOMPARE(agora.previa.find("Itens repetidos:") != std::string::npos, repetido);
}

namespace {

// `arquivo` imported into abreParaEnsaio's price quotation of `itens` items with the units tried
// after the file, then while it is read: tried while read, and with the preview and the quotation
// after Cancelar and after Confirmar of the first (checked here; the second is given back).
Efeito ensaiadaComoDepois(int itens, const std::string& arquivo) {
    const Efeito depois = importaParaEnsaio(Caso::Preco, itens, arquivo, true);
    const Efeito agora = importaParaEnsaio(Caso::Preco, itens, arquivo, false);
    [&] {
        QVERIFY(!depois.ensaiada);
        QVERIFY(agora.ensaiada);
        QCOMPARE(fatos(agora), fatos(depois));
        QCOMPARE(agora.cancelada, agora.antes);
        QCOMPARE(depois.cancelada, depois.antes);
    }();
    return agora;
}

}  // namespace

// Items in two rows whose first row made no unit (it changes nothing, holds a text that is no
// number or another product's code) are told as repeated and tried by neither path, so the units
// go on being tried while the file is read. Mixed with changed rows, refused ones, warnings and
// rows of no item, in many batches: every list of the preview, in its order, and the quotation
// after Cancelar and after Confirmar are those of the trial in the grid's order after the file.
void TestImporta::repetidosQueNaoMudamEnsaiadosEnquantoLidos_data() {
    QTest::addColumn<Forma>("forma");
    QTest::addColumn<int>("ordem");
    for (const auto& [nf, f] : {std::pair{"xlsx", Forma::Xlsx}, std::pair{"ods", Forma::Ods}})
        for (const auto& [no, o] : {std::pair{"na ordem dos itens", Ordem::DosItens},
                                    std::pair{"em ordem inversa", Ordem::Inversa},
                                    std::pair{"embaralhada", Ordem::Embaralhada}})
            QTest::addRow("%s, %s", nf, no) << f << int(o);
}

void TestImporta::repetidosQueNaoMudamEnsaiadosEnquantoLidos() {
    QFETCH(Forma, forma);
    QFETCH(int, ordem);
    if (std::thread::hardware_concurrency() < 2) QSKIP("a máquina tem um só núcleo");
    constexpr int kItens = 700;
    auto linhas = linhasParaEnsaio(Caso::Preco, kItens, Ordem(ordem), false);
    // Again, each somewhere among the rows: item 3 (no number), item 5 (another code) and every
    // 12th item (it holds its price already).
    std::vector<std::vector<arquivos::Valor>> outraVez;
    for (const auto& l : linhas) {
        const double* item = std::get_if<double>(&l[0]);
        if (item && (*item == 3 || *item == 5 || int(*item) % 12 == 0)) outraVez.push_back(l);
    }
    std::mt19937 g(5);
    for (const auto& l : outraVez)
        linhas.insert(
            linhas.begin() + std::uniform_int_distribution<long>(1, long(linhas.size()))(g), l);
    const Efeito agora = ensaiadaComoDepois(kItens, arquivoDe(linhas, forma));
    if (QTest::currentTestFailed()) return;
    for (const char* parte : {"Alterações:", "Itens repetidos:", "Itens não encontrados:",
                              "Recusados pelas regras", "Avisos:"})
        QVERIFY2(agora.previa.find(parte) != std::string::npos, agora.previa.c_str());
    QVERIFY2(agora.previa.find("O item 12 está em mais de uma linha") != std::string::npos,
             agora.previa.c_str());
}

// The preview's changes listed through their places: in the order of the places whatever order
// they were made in, one added afterwards last; places that are not one per change are refused.
void TestImporta::mudancasNaOrdemDosLugares() {
    planilha::Mudancas m;
    for (const char* item : {"Item 3", "Item 1", "Item 2"})
        m.push_back({item, "Valor Unitário", nullptr, {}, {}});
    m.ordena({1, 2, 0});
    m.push_back({"Item 4", "Marca / Modelo", nullptr, {}, {}});
    QStringList vistos;
    for (const planilha::Mudanca& x : m)
        vistos << QString::fromStdString(x.item + ", " + x.coluna);
    QCOMPARE(vistos, (QStringList{"Item 1, Valor Unitário", "Item 2, Valor Unitário",
                                  "Item 3, Valor Unitário", "Item 4, Marca / Modelo"}));
    QCOMPARE(m.size(), size_t(4));
    QCOMPARE(m[0].item, std::string("Item 1"));
    QCOMPARE(m[3].item, std::string("Item 4"));
    QVERIFY_THROWS_EXCEPTION(std::logic_error, m.ordena({0, 1}));
}

namespace {

// `linhas` as an .xlsx whose texts are all shared strings, numbered as spreadsheet programs number
// them (in the order they first appear in the sheet) or, with `ultimoPrimeiro`, the other way
// round: the first text cell names the part's last string. With `trocada`, that row is written
// after the next one (each with its own number).
std::string xlsxComTextos(const std::vector<std::vector<arquivos::Valor>>& linhas,
                          bool ultimoPrimeiro, size_t trocada = 0) {
    std::map<std::string, size_t> indice;
    std::vector<std::string> textos;
    for (const auto& l : linhas)
        for (const arquivos::Valor& v : l)
            if (const std::string* t = std::get_if<std::string>(&v);
                t && indice.emplace(*t, textos.size()).second)
                textos.push_back(*t);
    const auto numero = [&](size_t i) { return ultimoPrimeiro ? textos.size() - 1 - i : i; };
    std::vector<std::string> dados(linhas.size());
    for (size_t r = 0; r < linhas.size(); ++r) {
        const std::string n = std::to_string(r + 1);
        dados[r] = "<row r=\"" + n + "\">";
        for (size_t k = 0; k < linhas[r].size(); ++k) {
            const std::string ref = " r=\"" + planilha::nomeColuna(k) + n + "\"";
            if (const double* d = std::get_if<double>(&linhas[r][k]))
                dados[r] += "<c" + ref + "><v>" + std::to_string(*d) + "</v></c>";
            else if (const std::string* t = std::get_if<std::string>(&linhas[r][k]))
                dados[r] += "<c" + ref + " t=\"s\"><v>" + std::to_string(numero(indice.at(*t))) +
                         "</v></c>";
        }
        dados[r] += "</row>";
    }
    if (trocada > 0) std::swap(dados.at(trocada), dados.at(trocada + 1));
    std::string sst = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    for (size_t i = 0; i < textos.size(); ++i)
        sst += "<si><t>" +
               arquivos::substitui(textos[numero(i)], "&", "&amp;") + "</t></si>";
    return arquivos::xlsx(std::accumulate(dados.begin(), dados.end(), std::string()),
                          sst + "</sst>");
}

// The reading waits at row `linha` until a unit was tried, so that units are tried before what
// follows it is read.
namespace esperaEnsaio {
std::atomic<int> ensaiadas{0};
std::atomic<size_t> linha{0};
void ensaiou() {
    ++ensaiadas;
}
void lida(size_t l) {
    if (l == linha.load()) casador::esperaAte([] { return ensaiadas.load() > 0; });
}
void arma(size_t naLinha) {
    ensaiadas = 0;
    linha = naLinha;
    planilha::ganchosDaAntecipacao.lida = lida;
    planilha::ganchosDaAntecipacao.ensaiou = ensaiou;
}
}  // namespace esperaEnsaio

}  // namespace

// An .xlsx as spreadsheet programs save it keeps its texts in the shared strings, which are read
// as far as the cells ask while the units are tried: in whatever order the rows and the strings
// come, and with a column the import does not take (read past, its strings asked for all the
// same), the preview and the quotation after Cancelar and Confirmar are those of the trial in the
// grid's order after the file. The part is large enough to be unpacked in several steps. A row
// written after the one below it, once hundreds of units were tried, makes the file be read again
// whole: the trial is taken back and made after the file, with the same result.
void TestImporta::textosCompartilhadosEnsaiadosEnquantoLidos_data() {
    QTest::addColumn<int>("ordem");
    QTest::addColumn<bool>("ultimoPrimeiro");
    QTest::addColumn<int>("trocada");
    QTest::newRow("na ordem dos itens") << int(Ordem::DosItens) << false << 0;
    QTest::newRow("em ordem inversa") << int(Ordem::Inversa) << false << 0;
    QTest::newRow("embaralhada") << int(Ordem::Embaralhada) << false << 0;
    QTest::newRow("embaralhada, o último texto primeiro") << int(Ordem::Embaralhada) << true << 0;
    QTest::newRow("embaralhada, uma linha depois da seguinte")
        << int(Ordem::Embaralhada) << false << 900;
}

void TestImporta::textosCompartilhadosEnsaiadosEnquantoLidos() {
    QFETCH(int, ordem);
    QFETCH(bool, ultimoPrimeiro);
    QFETCH(int, trocada);
    if (std::thread::hardware_concurrency() < 2) QSKIP("a máquina tem um só núcleo");
    constexpr int kItens = 1200;
    auto linhas = linhasParaEnsaio(Caso::Preco, kItens, Ordem(ordem), false);
    // A column of the supplier's own, with a long text on every row (some with a reference to
    // decode).
    linhas.front().push_back(std::string("Observações do fornecedor"));
    for (size_t r = 1; r < linhas.size(); ++r)
        linhas[r].push_back("Entrega em até 10 dias úteis" + std::string(r % 3 ? " " : " & ") +
                            std::string(240, char('a' + r % 26)) + " " + std::to_string(r));
    const std::string arquivo = xlsxComTextos(linhas, ultimoPrimeiro, size_t(trocada));
    QVERIFY(arquivos::parte(arquivo, "xl/sharedStrings.xml").size() > (300u << 10));
    Efeito agora;
    if (trocada > 0) {
        const Efeito depois = importaParaEnsaio(Caso::Preco, kItens, arquivo, true);
        // A few rows before the one written out of order.
        esperaEnsaio::arma(850);
        agora = importaParaEnsaio(Caso::Preco, kItens, arquivo, false);
        QVERIFY(esperaEnsaio::ensaiadas > 0);
        QVERIFY(!agora.ensaiada);
        QCOMPARE(fatos(agora), fatos(depois));
        QCOMPARE(agora.cancelada, agora.antes);
    } else {
        agora = ensaiadaComoDepois(kItens, arquivo);
        if (QTest::currentTestFailed()) return;
    }
    QVERIFY2(agora.previa.find("Marca 1199") != std::string::npos, agora.previa.c_str());
}

// A file that turns out malformed after many rows were tried while it was read ends as it ends
// when the units are tried after the file: the same message, and nothing changed.
void TestImporta::leituraQueFalhaDesfazOEnsaio_data() {
    QTest::addColumn<QByteArray>("arquivo");
    auto linhas = linhasParaEnsaio(Caso::Preco, 600, Ordem::Inversa, false);
    std::string dados;
    for (size_t i = 0; i < linhas.size(); ++i)
        dados += linhaXlsx(int(i) + 1, linhas[i]);
    QTest::newRow("xlsx, uma célula não fechada no fim")
        << QByteArray::fromStdString(arquivos::xlsx(dados + "<row r=\"700\"><c r=\"A700\"><v>1</v></row>"));
    // The shared strings are read as far as the cells ask: here none does, and the part is found
    // damaged only once the sheet is read and its units tried.
    QTest::newRow("xlsx, textos compartilhados danificados depois dos que a folha usa")
        << QByteArray::fromStdString(
               arquivos::xlsx(dados, "<sst><si><t>Item</t></si><si><t>x</si></sst>"));
    const std::string ods = arquivos::ods({{"Itens", linhas}});
    arquivos::Entradas partes;
    for (auto [nome, conteudo] : arquivos::entradas(ods)) {
        if (nome == "content.xml")
            conteudo = arquivos::substitui(conteudo, "</table:table>", "<table:table-row></table:table>");
        partes.push_back({nome, conteudo});
    }
    QTest::newRow("ods, uma linha não fechada no fim")
        << QByteArray::fromStdString(arquivos::zip(partes));
}

void TestImporta::leituraQueFalhaDesfazOEnsaio() {
    QFETCH(QByteArray, arquivo);
    if (std::thread::hardware_concurrency() < 2) QSKIP("a máquina tem um só núcleo");
    const Efeito depois = importaParaEnsaio(Caso::Preco, 600, arquivo.toStdString(), true);
    // The reading waits, a few hundred rows in, until a unit was tried.
    esperaEnsaio::arma(400);
    const Efeito agora = importaParaEnsaio(Caso::Preco, 600, arquivo.toStdString(), false);
    QVERIFY(esperaEnsaio::ensaiadas > 0);
    QVERIFY2(agora.previa.find("não pode ser importada") != std::string::npos,
             agora.previa.c_str());
    QCOMPARE(agora.previa, depois.previa);
    QCOMPARE(agora.cancelada, agora.antes);
    QCOMPARE(depois.cancelada, depois.antes);
}

namespace aoacaso {

// A filled sheet made up from `semente`: items left out, repeated, unknown, without a number,
// blank rows, prices that are numbers, numbers written as text, no numbers or nothing, codes that
// match or not, brands or none, the rows in any order; an .ods may have a sheet with items before
// the one named as exported, or after it, or a lot items sheet; an .xlsx may have a row out of
// order at its end (the file read again whole); either may have a byte damaged midway.
struct Arquivo {
    Caso caso;
    int itens;
    std::string bytes;
    // The grid as the person left it: ordered by a column's title (a price, a total, the brand,
    // descending or not) or by none, filtered to one lot or not, on some row.
    std::string ordem;
    bool descendente = false;
    bool filtrada = false;
    int linhaAtual = 0;
};

Arquivo gera(uint32_t semente) {
    std::mt19937 g(semente);
    const auto entre = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(g); };
    const auto chance = [&](int porCento) { return entre(1, 100) <= porCento; };
    const Caso casos[] = {Caso::Preco, Caso::Desconto, Caso::Acrescimo,
                          Caso::Agrupado, Caso::Obra, Caso::Cota};
    Arquivo a;
    a.caso = casos[entre(0, 5)];
    a.itens = chance(25) ? entre(260, 700) : entre(1, 40);
    const char* ordens[] = {"VALOR", "TOTAL", "PERC", "OBS", "ITEMORC"};
    if (chance(25)) a.ordem = ordens[entre(0, 4)];
    a.descendente = chance(50);
    a.filtrada = a.caso == Caso::Agrupado && chance(20);
    a.linhaAtual = entre(0, a.itens - 1);
    const bool percentual = a.caso == Caso::Desconto || a.caso == Caso::Acrescimo;
    const std::string preco = a.caso == Caso::Desconto    ? "% Desconto"
                              : a.caso == Caso::Acrescimo ? "% Acréscimo"
                                                          : "Valor Unitário";
    const std::vector<arquivos::Valor> titulo = {
        std::string("Item"), std::string("Código"), preco, std::string("Marca / Modelo"),
        std::string(a.caso == Caso::Obra ? "% BDI" : "")};
    const auto linha = [&](int i) -> std::vector<arquivos::Valor> {
        arquivos::Valor item = double(i);
        if (chance(3)) item = std::to_string(i);
        std::string codigo = "000" + std::to_string(i);
        if (chance(15)) codigo = chance(50) ? "" : "9999";
        arquivos::Valor valor;
        switch (entre(0, 9)) {
        case 5: valor = 5.0; break;  // what items priced already hold
        case 6: valor = std::string(percentual ? "12,5" : "1.234,56"); break;
        case 7: valor = std::string("doze"); break;
        case 8: valor = std::string(); break;
        case 9: valor = percentual ? 150.0 : -3.0; break;
        default: valor = percentual ? entre(1, 9999) / 100.0 : entre(1, 1000000) / 100.0;
        }
        return {item, codigo, valor, std::string(chance(50) ? "Marca " + std::to_string(i) : ""),
                a.caso == Caso::Obra && chance(50) ? arquivos::Valor(25.0)
                                                   : arquivos::Valor(std::string())};
    };
    std::vector<std::vector<arquivos::Valor>> linhas;
    for (int i = 1; i <= a.itens; ++i)
        if (chance(85)) linhas.push_back(linha(i));
    for (int k = chance(30) ? entre(1, 3) : 0; k > 0; --k)
        linhas.push_back(linha(entre(1, a.itens)));
    if (chance(30)) linhas.push_back(linha(a.itens + entre(1, 50)));
    if (chance(20)) linhas.push_back({std::string("total"), std::string(), 3.0});
    for (int k = chance(20) ? entre(1, 3) : 0; k > 0; --k)
        linhas.push_back({std::string(), std::string(), std::string()});
    if (chance(70))
        std::shuffle(linhas.begin(), linhas.end(), g);
    else if (chance(50))
        std::reverse(linhas.begin(), linhas.end());
    std::vector<std::vector<arquivos::Valor>> folha;
    for (int k = chance(20) ? entre(1, 3) : 0; k > 0; --k)
        folha.push_back({std::string("Cotação " + std::to_string(k))});
    folha.push_back(titulo);
    folha.insert(folha.end(), linhas.begin(), linhas.end());
    if (chance(50)) {
        std::vector<arquivos::FolhaOds> folhas;
        const bool outraDepois = chance(15);
        if (chance(20)) {
            auto antes = folha;
            antes.resize(std::min<size_t>(antes.size(), size_t(entre(2, 30))));
            folhas.push_back({"Plan1", antes});
        }
        folhas.push_back({outraDepois || chance(15) ? "Planilha2" : "Itens", folha});
        if (outraDepois) {
            auto depois = folha;
            std::shuffle(depois.begin() + 1, depois.end(), g);
            folhas.push_back({"Itens", depois});
        }
        if (chance(15))
            folhas.push_back({"Itens dos Lotes",
                              {{std::string("Item"), std::string("Item do Lote"),
                                std::string("Valor Unitário")},
                               {1.0, 1.0, 2.0}}});
        a.bytes = arquivos::ods(folhas);
    } else {
        std::string dados;
        for (size_t i = 0; i < folha.size(); ++i)
            dados += linhaXlsx(int(i) + 1, folha[i]);
        // A row written again, or one out of order: the file is read again, every cell.
        if (chance(15) && folha.size() > 3)
            dados += linhaXlsx(entre(2, int(folha.size())), linha(entre(1, a.itens)));
        a.bytes = arquivos::xlsx(dados, "", "", chance(80) ? "Itens" : "Plan1");
    }
    // A byte damaged where the sheet's packed rows mostly are: the file fails midway.
    if (chance(15)) {
        const int tamanho = int(a.bytes.size());
        a.bytes[size_t(entre(tamanho * 2 / 5, tamanho * 7 / 10))] ^= char(1 << entre(0, 7));
    }
    return a;
}

}  // namespace aoacaso

// Sheets made up at random, each imported with the units tried while it is read and with the
// units tried after it: the same preview, the same quotation after Cancelar and after Confirmar.
void TestImporta::ensaiadaEnquantoLidaAoAcaso_data() {
    QTest::addColumn<uint>("semente");
    for (uint s = 1; s <= 48; ++s)
        QTest::addRow("semente %u", s) << s;
}

void TestImporta::ensaiadaEnquantoLidaAoAcaso() {
    QFETCH(uint, semente);
    if (std::thread::hardware_concurrency() < 2) QSKIP("a máquina tem um só núcleo");
    const aoacaso::Arquivo a = aoacaso::gera(semente);
    gradeParaEnsaio = [&](quotation::Proposta& p) {
        dataset::Table& itens = p.cdsItens();
        if (!a.ordem.empty()) {
            const std::string nome = "idx" + a.ordem + (a.descendente ? "Dec" : "Asc");
            itens.addIndexDef({nome, a.ordem, a.descendente, false});
            itens.setIndexName(nome);
        }
        if (a.filtrada) {
            itens.setFilter("LOTE = 'LOTE 02'");
            itens.setFiltered(true);
        }
        if (itens.recordCount() > 0) itens.setRecNo(1 + a.linhaAtual % itens.recordCount());
    };
    const Efeito depois = importaParaEnsaio(a.caso, a.itens, a.bytes, true);
    const Efeito agora = importaParaEnsaio(a.caso, a.itens, a.bytes, false);
    gradeParaEnsaio = nullptr;
    QCOMPARE(fatos(agora), fatos(depois));
    QCOMPARE(agora.cancelada, agora.antes);
    QCOMPARE(depois.cancelada, depois.antes);
}

namespace {

// The recovery journal of an import confirmed, with the units tried while the file is read or
// after it.
std::string diarioDaImportacao(Caso caso, int n, const std::string& arquivo, bool depoisDaLeitura) {
    Core c;
    TempDir dir;
    std::string diario;
    recovery::Recorder gravador(c.p, [&](std::string_view r) { diario += r; });
    gravador.setArmed(true);
    abreParaEnsaio(c, dir, caso, n);
    const std::string caminho = dir.path("planilha");
    { std::ofstream(caminho, std::ios::binary) << arquivo; }
    planilha::ganchosDaAntecipacao.ensaioDepoisDaLeitura = depoisDaLeitura;
    planilha::ganchosDaAntecipacao.carga = carga;
    planilha::importaPlanilha(c.p, caminho).aplica(c.p);
    planilha::ganchosDaAntecipacao = {};
    return diario;
}

// The quotation freshly opened with `diario` applied again, as after the program ended unsaved.
std::string reaplicado(Caso caso, int n, const std::string& diario) {
    Core c;
    TempDir dir;
    abreParaEnsaio(c, dir, caso, n);
    const recovery::ParseResult lido = recovery::parseJournal(recovery::encodeHeader({}) + diario);
    if (lido.error) return "diário ilegível: " + *lido.error;
    const recovery::ReplayResult r = recovery::replay(c.p, lido.journal.records);
    return std::to_string(r.applied) + " aplicadas, " + std::to_string(r.refused.size()) +
           " recusadas\n" + estado(c.p);
}

}  // namespace

// The journal of an import whose units were tried in the sheet's order lists them in that order;
// applied again after a crash it must give the quotation the journal of the trial in the grid's
// order gives.
void TestImporta::diarioDaImportacaoEnsaiada_data() {
    QTest::addColumn<Caso>("caso");
    QTest::addColumn<Forma>("forma");
    QTest::newRow("preço, xlsx") << Caso::Preco << Forma::Xlsx;
    QTest::newRow("desconto, ods") << Caso::Desconto << Forma::Ods;
    QTest::newRow("lotes agrupados, xlsx") << Caso::Agrupado << Forma::Xlsx;
    QTest::newRow("cota reservada, ods") << Caso::Cota << Forma::Ods;
}

void TestImporta::diarioDaImportacaoEnsaiada() {
    QFETCH(Caso, caso);
    QFETCH(Forma, forma);
    if (std::thread::hardware_concurrency() < 2) QSKIP("a máquina tem um só núcleo");
    const int n = 40;
    const std::string arquivo = arquivoDe(linhasParaEnsaio(caso, n, Ordem::Embaralhada, false), forma);
    const std::string depois = diarioDaImportacao(caso, n, arquivo, true);
    const std::string agora = diarioDaImportacao(caso, n, arquivo, false);
    QVERIFY(!depois.empty());
    // Tried while read: the same stores, listed in the sheet's order.
    QVERIFY(agora != depois);
    QCOMPARE(agora.size(), depois.size());
    QCOMPARE(QString::fromStdString(reaplicado(caso, n, agora)),
             QString::fromStdString(reaplicado(caso, n, depois)));
}

void TestImporta::numeroDaCelulaComoMostrado_data() {
    QTest::addColumn<double>("base");
    QTest::addColumn<double>("passo");
    QTest::newRow("centavos somados") << 0.0 << 0.01;
    QTest::newRow("décimos somados") << 0.1 << 0.1;
    QTest::newRow("preços com 3 casas") << 2.675 << 0.001;
    QTest::newRow("negativos") << -1000.0 << 0.07;
    QTest::newRow("seis casas") << 1.0000005 << 0.0000003;
    QTest::newRow("perto de 15 dígitos") << 9999999999990.0 << 0.01;
    QTest::newRow("além de 15 dígitos") << 99999999999990.0 << 0.01;
    QTest::newRow("terços") << 1.0 / 3 << 1.0 / 3;
    QTest::newRow("minúsculos") << 1e-300 << 1e-301;
    QTest::newRow("enormes") << 1e300 << 1e299;
}

void TestImporta::numeroDaCelulaComoMostrado() {
    QFETCH(double, base);
    QFETCH(double, passo);
    double v = base;
    for (int i = 0; i < 20000; ++i, v += passo) {
        for (const double x : {v, -v, v / 100, v * 1e6}) {
            const double rapido = planilha::arredondaCelula(x), longo = planilha::arredonda15(x);
            if (std::bit_cast<uint64_t>(rapido) != std::bit_cast<uint64_t>(longo))
                QFAIL(qPrintable(QString::asprintf("%.17g: %.17g em vez de %.17g", x, rapido, longo)));
        }
    }
    for (const double x : {0.0, -0.0, std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::denorm_min(), 0.1 + 0.2})
        QCOMPARE(std::bit_cast<uint64_t>(planilha::arredondaCelula(x)),
                 std::bit_cast<uint64_t>(planilha::arredonda15(x)));
}

QTEST_APPLESS_MAIN(TestImporta)
#include "test_importa.moc"
