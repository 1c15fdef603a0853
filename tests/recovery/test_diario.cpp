// Recording and recovering changes through the whole core: what was typed, replicated, priced in
// a lot window or kept in the supplier record comes back exactly, through the rules, when the
// quotation is opened again after the program ended without saving; the question, the changed
// file, a damaged journal, a journal that cannot be written, confirmation and discarding, and two
// quotations side by side.

#include <QtTest>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

#include "dataset/conversions.h"
#include "discos.h"
#include "pricing/cota.h"
#include "pricing/lotes.h"
#include "recovery/journal.h"
#include "recovery/replay.h"
#include "testkit.h"

using namespace testkit;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::string kPergunta =
    "Foram encontradas alterações não salvas desta cotação, feitas em 09/12/2025 às 12:00. "
    "Deseja recuperá-las?";

// The core as the program assembles it, with its journal.
struct Sessao {
    Core c;
    recovery::Journal j;
    Sessao(recovery::Disk& disco, const std::string& pasta) : j(c.p, disco, pasta, 50ms) {}
    bool abre(const std::string& path) {
        if (!c.p.abreArquivo(path)) return false;
        j.aposAbrir();
        return true;
    }
};

struct Opcoes {
    const char* julgamento = "Menor Preço";
    bool lotesPorItem = false;
    double qtdItem2 = 3;
    const char* marcaItem1 = "";
};

// Three items; the second demands a brand, the third is the reserved quota of the first. With
// lots priced item by item the first item stands for a lot of two lot items.
std::string cotacao(const std::string& path, const Opcoes& o = {}) {
    QuoteBuilder b;
    b.begin({{"TIPO_JULGAMENTO", S(o.julgamento)}});
    b.supplier({{"CODIF", I(0)},
                {"NOME", S("PAPELARIA")},
                {"VALIDADE_PROPOSTA", S("60 DIAS")},
                {"RESPREENCHE", S("MARIA")}});
    const double qtd[] = {2, o.qtdItem2, 4};
    for (int i = 1; i <= 3; ++i) {
        b.item({{"ITEM", I(i * 10)},
                {"ITEMORC", I(i)},
                {"CADPRO", S(i == 3 ? "P1" : ("P" + std::to_string(i)).c_str())},
                {"QTD", F(qtd[i - 1])},
                {"VAMED1", F(10)},
                {"VATOMED1", F(10 * qtd[i - 1])},
                {"FLG_MARCA", S(i == 2 ? "Obrigatório" : (i == 1 ? o.marcaItem1 : ""))},
                {"FLG_PRC_POR_ITEM", S(i == 1 && o.lotesPorItem ? "Sim" : "")},
                {"ITEM_LC147", S(i == 3 ? "S" : "N")}});
    }
    if (o.lotesPorItem) {
        for (int k = 1; k <= 2; ++k)
            b.lotItem({{"NUMLIC", I(1)},
                       {"SESSAO", I(1)},
                       {"CODIF", I(0)},
                       {"ITEMP", I(10)},
                       {"ITEM", I(k)},
                       {"QUAN", F(k)}});
    }
    return b.write(path);
}

// Every value of the supplier record (as it stands, in edit state too), the items, the lot
// items and the lot list, numbers to the last bit.
std::string estado(quotation::Proposta& p) {
    std::string out;
    const auto valor = [](const dataset::FieldDef& def, const dataset::Value& v) {
        if (v.kind() == dataset::ValueKind::Float) {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.17g", v.asFloat());
            return std::string(buf);
        }
        return dataset::valueText(def, v);
    };
    dataset::Table& fornec = p.cdsFornec();
    out += "fornec\n";
    for (int i = 0; i < fornec.fieldCount() && !fornec.isEmpty(); ++i)
        out += fornec.field(i).name() + "=" +
               valor(fornec.field(i).def(), fornec.field(i).value()) + ";";
    for (dataset::Table* t : {&p.cdsItens(), &p.cdsItensDoLote(), &p.cdsLotes()}) {
        out += "\n" + t->name() + "\n";
        const dataset::Layout& l = t->layout();
        for (const auto& row : t->store().rows()) {
            for (size_t i = 0; i < l.fields.size(); ++i) {
                if (!l.nested[i])
                    out += l.fields[i].name + "=" + valor(l.fields[i], row->values[i]) + ";";
            }
            out += "\n";
        }
    }
    return out;
}

void vaiAoItem(Core& c, int itemorc) {
    QVERIFY(c.p.cdsItens().locate("ITEMORC", I(itemorc)));
}

void preco(Core& c, int itemorc, double valor, const char* marca = nullptr) {
    vaiAoItem(c, itemorc);
    dataset::Table& t = c.p.cdsItens();
    t.edit();
    t.field("VALOR").setFloat(valor);
    if (marca) t.field("OBS").setString(marca);
    t.post();
}

void percentual(Core& c, int itemorc, double perc) {
    vaiAoItem(c, itemorc);
    dataset::Table& t = c.p.cdsItens();
    t.edit();
    t.field("PERC").setFloat(perc);
    t.post();
}

// What the lot window does: the lot items of the row priced, then OK or Cancel.
void janelaDoLote(Core& c, int itemorc, std::vector<std::pair<int, double>> precos, bool ok,
                  int excluir = 0) {
    vaiAoItem(c, itemorc);
    pricing::aplicaFiltroLote(c.p);
    dataset::Table& lote = c.p.cdsItensDoLote();
    for (const auto& [item, vaun] : precos) {
        QVERIFY(lote.locate("ITEM", I(item)));
        lote.edit();
        lote.field("VAUN").setFloat(vaun);
        lote.field("MARCA").setString("MARCA DO LOTE");
        lote.post();
    }
    if (excluir) {
        QVERIFY(lote.locate("ITEM", I(excluir)));
        lote.remove();
    }
    if (ok) {
        QVERIFY(pricing::confirmaPrecoDoLote(c.p));
        lote.mergeChangeLog();
    } else {
        lote.cancelUpdates();
    }
    pricing::removeFiltroLote(c.p);
}

// Seven one-unit items in two lots taking turns ("A", "B", "A", ...), so that a lot's total shows
// in its last bits the order its items were added in ((0.1 + 0.2) + 0.3 != 0.3 + (0.2 + 0.1)).
// With `marcaNoTerceiro`, the third item demands a brand.
std::string cotacaoEmLotes(const std::string& path, bool marcaNoTerceiro = false) {
    QuoteBuilder b;
    b.begin({{"TIPO_JULGAMENTO", S("Menor Preço")}});
    b.supplier({{"CODIF", I(0)},
                {"NOME", S("PAPELARIA")},
                {"VALIDADE_PROPOSTA", S("60 DIAS")},
                {"RESPREENCHE", S("MARIA")}});
    for (int i = 1; i <= 7; ++i) {
        b.item({{"ITEM", I(i * 10)},
                {"ITEMORC", I(i)},
                {"CADPRO", S(("P" + std::to_string(i)).c_str())},
                {"QTD", F(1)},
                {"VAMED1", F(10)},
                {"VATOMED1", F(10)},
                {"FLG_MARCA", S(i == 3 && marcaNoTerceiro ? "Obrigatório" : "")},
                {"LOTE", S(i % 2 ? "A" : "B")}});
    }
    return b.write(path);
}

// A price typed and stored, or, when the rules refuse it, the row put back as it was.
void precoOuRecusa(Core& c, int itemorc, double valor) {
    vaiAoItem(c, itemorc);
    dataset::Table& t = c.p.cdsItens();
    t.edit();
    t.field("VALOR").setFloat(valor);
    try {
        t.post();
    } catch (const dataset::Abort&) {
        t.cancel();
    }
}

// Each lot's total in the lot list against one walk over the items in the item table's order,
// to the last bit; and the lot list on the current item's lot.
void lotesComoUmaSomaCompleta(quotation::Proposta& p) {
    dataset::Table& itens = p.cdsItens();
    dataset::Table& lotes = p.cdsLotes();
    std::map<std::string, double> soma;
    const int loteIdx = itens.field("LOTE").index(), totalIdx = itens.field("TOTAL").index();
    for (int i = 0; i < itens.recordCount(); ++i) {
        const dataset::Value& total = itens.rowAt(i)->values[totalIdx];
        soma[quotation::Proposta::chaveLote(itens.rowAt(i)->values[loteIdx].asBytes())] +=
            total.isNull() ? 0.0 : total.asFloat();
    }
    QCOMPARE(lotes.recordCount(), int(soma.size()));
    const int chaveIdx = lotes.field("LOTE").index(), somaIdx = lotes.field("TOTAL").index();
    for (int j = 0; j < lotes.recordCount(); ++j) {
        const std::string chave(lotes.valueAt(j, chaveIdx).asBytes());
        const double total = lotes.valueAt(j, somaIdx).asFloat();
        QVERIFY2(std::memcmp(&total, &soma[chave], sizeof total) == 0,
                 qPrintable(QString("lote %1: %2 != %3")
                                .arg(QString::fromStdString(chave))
                                .arg(total, 0, 'g', 17)
                                .arg(soma[chave], 0, 'g', 17)));
    }
    QCOMPARE(std::string(lotes.field("LOTE").asRawText()),
             quotation::Proposta::chaveLote(itens.field("LOTE").asRawText()));
}

using Edicao = std::function<void(Core&)>;

}  // namespace

Q_DECLARE_METATYPE(Edicao)
Q_DECLARE_METATYPE(Opcoes)

class TestDiario : public QObject {
    Q_OBJECT

    TempDir dir_;
    std::string pasta_;

  private slots:
    void init() {
        pasta_ = dir_.path("estado/prendal/recovery");
        fs::remove_all(dir_.dir());
        fs::create_directories(dir_.dir());
    }

    void changesComeBackThroughTheRules_data() {
        QTest::addColumn<Opcoes>("opcoes");
        QTest::addColumn<Edicao>("edicao");
        QTest::newRow("prices and brands") << Opcoes{} << Edicao([](Core& c) {
            preco(c, 1, 10.5);
            preco(c, 2, 3.33333, "MARCA X");
            preco(c, 1, 11.25);  // typed again: the last value stays
        });
        QTest::newRow("a percentage typed twice")
            << Opcoes{"Maior Desconto"} << Edicao([](Core& c) {
                   percentual(c, 1, 10);
                   percentual(c, 1, 12.5);
                   percentual(c, 3, 7);
               });
        QTest::newRow("supplier record in edit state") << Opcoes{} << Edicao([](Core& c) {
            dataset::Table& f = c.p.cdsFornec();
            f.edit();
            f.field("CEP").setString("01000-000");
            f.post();
            f.edit();
            f.field("NOME").setString("PAPELARIA CENTRAL LTDA");
            f.field("FATU_MINIMO").setFloat(150.5);
            f.field("DTPREENCHE").setDate(46001);
            // The pages keep the record in edit state until the confirmation.
        });
        QTest::newRow("lot window OK") << Opcoes{"Menor Preço", true} << Edicao([](Core& c) {
            janelaDoLote(c, 1, {{1, 1.5}, {2, 2.25}}, true);
        });
        QTest::newRow("lot window Cancel, then OK")
            << Opcoes{"Menor Preço", true} << Edicao([](Core& c) {
                   janelaDoLote(c, 1, {{1, 9}, {2, 9}}, false);
                   janelaDoLote(c, 1, {{2, 4}}, true);
                   preco(c, 2, 5, "MARCA");
               });
        QTest::newRow("lot item deleted") << Opcoes{"Menor Preço", true} << Edicao([](Core& c) {
            janelaDoLote(c, 1, {{1, 3}}, true, 2);
        });
        QTest::newRow("reserved quota replicated") << Opcoes{} << Edicao([](Core& c) {
            preco(c, 1, 7.77, "MARCA R");
            c.dialogs.answers.push_back(true);
            pricing::replicaCotaReservada(c.p);
        });
        // A trial shown before it is kept (the spreadsheet import): recorded once, when kept,
        // without the part of it taken back.
        QTest::newRow("a trial kept, one part taken back") << Opcoes{} << Edicao([](Core& c) {
            quotation::Ensaio ensaio(c.p);
            preco(c, 1, 10.5);
            {
                quotation::Ensaio parte(c.p, quotation::Ensaio::Alcance::SoLinhas);
                preco(c, 1, 99, "MARCA TIRADA");
                preco(c, 2, 98, "MARCA TIRADA");
            }
            {
                quotation::Ensaio parte(c.p, quotation::Ensaio::Alcance::SoLinhas);
                preco(c, 3, 4.25, "MARCA MANTIDA");
                parte.mantem();
            }
            ensaio.mantem();
        });
        QTest::newRow("a refused store, then the brand") << Opcoes{} << Edicao([](Core& c) {
            vaiAoItem(c, 2);
            dataset::Table& t = c.p.cdsItens();
            t.edit();
            t.field("VALOR").setFloat(8);
            QVERIFY_THROWS_EXCEPTION(dataset::Abort, t.post());
            t.field("OBS").setString("MARCA Y");
            t.post();
        });
    }

    void changesComeBackThroughTheRules() {
        QFETCH(Opcoes, opcoes);
        QFETCH(Edicao, edicao);
        discos::DiscoFalho disco;
        const std::string path = cotacao(dir_.path("cotacao.xml"), opcoes);
        std::string antes, aberta;
        {
            Sessao s(disco, pasta_);
            QVERIFY(s.abre(path));
            aberta = estado(s.c.p);
            edicao(s.c);
            antes = estado(s.c.p);
            QVERIFY(antes != aberta);
            // A row typed in but not stored is not a change yet.
            vaiAoItem(s.c, 3);
            s.c.p.cdsItens().edit();
            s.c.p.cdsItens().field("OBS").setString("NÃO GRAVADO");
        }
        // Recovered twice: what the first recovery re-applied is recorded again.
        for (int vez = 0; vez < 2; ++vez) {
            Sessao s(disco, pasta_);
            s.c.dialogs.answers.push_back(true);
            QVERIFY(s.abre(path));
            QCOMPARE(s.c.dialogs.log, (std::vector<Message>{{"ask", kPergunta}}));
            QCOMPARE(s.c.dialogs.defaults, std::vector<bool>{true});
            QCOMPARE(estado(s.c.p), antes);
            QVERIFY(s.c.p.alteracoesPendentes());
            QCOMPARE(s.c.p.cdsItens().field("ITEMORC").asInteger(), int64_t(1));
        }
        // No discards them for good.
        {
            Sessao s(disco, pasta_);
            s.c.dialogs.answers.push_back(false);
            QVERIFY(s.abre(path));
            QCOMPARE(s.c.dialogs.texts("ask").size(), size_t(1));
            QCOMPARE(estado(s.c.p), aberta);
            QVERIFY(!s.c.p.alteracoesPendentes());
            QVERIFY(!disco.exists(s.j.arquivo()));
        }
        Sessao s(disco, pasta_);
        QVERIFY(s.abre(path));
        QVERIFY(s.c.dialogs.log.empty());
    }

    // The entity sent the file again: the changes are offered with the warning, No is the
    // default, and what the rules refuse on the new file is told in one message.
    void aChangedFileIsOfferedWithTheWarning() {
        discos::DiscoFalho disco;
        const std::string path = dir_.path("cotacao.xml");
        cotacao(path);
        {
            Sessao s(disco, pasta_);
            QVERIFY(s.abre(path));
            preco(s.c, 1, 10);
            preco(s.c, 2, 4, "MARCA X");
        }
        Opcoes o;
        o.qtdItem2 = 5;
        o.marcaItem1 = "Obrigatório";
        cotacao(path, o);

        Sessao s(disco, pasta_);
        s.c.dialogs.answers.push_back(true);
        QVERIFY(s.abre(path));
        QCOMPARE(s.c.dialogs.log.size(), size_t(2));
        QCOMPARE(s.c.dialogs.log[0],
                 (Message{"ask", kPergunta +
                                     "\r\rAtenção: o arquivo da cotação foi modificado depois "
                                     "dessas alterações. Recuperadas, elas serão aplicadas sobre "
                                     "o arquivo como ele está agora, pelas regras da digitação; "
                                     "confira os itens antes de confirmar."}));
        QCOMPARE(s.c.dialogs.defaults, std::vector<bool>{false});
        QCOMPARE(s.c.dialogs.log[1],
                 (Message{"warning",
                          "Uma alteração recuperada foi recusada pelas regras da cotação e não "
                          "foi aplicada:\r\rItem 1: Informe a marca do produto para o item!\r\r"
                          "Confira esses itens antes de confirmar a cotação."}));
        vaiAoItem(s.c, 1);
        QCOMPARE(num(s.c.p.cdsItens(), "VALOR"), 0.0);
        QCOMPARE(s.c.p.cdsItens().state(), dataset::TableState::Browse);
        vaiAoItem(s.c, 2);
        QCOMPARE(num(s.c.p.cdsItens(), "TOTAL"), 20.0);  // the new quantity, by the rule
        QVERIFY(s.c.p.alteracoesPendentes());
    }

    // Recovered stores of items grouped in lots leave each lot's total as one sum over the items
    // would, and as the stores typed one by one did, a store the rules now refuse included.
    void lotTotalsComeBackAsOneFullSum_data() {
        QTest::addColumn<bool>("reenviado");
        QTest::addColumn<Edicao>("edicao");
        const Edicao umLote = [](Core& c) {
            precoOuRecusa(c, 1, 0.1);
            precoOuRecusa(c, 3, 0.2);
            precoOuRecusa(c, 5, 0.3);
        };
        const Edicao osDois = [](Core& c) {
            precoOuRecusa(c, 7, 0.3);
            precoOuRecusa(c, 2, 0.1);
            precoOuRecusa(c, 1, 0.1);
            precoOuRecusa(c, 4, 0.2);
            precoOuRecusa(c, 3, 0.2);
            precoOuRecusa(c, 6, 0.3);
            precoOuRecusa(c, 1, 0.7);  // typed again
            precoOuRecusa(c, 5, 0.3);
        };
        QTest::newRow("several items of one lot") << false << umLote;
        QTest::newRow("both lots, one item typed again") << false << osDois;
        // Sent again with a brand demanded by the third item: its price is refused this time.
        QTest::newRow("one lot, a store refused") << true << umLote;
        QTest::newRow("both lots, a store refused") << true << osDois;
    }

    void lotTotalsComeBackAsOneFullSum() {
        QFETCH(bool, reenviado);
        QFETCH(Edicao, edicao);
        discos::DiscoFalho disco;
        const std::string path = cotacaoEmLotes(dir_.path("cotacao.xml"));
        {
            Sessao s(disco, pasta_);
            QVERIFY(s.abre(path));
            edicao(s.c);
            QVERIFY(s.j.grava(true));
        }
        if (reenviado) cotacaoEmLotes(path, true);
        // The same stores typed one by one on the file as it is now, without a journal.
        Core digitada;
        QVERIFY(digitada.p.abreArquivo(path));
        edicao(digitada);

        Sessao s(disco, pasta_);
        s.c.dialogs.answers.push_back(true);
        QVERIFY(s.abre(path));
        QCOMPARE(s.c.dialogs.texts("warning").size(), size_t(reenviado ? 1 : 0));
        QCOMPARE(estado(s.c.p), estado(digitada.p));
        lotesComoUmaSomaCompleta(s.c.p);
        QVERIFY(!s.c.p.somaLotesAdiada());
        // A price typed next sums its lot again, from the totals the one sum remembered.
        precoOuRecusa(s.c, 5, 0.4);
        precoOuRecusa(digitada, 5, 0.4);
        QCOMPARE(estado(s.c.p), estado(digitada.p));
        lotesComoUmaSomaCompleta(s.c.p);
    }

    void refusalsAreCountedPastAScreenful() {
        std::vector<recovery::Refusal> r;
        for (int i = 1; i <= 17; ++i)
            r.push_back({"Item " + std::to_string(i), "motivo"});
        const std::string m = recovery::refusalMessage(r);
        QVERIFY(m.rfind("17 alterações recuperadas foram recusadas", 0) == 0);
        QVERIFY(m.find("Item 15: motivo\r") != std::string::npos);
        QVERIFY(m.find("Item 16") == std::string::npos);
        QVERIFY(m.find("... e mais 2.\r") != std::string::npos);
        QVERIFY(recovery::refusalMessage({}).empty());
    }

    void aDamagedJournalIsKeptAsideAndTold_data() {
        QTest::addColumn<bool>("renomeiaFalha");
        QTest::newRow("kept aside") << false;
        QTest::newRow("cannot be moved") << true;
    }
    void aDamagedJournalIsKeptAsideAndTold() {
        QFETCH(bool, renomeiaFalha);
        discos::DiscoFalho disco;
        const std::string path = cotacao(dir_.path("cotacao.xml"));
        std::string diario;
        {
            Sessao s(disco, pasta_);
            QVERIFY(s.abre(path));
            preco(s.c, 1, 10);
            preco(s.c, 3, 20);
            diario = s.j.arquivo();
        }
        std::string bytes;
        QVERIFY(disco.read(diario, bytes));
        // Inside the first change, with the second after it.
        const size_t cabecalho = recovery::encodeHeader({recovery::normalPath(path), {}}).size();
        bytes[cabecalho + 20] ^= 0x10;
        std::ofstream(diario, std::ios::binary | std::ios::trunc) << bytes;

        disco.falhaRenomeio = renomeiaFalha;
        Sessao s(disco, pasta_);
        QVERIFY(s.abre(path));
        const std::string aParte = diario + ".ilegivel-20251209-120000";
        QCOMPARE(s.c.dialogs.log.size(), size_t(1));
        QCOMPARE(s.c.dialogs.log[0].kind, std::string("warning"));
        const std::string motivo =
            "O registro de recuperação desta cotação não pôde ser lido (a soma de verificação "
            "de um registro não confere (posição " +
            std::to_string(cabecalho) + "))";
        QVERIFY2(s.c.dialogs.log[0].text.rfind(motivo, 0) == 0, s.c.dialogs.log[0].text.c_str());
        std::string guardado;
        if (!renomeiaFalha) {
            QVERIFY(s.c.dialogs.log[0].text.ends_with(
                "). Ele foi guardado à parte, sem que nada dele fosse aplicado, em \"" + aParte +
                "\"."));
            QVERIFY(disco.read(aParte, guardado));
            QCOMPARE(guardado, bytes);
            // The quotation records anew.
            preco(s.c, 2, 5, "M");
            QVERIFY(s.j.grava(true));
            QVERIFY(disco.exists(diario));
        } else {
            QVERIFY(s.c.dialogs.log[0].text.ends_with(
                " nem guardado à parte (permissão negada). Ele fica onde está, e as alterações "
                "desta cotação não serão registradas enquanto ele estiver lá."));
            // Never written over.
            preco(s.c, 2, 5, "M");
            s.j.grava(true);
            QVERIFY(disco.read(diario, guardado));
            QCOMPARE(guardado, bytes);
        }
        QCOMPARE(estado(s.c.p).find("VALOR=10;"), std::string::npos);
    }

    // A store the journal never heard of (its after-post event taken away meanwhile) leaves no
    // assignment behind for the next row typed in.
    void anUnheardStoreLendsNothingToTheNext() {
        discos::DiscoFalho disco;
        const std::string path = cotacao(dir_.path("cotacao.xml"));
        {
            Sessao s(disco, pasta_);
            QVERIFY(s.abre(path));
            dataset::Table& t = s.c.p.cdsItens();
            auto afterPost = std::exchange(t.afterPost, nullptr);
            preco(s.c, 1, 7, "MARCA DO 1");
            t.afterPost = std::move(afterPost);
            preco(s.c, 3, 2);
            QVERIFY(s.j.grava(true));
        }
        Sessao s(disco, pasta_);
        s.c.dialogs.answers.push_back(true);
        QVERIFY(s.abre(path));
        vaiAoItem(s.c, 3);
        QCOMPARE(s.c.p.cdsItens().field("VALOR").asFloat(), 2.0);
        QCOMPARE(s.c.p.cdsItens().field("OBS").asString(), std::string());
    }

    // A quotation opened and left without a change leaves nothing in the folder, not even the
    // lock that kept a second window off its journal.
    void nothingTypedLeavesNothing() {
        discos::DiscoFalho disco;
        const std::string path = cotacao(dir_.path("cotacao.xml"));
        {
            Sessao s(disco, pasta_);
            QVERIFY(s.abre(path));
            QVERIFY(fs::exists(recovery::lockPath(s.j.arquivo())));
            QVERIFY(s.abre(cotacao(dir_.path("outra.xml"))));
        }
        QVERIFY(fs::is_directory(pasta_));
        QVERIFY(fs::is_empty(pasta_));
    }

    // A trial taken back (the spreadsheet import's Cancelar) is as if nothing was typed: no
    // journal, the rows as opened, nothing pending.
    void aTrialTakenBackLeavesNothing() {
        discos::DiscoFalho disco;
        const std::string path = cotacao(dir_.path("cotacao.xml"), Opcoes{"Menor Preço", true});
        {
            Sessao s(disco, pasta_);
            QVERIFY(s.abre(path));
            const std::string aberta = estado(s.c.p);
            {
                quotation::Ensaio ensaio(s.c.p);
                preco(s.c, 3, 4.25, "MARCA");
                {
                    quotation::Ensaio parte(s.c.p, quotation::Ensaio::Alcance::SoLinhas);
                    preco(s.c, 2, 5, "MARCA");
                    parte.mantem();
                }
                // Not a change until it is kept.
                QVERIFY(!s.c.p.alteracoesPendentes());
                QVERIFY(s.j.grava(true));
            }
            QCOMPARE(estado(s.c.p), aberta);
            QVERIFY(!s.c.p.alteracoesPendentes());
            QVERIFY(s.j.grava(true));
        }
        QVERIFY(fs::is_directory(pasta_));
        QVERIFY(fs::is_empty(pasta_));
        Sessao s(disco, pasta_);
        QVERIFY(s.abre(path));
        QVERIFY(s.c.dialogs.log.empty());
    }

    // Damaged twice within the same second: the second journal set aside never takes the place
    // of the first.
    void aJournalKeptAsideIsNeverReplaced() {
        discos::DiscoFalho disco;
        const std::string path = cotacao(dir_.path("cotacao.xml"));
        std::vector<std::string> danificados;
        for (double valor : {10.0, 20.0}) {
            std::string diario;
            {
                Sessao s(disco, pasta_);
                QVERIFY(s.abre(path));
                preco(s.c, 1, valor);
                preco(s.c, 3, valor);
                diario = s.j.arquivo();
            }
            std::string bytes;
            QVERIFY(disco.read(diario, bytes));
            // Inside the first change, with the second after it.
            bytes[recovery::encodeHeader({recovery::normalPath(path), {}}).size() + 20] ^= 0x10;
            std::ofstream(diario, std::ios::binary | std::ios::trunc) << bytes;
            danificados.push_back(bytes);

            Sessao s(disco, pasta_);
            QVERIFY(s.abre(path));
            QCOMPARE(s.c.dialogs.texts("warning").size(), size_t(1));
            s.j.descarta();
        }
        const std::string primeiro =
            recovery::journalPath(pasta_, path) + ".ilegivel-20251209-120000";
        std::string guardado;
        QVERIFY(disco.read(primeiro, guardado));
        QCOMPARE(guardado, danificados[0]);
        QVERIFY(disco.read(primeiro + "-2", guardado));
        QCOMPARE(guardado, danificados[1]);
    }

    // The return file is written: the quotation's journal goes, and what is typed afterwards is
    // the return file's. Leaving without saving removes it too.
    void confirmationAndDiscardingRemoveTheJournal() {
        discos::DiscoFalho disco;
        const std::string path = cotacao(dir_.path("cotacao.xml"));
        Sessao s(disco, pasta_);
        QVERIFY(s.abre(path));
        preco(s.c, 1, 10);
        preco(s.c, 2, 4, "MARCA");
        QVERIFY(s.j.grava(true));
        const std::string primeiro = s.j.arquivo();
        QVERIFY(disco.exists(primeiro));
        QVERIFY(s.c.p.confirma());
        s.j.aposConfirmar();
        QVERIFY(!disco.exists(primeiro));
        QVERIFY(s.j.arquivo() != primeiro);
        QCOMPARE(s.j.arquivo(), recovery::journalPath(pasta_, dir_.path("RET_COTACAO.XML")));
        QVERIFY(!disco.exists(s.j.arquivo()));
        preco(s.c, 3, 2);
        QVERIFY(s.j.grava(true));
        const std::string retorno = s.j.arquivo();
        QVERIFY(disco.exists(retorno));
        s.j.descarta();
        QVERIFY(!disco.exists(retorno));
        QVERIFY(!disco.exists(recovery::lockPath(retorno)));
        // Nothing more is recorded.
        preco(s.c, 3, 3);
        s.j.grava(true);
        QVERIFY(!disco.exists(retorno));
    }

    void twoQuotationsKeepSeparateJournals() {
        discos::DiscoFalho disco;
        const std::string a = cotacao(dir_.path("a.xml"));
        fs::create_directories(dir_.path("outra"));
        const std::string b = cotacao(dir_.path("outra/b.xml"));
        std::string estadoA, estadoB;
        {
            Sessao s(disco, pasta_);
            QVERIFY(s.abre(a));
            preco(s.c, 1, 1.5);
            estadoA = estado(s.c.p);
            QVERIFY(s.abre(b));  // A's changes are replaced in memory, and kept in A's journal
            QVERIFY(s.c.dialogs.log.empty());
            preco(s.c, 3, 2.5);
            estadoB = estado(s.c.p);
        }
        Sessao s(disco, pasta_);
        s.c.dialogs.answers = {true, true};
        QVERIFY(s.abre(b));
        QCOMPARE(estado(s.c.p), estadoB);
        QVERIFY(s.abre(a));
        QCOMPARE(estado(s.c.p), estadoA);
        QCOMPARE(s.c.dialogs.texts("ask").size(), size_t(2));
    }

    void aJournalThatCannotBeWrittenIsToldOnce() {
        discos::DiscoFalho disco;
        const std::string path = cotacao(dir_.path("cotacao.xml"));
        std::string antes;
        {
            Sessao s(disco, pasta_);
            QVERIFY(s.abre(path));
            disco.falhaEscrita = true;
            preco(s.c, 1, 10);
            QVERIFY(!s.j.grava(true));
            const std::vector<Message> aviso = {
                {"warning",
                 "Não foi possível gravar o registro de recuperação das alterações: não há "
                 "espaço livre no disco. As alterações continuam no programa, mas não poderão "
                 "ser recuperadas se ele for interrompido: confirme a cotação assim que puder."}};
            QCOMPARE(s.c.dialogs.log, aviso);
            preco(s.c, 3, 20);
            QVERIFY(!s.j.grava(true));
            QCOMPARE(s.c.dialogs.log, aviso);
            disco.falhaEscrita = false;
            QVERIFY(s.j.grava(true));
            antes = estado(s.c.p);
        }
        Sessao s(disco, pasta_);
        s.c.dialogs.answers.push_back(true);
        QVERIFY(s.abre(path));
        QCOMPARE(estado(s.c.p), antes);
    }

    void aSecondWindowOnTheSameFileRecordsNothing() {
        discos::DiscoFalho disco;
        const std::string path = cotacao(dir_.path("cotacao.xml"));
        Sessao primeira(disco, pasta_);
        QVERIFY(primeira.abre(path));
        preco(primeira.c, 1, 10);
        QVERIFY(primeira.j.grava(true));
        Sessao segunda(disco, pasta_);
        QVERIFY(segunda.abre(path));
        QCOMPARE(segunda.c.dialogs.log,
                 (std::vector<Message>{
                     {"information",
                      "Esta cotação já está aberta em outra janela do programa. As alterações "
                      "feitas nesta janela não poderão ser recuperadas se o programa for "
                      "interrompido."}}));
        QVERIFY(segunda.j.arquivo().empty());
    }

    // What prendal-cli quote recover prints for support.
    void theJournalIsDescribed() {
        discos::DiscoFalho disco;
        const std::string path = cotacao(dir_.path("cotacao.xml"), {"Menor Preço", true});
        {
            Sessao s(disco, pasta_);
            QVERIFY(s.abre(path));
            preco(s.c, 2, 4.5, "MARCA Ç");
            janelaDoLote(s.c, 1, {{2, 1.25}}, false);
            dataset::Table& f = s.c.p.cdsFornec();
            f.edit();
            f.field("CEP").setString("01000-000");
        }
        std::string texto;
        QVERIFY(recovery::descreveDiario(disco, pasta_, path, texto));
        const std::string diario = recovery::journalPath(pasta_, path);
        const QStringList linhas = QString::fromStdString(texto).split('\n');
        QCOMPARE(linhas.value(0), QString::fromStdString("Registro de recuperação: " + diario));
        QCOMPARE(linhas.value(1), QString::fromStdString("Cotação: " + path));
        QVERIFY(linhas.value(2).startsWith("Arquivo quando aberto: "));
        QCOMPARE(linhas.value(3), QString("4 alterações:"));
        QCOMPARE(linhas.value(4), QString("09/12/2025 12:00:00  Item ITEMORC=2 ITEM=20 gravado: "
                                          "VALOR=4,5; OBS=\"MARCA Ç\""));
        QCOMPARE(linhas.value(5), QString("09/12/2025 12:00:00  Item do lote ITEMP=10 ITEM=2 "
                                          "gravado: VAUN=1,25; MARCA=\"MARCA DO LOTE\""));
        QCOMPARE(linhas.value(6), QString("09/12/2025 12:00:00  Item do lote: alterações "
                                          "desfeitas (Cancelar da janela do lote)"));
        QCOMPARE(linhas.value(7), QString("09/12/2025 12:00:00  Fornecedor: CEP=\"01000-000\""));

        cotacao(path, {"Menor Preço", true, 9});
        QVERIFY(recovery::descreveDiario(disco, pasta_, path, texto));
        QVERIFY(QString::fromStdString(texto).contains("O arquivo da cotação mudou desde então: "));
        QVERIFY(!recovery::descreveDiario(disco, pasta_, dir_.path("outra.xml"), texto));
        QVERIFY(texto.rfind("Não há registro de recuperação de \"", 0) == 0);
    }
};

QTEST_GUILESS_MAIN(TestDiario)
#include "test_diario.moc"
