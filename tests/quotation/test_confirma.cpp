// The confirmation: stamp, lot check, obligatory fields, the return file's name, form and
// content, and a failing write that must leave the quotation file and the edits pending.

#include <QtTest>

#include <filesystem>

#include "dataset/codepage.h"
#include "testkit.h"

using namespace testkit;
namespace fs = std::filesystem;

namespace {

// Drives the confirmation of a quotation from start to end. Each test builds a quotation file with
// QuoteBuilder in a TempDir, opens it with c.p.abreArquivo and then calls c.p.confirma, which
// needs a successful open first. The outcome is judged by confirma's result, the messages
// c.dialogs recorded, the files left in the folder and the state of the tables the Proposta shows
// afterwards. The return file is read back through datapacket, and its layout is compared with the
// program's schemas field name by field name, in order. Failures are provoked through c.clock,
// queued dialog answers, the c.fs flags and real folder permissions.
datapacket::Packet readBack(const std::string& path) {
    return datapacket::readFile(path);
}

// Collects the field names in layout order, so a QCOMPARE of two such vectors checks both which
// fields exist and their order.
std::vector<std::string> names(const dataset::Layout& l) {
    std::vector<std::string> out;
    for (const auto& f : l.fields)
        out.push_back(f.name);
    return out;
}

// Does the same for a schema, which is iterated directly; these give the expected side of the
// layout comparisons in returnFileContent.
std::vector<std::string> names(const dataset::Schema& s) {
    std::vector<std::string> out;
    for (const auto& f : s)
        out.push_back(f.name);
    return out;
}

// Adds an item of lot `lote` totalling `total`, against a lot value of `vatolote`.
void lotItem(QuoteBuilder& b, int item, const char* lote, double total, double vatolote) {
    // With QTD 1 and VALOR equal to TOTAL, the item adds exactly `total` to its lot's typed sum;
    // every item of a lot repeats the same VATOLOTE, the value that sum is checked against.
    b.item({{"ITEM", I(item)},
            {"ITEMORC", I(item)},
            {"QTD", F(1)},
            {"VALOR", F(total)},
            {"TOTAL", F(total)},
            {"LOTE", S(lote)},
            {"VATOLOTE", F(vatolote)}});
}

}  // namespace

// Each private slot is one Qt test; a slot ending in _data fills the table its namesake reads with
// QFETCH, one run per row.
class TestConfirma : public QObject {
    Q_OBJECT

  private slots:
    // Rows hold the folder below the temporary directory, the opened file's name and the expected
    // return file name. A name not beginning with RET gets the RET_ prefix and is upper-cased, so
    // "proposta.xml" becomes "RET_PROPOSTA.XML". One already beginning with RET, in any case, is
    // only upper-cased, so no RET_RET_ appears, and the extension need not be XML.
    void returnFileName_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("prefix added, name upper-cased") << ""
                                                        << "proposta.xml"
                                                        << "RET_PROPOSTA.XML";
        QTest::newRow("already a return file") << ""
                                               << "RETIFICA.XML"
                                               << "RETIFICA.XML";
        QTest::newRow("return file in lower case") << ""
                                                   << "ret_proposta.xml"
                                                   << "RET_PROPOSTA.XML";
        QTest::newRow("name without XML") << ""
                                          << "cotacao.dat"
                                          << "RET_COTACAO.DAT";
        QTest::newRow("return name without XML") << ""
                                                 << "RETORNO"
                                                 << "RETORNO";
        QTest::newRow("folder kept as it is") << "Cotações/abril"
                                              << "p.xml"
                                              << "RET_P.XML";
    }
    // Besides the name, this checks that the Proposta now points at the return file, that the
    // folder holds that file alone, that the file is written in binary form and that success is
    // reported once.
    void returnFileName() {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        Core c;
        TempDir dir;
        fs::path where = dir.dir();
        // An empty folder means the temporary directory itself; a relative one, accents included,
        // is created below it.
        if (!folder.isEmpty()) where /= fs::path(folder.toStdString());
        fs::create_directories(where);
        const std::string opened = (where / name.toStdString()).string();
        QuoteBuilder b;
        readyToConfirm(b).item({{"ITEM", I(1)}, {"QTD", F(2)}, {"VALOR", F(3)}, {"TOTAL", F(6)}});
        b.write(opened, true);
        QVERIFY(c.p.abreArquivo(opened));
        QVERIFY(c.p.confirma());
        const std::string final = (where / expected.toStdString()).string();
        QCOMPARE(c.p.caminho(), final);
        // After confirma the path is already the return file, so this also shows that the return
        // name of a return file is itself.
        QCOMPARE(QuotationName(c.p), final);
        QCOMPARE(filesIn(where), std::vector<std::string>{expected.toStdString()});
        // bytesOf reads the raw bytes, so the form is detected from the file as it lies on disk.
        QCOMPARE(datapacket::detectForm(bytesOf(final)), datapacket::Form::Binary);
        QCOMPARE(c.dialogs.texts("information"),
                 std::vector<std::string>{"Arquivo salvo com sucesso!"});
        // A second confirmation replaces the same file in place.
        QVERIFY(c.p.confirma());
        // The path stays on the return file, and the folder still holds it alone.
        QCOMPARE(c.p.caminho(), final);
        QCOMPARE(filesIn(where), std::vector<std::string>{expected.toStdString()});
    }

    // An older return file holding item 99 already sits under the target name; the save must
    // overwrite it, shown by the item read back being 1 and the folder holding only that name.
    void olderReturnFileIsReplaced() {
        Core c;
        TempDir dir;
        QuoteBuilder old;
        readyToConfirm(old).item({{"ITEM", I(99)}});
        old.write(dir.path("RET_P.XML"));
        QuoteBuilder b;
        readyToConfirm(b).item({{"ITEM", I(1)}});
        QVERIFY(c.p.abreArquivo(b.write(dir.path("p.xml"))));
        QVERIFY(c.p.confirma());
        QCOMPARE(filesIn(dir.dir()), std::vector<std::string>{"RET_P.XML"});
        auto back = readBack(dir.path("RET_P.XML"));
        dataset::Table t;
        t.open(back.rows);
        // Reads ITEM of the current record of the nested item table in the packet's first row.
        QCOMPARE(t.field(quotation::kItensPrendal).nested().field("ITEM").asInteger(), int64_t(1));
    }

    // The return file has the program's structure whatever the quotation file looked like.
    void returnFileContent() {
        Core c;
        TempDir dir;
        QuoteBuilder b;
        // The quotation file is built away from the program's structure: two supplier fields and
        // the lot item table are renamed, and an EXTRA field leads the main table. The return file
        // must still come out in the program's schemas, with the values typed under the renamed
        // fields landing in CODICAO_ENTREGA and RESPREENCHE.
        auto& f = b.nestedDef(quotation::kDadosFornec).children;
        for (auto& d : f) {
            if (d.name == "CODICAO_ENTREGA") d.name = "CONDICAO_ENTREGA";
            if (d.name == "RESPREENCHE") d.name = "RESPONSAVEL";
        }
        for (auto& d : b.schema) {
            if (d.name == quotation::kItensDoLote) d.name = std::string(quotation::kItensLote);
        }
        // Makes b.lotItem write into the renamed lot table.
        b.lotName = quotation::kItensLote;
        b.schema.insert(b.schema.begin(), dataset::FieldDef::string("EXTRA", 5));
        b.begin({{"EXTRA", S("x")}, {"TIPO_JULGAMENTO", S("Menor Desconto")}});
        b.supplier({{"CONDICAO_ENTREGA", S("CIF")},
                    {"RESPONSAVEL", S("ANA")},
                    {"VALIDADE_PROPOSTA", S("30 DIAS")}});
        // 1500 characters go in and the check below expects 1024 back, so the return file cuts the
        // description to that length.
        b.item({{"ITEM", I(1)}, {"DESCRICAO", S(std::string(1500, 'x'))}});
        b.lotItem({{"NUMLIC", I(1)}, {"SESSAO", I(2)}, {"CODIF", I(3)}, {"ITEMP", I(1)}});
        QVERIFY(c.p.abreArquivo(b.write(dir.path("q.xml"), true)));
        // The clock's time is in milliseconds since midnight: 15 × 3600000 + 30 × 60000 =
        // 55800000, the value expected back in HRPREENCHE; the date goes to DTPREENCHE.
        c.clock.value = {46001, 15 * 3600000 + 30 * 60000};
        QVERIFY(c.p.confirma());

        auto back = readBack(dir.path("RET_Q.XML"));
        const auto& layout = back.rows->layout();
        // Every level in the order of the data model: the three nested tables in their places,
        // OBRA, CHAMADAPUB and LEI_12232_10 after them.
        QCOMPARE(names(layout), names(quotation::schemaPrincipal()));
        const auto nested = [&](std::string_view n) {
            return names(*layout.nested[layout.indexOf(n)]);
        };
        QCOMPARE(nested(quotation::kDadosFornec), names(quotation::schemaFornec()));
        QCOMPARE(nested(quotation::kItensPrendal), names(quotation::schemaItens()));
        QCOMPARE(nested(quotation::kItensDoLote), names(quotation::schemaItensDoLote()));
        // The written packet carries its rows as plain data, with no change log left in it.
        QCOMPARE(back.rows->pendingChanges(), 0);
        dataset::Table t;
        t.open(back.rows);
        dataset::Table& fornec = t.field(quotation::kDadosFornec).nested();
        // These are the values typed as CONDICAO_ENTREGA and RESPONSAVEL, now read under the
        // program's names.
        QCOMPARE(text(fornec, "CODICAO_ENTREGA"), std::string("CIF"));
        QCOMPARE(text(fornec, "RESPREENCHE"), std::string("ANA"));
        QCOMPARE(fornec.field("DTPREENCHE").asDate(), 46001);
        QCOMPARE(fornec.field("HRPREENCHE").asTime(), 15 * 3600000 + 30 * 60000);
        QCOMPARE(text(t.field(quotation::kItensPrendal).nested(), "DESCRICAO"),
                 std::string(1024, 'x'));
        // The lot item written under the renamed table comes back under the program's name for it.
        QCOMPARE(t.field(quotation::kItensDoLote).nested().recordCount(), 1);
        // What is shown after the save is what was saved, with nothing pending.
        QVERIFY(!c.p.alteracoesPendentes());
        QCOMPARE(c.p.cdsFornec().field("DTPREENCHE").asDate(), 46001);
        // The item table shown after the save is indexed by ITEMORC again.
        QCOMPARE(c.p.cdsItens().indexFieldNames(), std::string("ITEMORC"));
    }

    // Rows hold the two supplier fields, the expected message and the field expected to receive
    // focus, written as table.field; a validity of blanks only counts as empty.
    void obligatoryFields_data() {
        QTest::addColumn<QString>("validade");
        QTest::addColumn<QString>("responsavel");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("validity of blanks") << "   "
                                            << "MARIA"
                                            << "O campo Validade da Proposta é obrigatório!"
                                            << "cdsFornec.VALIDADE_PROPOSTA";
        QTest::newRow("no person responsible")
            << "60 DIAS"
            << ""
            << "O campo Resposável pelo preenchimento é obrigatório!"
            << "cdsFornec.RESPREENCHE";
    }
    // Each row leaves exactly one obligatory field empty. The log must hold the information
    // message followed by the focus request and nothing else, and no return file may appear.
    void obligatoryFields() {
        QFETCH(QString, validade);
        QFETCH(QString, responsavel);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        Core c;
        TempDir dir;
        QuoteBuilder b;
        b.begin();
        b.supplier({{"VALIDADE_PROPOSTA", S(validade.toStdString())},
                    {"RESPREENCHE", S(responsavel.toStdString())},
                    {"DTPREENCHE", dataset::Value::date(40000)}});
        QVERIFY(c.p.abreArquivo(b.write(dir.path("p.xml"))));
        QVERIFY(!c.p.confirma());
        QCOMPARE(c.dialogs.log, (std::vector<Message>{{"information", message.toStdString()},
                                                      {"focus", focus.toStdString()}}));
        QCOMPARE(filesIn(dir.dir()), std::vector<std::string>{"p.xml"});
        // The stamp stays, and counts as an unsaved change.
        QCOMPARE(c.p.cdsFornec().field("DTPREENCHE").asDate(), c.clock.value.date);
        QVERIFY(c.p.alteracoesPendentes());
    }

    // The quotation has no supplier record at all; confirma must create exactly one to carry the
    // stamp, and the confirmation still fails.
    void stampOnQuotationWithoutSupplierRecord() {
        Core c;
        TempDir dir;
        QuoteBuilder b;
        b.begin();
        QVERIFY(c.p.abreArquivo(b.write(dir.path("p.xml"))));
        QVERIFY(!c.p.confirma());
        QCOMPARE(c.p.cdsFornec().recordCount(), 1);
        QCOMPARE(c.p.cdsFornec().field("HRPREENCHE").asTime(), c.clock.value.time);
    }

    // Rows hold the typed sum of the lot's items, the lot value and whether a question is
    // expected. 1000.004 and 1000 both show as 1000,00, so nothing is asked; 1000.006 rounds to
    // 1000,01 against 1000,00, so the user is asked.
    void lotCheck_data() {
        QTest::addColumn<double>("typed");
        QTest::addColumn<double>("lotValue");
        QTest::addColumn<bool>("asks");
        QTest::newRow("1000.004 against 1000") << 1000.004 << 1000.0 << false;
        QTest::newRow("1000.006 against 1000") << 1000.006 << 1000.0 << true;
        // The lot value is rounded to five and then two decimals, never to currency's four.
        QTest::newRow("1000 against 1000.00499") << 1000.0 << 1000.00499 << false;
        QTest::newRow("1000 against 1000.005") << 1000.0 << 1000.005 << true;
    }
    // The two items of LOTE 1 total 600 and typed - 600, so the lot's typed sum is exactly
    // `typed`. No answer is queued, so when the question comes the confirmation ends unsaved, and
    // confirma returns !asks.
    void lotCheck() {
        QFETCH(double, typed);
        QFETCH(double, lotValue);
        QFETCH(bool, asks);
        Core c;
        TempDir dir;
        QuoteBuilder b;
        readyToConfirm(b);
        lotItem(b, 1, "LOTE 1", 600, lotValue);
        lotItem(b, 2, "LOTE 1", typed - 600, lotValue);
        QVERIFY(c.p.abreArquivo(b.write(dir.path("p.xml"))));
        // Items carrying a lot switch lot grouping on when the file is opened.
        QVERIFY(c.p.agrupamentoPorLote());
        QCOMPARE(c.p.confirma(), !asks);
        QCOMPARE(c.dialogs.texts("ask").size(), size_t(asks ? 1 : 0));
    }

    void lotCheckAnswers_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes saves without asking about the second lot") << true;
        QTest::newRow("No abandons") << false;
    }
    // Lot A totals 10 against 10 and matches. Lot B (3.5 + 1 = 4.5 against 20) and lot C (1
    // against 30) do not. Either way only one question, about B, is expected: a No stops there,
    // and a Yes saves without asking about C.
    void lotCheckAnswers() {
        QFETCH(bool, yes);
        Core c;
        TempDir dir;
        QuoteBuilder b;
        readyToConfirm(b);
        lotItem(b, 1, "LOTE A", 10, 10);
        lotItem(b, 2, "LOTE B", 3.5, 20);
        lotItem(b, 3, "LOTE B", 1, 20);
        lotItem(b, 4, "LOTE C", 1, 30);
        QVERIFY(c.p.abreArquivo(b.write(dir.path("p.xml"))));
        // The single queued answer to the lot question.
        c.dialogs.answers.push_back(yes);
        // Standing on item 4 lets the later check show that a refused confirmation moves the table
        // to item 2, the first item of lot B.
        c.p.cdsItens().last();
        QCOMPARE(c.p.confirma(), yes);
        // Amounts are shown in R$ with a decimal comma, and lines are broken by \r.
        const std::string question =
            "Valor Total dos Itens do Lote digitado, diferente do Valor Total do Lote!\r\rLote: "
            "LOTE "
            "B\rValor Total do Lote: R$ 20,00\r\rValor Total dos Itens do Lote (Digitado): R$ "
            "4,50\r\rTem certeza que deseja salvar assim mesmo?";
        QCOMPARE(c.dialogs.texts("ask"), std::vector<std::string>{question});
        // The one question recorded false as its default.
        QCOMPARE(c.dialogs.defaults, std::vector<bool>{false});
        if (yes) {
            QCOMPARE(c.dialogs.texts("information"),
                     std::vector<std::string>{"Arquivo salvo com sucesso!"});
        } else {
            QCOMPARE(
                c.dialogs.texts("information"),
                std::vector<std::string>{"Arquivo não foi salvo! Preencha os dados corretamente!"});
            QCOMPARE(filesIn(dir.dir()), std::vector<std::string>{"p.xml"});
            // The item table stands on the first item of the lot in question.
            QCOMPARE(c.p.cdsItens().field("ITEM").asInteger(), int64_t(2));
        }
    }

    // Items 1 and 3 have no lot and item 2 is lot A. Lot A matches (10 against 10) and raises no
    // question; the one question concerns items without a lot, named with an empty lot and a lot
    // value of R$ 0,00.
    void itemsWithoutLotAfterALotAreChecked() {
        Core c;
        TempDir dir;
        QuoteBuilder b;
        readyToConfirm(b);
        b.item({{"ITEM", I(1)}, {"QTD", F(1)}, {"VALOR", F(5)}, {"TOTAL", F(5)}});  // skipped
        lotItem(b, 2, "LOTE A", 10, 10);
        b.item({{"ITEM", I(3)}, {"QTD", F(1)}, {"VALOR", F(2)}, {"TOTAL", F(2)}});
        QVERIFY(c.p.abreArquivo(b.write(dir.path("p.xml"))));
        c.p.cdsItens().first();
        QVERIFY(!c.p.agrupamentoPorLote());  // the first item in lot order has no lot
        // Lot grouping follows the current item when the mode is switched again.
        c.p.cdsItens().last();
        c.p.setAgrupamentoPorLote(true);
        QVERIFY(!c.p.confirma());
        QCOMPARE(c.dialogs.texts("ask").size(), size_t(1));
        QVERIFY(c.dialogs.texts("ask")[0].find(
                    "Lote: \rValor Total do Lote: R$ 0,00\r\rValor Total "
                    "dos Itens do Lote (Digitado): R$ 7,00") != std::string::npos);
    }

    // After a save the items stand in ITEMORC order on the first, the lot-item filter follows it,
    // and the lot items are in ITEM order, as after a load.
    void orderAfterASave() {
        // ITEM and ITEMORC are swapped between the two items, so ITEMORC order puts ITEM 2 first.
        // Its lot items (ITEMP 2) are added as 3, 1, 2, and a lot item of ITEMP 1 gives the filter
        // something to hide.
        Core c;
        TempDir dir;
        QuoteBuilder b;
        readyToConfirm(b);
        b.item({{"ITEM", I(1)}, {"ITEMORC", I(2)}, {"QTD", F(1)}});
        b.item({{"ITEM", I(2)}, {"ITEMORC", I(1)}, {"QTD", F(1)}});
        for (int sub : {3, 1, 2})
            b.lotItem({{"NUMLIC", I(1)},
                       {"SESSAO", I(1)},
                       {"CODIF", I(1)},
                       {"ITEMP", I(2)},
                       {"ITEM", I(sub)}});
        b.lotItem(
            {{"NUMLIC", I(1)}, {"SESSAO", I(1)}, {"CODIF", I(1)}, {"ITEMP", I(1)}, {"ITEM", I(9)}});
        QVERIFY(c.p.abreArquivo(b.write(dir.path("p.xml"))));
        // Lot items in the file switch pricing per lot item on.
        QVERIFY(c.p.precoPorItemDoLote());
        dataset::Table& itens = c.p.cdsItens();
        dataset::Table& lotItems = c.p.cdsItensDoLote();
        // Snapshots the item table's position and ITEMORC, and the lot-item view's filter, index
        // and the ITEM of each visible record in view order.
        const auto state = [&] {
            std::vector<int64_t> subs;
            for (int i = 0; i < lotItems.recordCount(); ++i)
                subs.push_back(lotItems.valueAt(i, lotItems.field("ITEM").index()).asInt());
            return std::make_tuple(itens.recNo(), itens.field("ITEMORC").asInteger(),
                                   lotItems.filter(), lotItems.indexFieldNames(), subs);
        };
        const auto afterLoad = state();
        // Record 1 in ITEMORC order is ITEMORC 1, that is ITEM 2, so the filter is ITEMP = 2 and
        // the subs added as 3, 1, 2 show sorted.
        QCOMPARE(afterLoad, std::make_tuple(1, int64_t(1), std::string("ITEMP = 2"),
                                            std::string("ITEM"), std::vector<int64_t>{1, 2, 3}));
        // Moving off the first item before confirming shows that the save restores the position
        // rather than keeping it.
        itens.last();
        QVERIFY(c.p.confirma());
        QCOMPARE(state(), afterLoad);
        QCOMPARE(itens.indexFieldNames(), std::string("ITEMORC"));
    }

    // Totals beyond what currency arithmetic holds are refused, never shown wrapped round.
    void totalsBeyondCurrency_data() {
        // Rows hold each item's quantity and unit price, whether the save succeeds and the grand
        // total expected from c.p.total(). 1 × 9e14 stays inside the limit; 1e10 × 1e6 = 1e16 is
        // beyond it, with either sign. Two items of 5e14 each fit alone but add up to 1e15, which
        // is beyond.
        QTest::addColumn<double>("qtd");
        QTest::addColumn<double>("valor");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("total");
        QTest::newRow("just inside") << 1.0 << 9e14 << true << "R$ 900.000.000.000.000,00";
        QTest::newRow("one item beyond") << 1e10 << 1e6 << false << "R$ 10.000.000.000.000.000,00";
        QTest::newRow("beyond, negative")
            << 1e10 << -1e6 << false << "-R$ 10.000.000.000.000.000,00";
        QTest::newRow("two items adding beyond")
            << 1.0 << 5e14 << false << "R$ 1.000.000.000.000.000,00";
    }
    void totalsBeyondCurrency() {
        QFETCH(double, qtd);
        QFETCH(double, valor);
        QFETCH(bool, saved);
        QFETCH(QString, total);
        Core c;
        TempDir dir;
        QuoteBuilder b;
        readyToConfirm(b).item({{"ITEM", I(1)}, {"QTD", F(qtd)}, {"VALOR", F(valor)}});
        // The second item is added only for the row of that name, chosen by its data tag.
        if (QTest::currentDataTag() == QByteArray("two items adding beyond"))
            b.item({{"ITEM", I(2)}, {"QTD", F(qtd)}, {"VALOR", F(valor)}});
        QVERIFY(c.p.abreArquivo(b.write(dir.path("p.xml"))));
        QCOMPARE(c.p.confirma(), saved);
        // Thousands are separated by dots, and a negative total puts the sign before R$.
        QCOMPARE(QString::fromStdString(c.p.total()), total);
        if (saved) {
            QCOMPARE(filesIn(dir.dir()), std::vector<std::string>{"RET_P.XML"});
        } else {
            QCOMPARE(c.dialogs.texts("error"),
                     std::vector<std::string>{std::string(quotation::kTotalForaDoLimite)});
            QCOMPARE(filesIn(dir.dir()), std::vector<std::string>{"p.xml"});
        }
    }

    void failedWriteKeepsQuotationAndEdits_data() {
        // Step 0 makes the write fail, step 1 the rename.
        QTest::addColumn<int>("step");
        QTest::newRow("full disk while writing") << 0;
        QTest::newRow("rename refused") << 1;
    }
    void failedWriteKeepsQuotationAndEdits() {
        QFETCH(int, step);
        Core c;
        TempDir dir;
        QuoteBuilder b;
        readyToConfirm(b).item({{"ITEM", I(1)}, {"QTD", F(2)}});
        const std::string opened = b.write(dir.path("proposta.xml"));
        QVERIFY(c.p.abreArquivo(opened));
        // An edit typed before the failure: VALOR 4 at QTD 2, read back below as TOTAL 8.
        c.p.cdsItens().edit();
        c.p.cdsItens().field("VALOR").setFloat(4);
        c.p.cdsItens().post();
        (step == 0 ? c.fs.failWrite : c.fs.failRename) = true;
        QVERIFY(!c.p.confirma());
        QCOMPARE(c.dialogs.texts("error").size(), size_t(1));
        // The error carries the system's reason in Portuguese: no free disk space for the write,
        // permission denied for the rename.
        QVERIFY(c.dialogs.texts("error")[0].find(step == 0
                                                     ? "não há espaço livre no disco"
                                                     : "permissão negada") != std::string::npos);
        QVERIFY(c.dialogs.texts("information").empty());
        QCOMPARE(filesIn(dir.dir()), std::vector<std::string>{"proposta.xml"});
        // The Proposta still points at the quotation file, and its edits count as unsaved.
        QCOMPARE(c.p.caminho(), opened);
        QVERIFY(c.p.alteracoesPendentes());
        QCOMPARE(num(c.p.cdsItens(), "TOTAL"), 8.0);
        // Once the disk has room again the same edits are saved.
        c.fs.failWrite = c.fs.failRename = false;
        // Clearing the recorded messages lets the retry be judged on its own.
        c.dialogs.clear();
        QVERIFY(c.p.confirma());
        QCOMPARE(filesIn(dir.dir()), std::vector<std::string>{"RET_PROPOSTA.XML"});
        QCOMPARE(num(c.p.cdsItens(), "TOTAL"), 8.0);
    }

    void folderWithoutWritePermission() {
        if (geteuid() == 0) {
            // Root ignores permissions; the refusal is simulated through the file-system seam
            // in failedWriteKeepsQuotationAndEdits.
            QSKIP("running as root: folder permissions are not enforced");
        }
        Core c;
        TempDir dir;
        QuoteBuilder b;
        readyToConfirm(b).item({{"ITEM", I(1)}});
        const std::string opened = b.write(dir.path("proposta.xml"));
        QVERIFY(c.p.abreArquivo(opened));
        // The folder is made read-and-enter only for its owner, so no file can be created or
        // removed in it.
        fs::permissions(dir.dir(), fs::perms::owner_read | fs::perms::owner_exec);
        const bool ok = c.p.confirma();
        // Permissions are restored before any assertion, because a failing QVERIFY returns at once
        // and would otherwise leave the folder locked.
        fs::permissions(dir.dir(), fs::perms::owner_all);
        QVERIFY(!ok);
        QCOMPARE(c.dialogs.texts("error").size(), size_t(1));
        QCOMPARE(filesIn(dir.dir()), std::vector<std::string>{"proposta.xml"});
        QVERIFY(c.p.alteracoesPendentes());
    }

  private:
    // Computes the return name from the current path; it is used after confirma, when the path is
    // already the return file.
    static std::string QuotationName(quotation::Proposta& p) {
        return quotation::Proposta::nomeRetorno(p.caminho());
    }
    // Reads the file's raw bytes through a LocalFileSystem of its own, independent of any Core.
    static std::string bytesOf(const std::string& path) {
        std::string out;
        quotation::LocalFileSystem().readFile(path, out);
        return out;
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestConfirma)
#include "test_confirma.moc"
