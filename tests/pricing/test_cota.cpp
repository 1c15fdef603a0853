// Reserved quota: replicating prices and brands onto the reserved-quota items.

#include <QtTest>

#include "pricing/cota.h"
#include "testkit.h"

using namespace testkit;

namespace {

void open(Core& c, TempDir& dir, const char* tipo, std::initializer_list<Values> items) {
    QuoteBuilder b;
    b.begin({{"TIPO_JULGAMENTO", S(tipo)}});
    for (const auto& v : items)
        b.item(v);
    QVERIFY(c.p.abreArquivo(b.write(dir.path("c.xml"))));
    c.dialogs.clear();
}

void at(Core& c, int item) {
    QVERIFY(c.p.cdsItens().locate("ITEM", dataset::Value::integer(item)));
}

}  // namespace

class TestCota : public QObject {
    Q_OBJECT

  private slots:
    void replicatesFromTheOrdinaryItem() {
        Core c;
        TempDir dir;
        open(c, dir, "Menor Preço",
             {{{"ITEM", I(1)},
               {"ITEMORC", I(1)},
               {"CADPRO", S("000123")},
               {"QTD", F(1)},
               {"VALOR", F(2.5)},
               {"TOTAL", F(2.5)},
               {"OBS", S("ACME")}},
              {{"ITEM", I(2)},
               {"ITEMORC", I(2)},
               {"CADPRO", S("000123")},
               {"QTD", F(4)},
               {"ITEM_LC147", S("S")}},
              {{"ITEM", I(3)},
               {"ITEMORC", I(3)},
               {"CADPRO", S("000999")},
               {"QTD", F(1)},
               {"VALOR", F(9)},
               {"TOTAL", F(9)},
               {"OBS", S("OUTRA")}},
              {{"ITEM", I(4)},
               {"ITEMORC", I(4)},
               {"CADPRO", S("000999")},
               {"QTD", F(2)},
               {"ITEM_LC147", S("S")}}});
        c.dialogs.answers.push_back(true);
        pricing::replicaCotaReservada(c.p);
        QCOMPARE(
            c.dialogs.log,
            (std::vector<Message>{
                {"ask", "Confirma replicar os Preços e Marcas para os itens da Cota Reservada?"},
                {"information", "Replicação efetuada com sucesso!"}}));
        QCOMPARE(c.dialogs.defaults, std::vector<bool>{true});
        dataset::Table& t = c.p.cdsItens();
        QCOMPARE(t.recNo(), t.recordCount());  // left on the last row
        at(c, 2);
        QCOMPARE(num(t, "VALOR"), 2.5);
        QCOMPARE(num(t, "TOTAL"), 10.0);
        QCOMPARE(text(t, "OBS"), std::string("ACME"));
        at(c, 4);
        QCOMPARE(num(t, "TOTAL"), 18.0);
        QCOMPARE(text(t, "OBS"), std::string("OUTRA"));
    }

    void discountCopiesThePercentageAndFollowsTheUnitPrice() {
        Core c;
        TempDir dir;
        open(c, dir, "Menor Desconto",
             {{{"ITEM", I(1)},
               {"ITEMORC", I(1)},
               {"CADPRO", S("7")},
               {"QTD", F(2)},
               {"VAMED1", F(10)},
               {"VATOMED1", F(20)},
               {"PERC", F(10)}},
              {{"ITEM", I(2)},
               {"ITEMORC", I(2)},
               {"CADPRO", S("7")},
               {"QTD", F(3)},
               {"VAMED1", F(10)},
               {"VATOMED1", F(500)},
               {"ITEM_LC147", S("S")}}});
        at(c, 1);
        const double valor = num(c.p.cdsItens(), "VALOR");
        QCOMPARE(valor, 9.0);
        c.dialogs.answers.push_back(true);
        pricing::replicaCotaReservada(c.p);
        at(c, 2);
        QCOMPARE(num(c.p.cdsItens(), "PERC"), 10.0);
        QCOMPARE(num(c.p.cdsItens(), "VALOR"), 9.0);
        QCOMPARE(num(c.p.cdsItens(), "TOTAL"), 27.0);
    }

    void nothingToReplicateOrNo() {
        Core c;
        TempDir dir;
        open(c, dir, "Menor Preço", {{{"ITEM", I(1)}, {"CADPRO", S("1")}, {"QTD", F(1)}}});
        c.dialogs.answers.push_back(false);
        pricing::replicaCotaReservada(c.p);
        QCOMPARE(c.dialogs.texts("information").size(), size_t(0));
        c.dialogs.answers.push_back(true);
        pricing::replicaCotaReservada(c.p);
        QCOMPARE(c.dialogs.texts("information"),
                 std::vector<std::string>{"Não existem itens de Cota Reservada!"});
    }

    void refusedStoreEndsTheReplication() {
        Core c;
        TempDir dir;
        open(c, dir, "Menor Preço",
             {{{"ITEM", I(1)},
               {"ITEMORC", I(1)},
               {"CADPRO", S("5")},
               {"QTD", F(1)},
               {"VALOR", F(3)},
               {"TOTAL", F(3)}},
              {{"ITEM", I(2)},
               {"ITEMORC", I(2)},
               {"CADPRO", S("5")},
               {"QTD", F(1)},
               {"ITEM_LC147", S("S")},
               {"FLG_MARCA", S("Obrigatório")}},
              {{"ITEM", I(3)},
               {"ITEMORC", I(3)},
               {"CADPRO", S("5")},
               {"QTD", F(1)},
               {"ITEM_LC147", S("S")}}});
        c.dialogs.answers.push_back(true);
        QVERIFY_THROWS_EXCEPTION(dataset::Abort, pricing::replicaCotaReservada(c.p));
        QCOMPARE(c.dialogs.texts("information"),
                 std::vector<std::string>{"Informe a marca do produto para o item!"});
        dataset::Table& t = c.p.cdsItens();
        QCOMPARE(t.state(), dataset::TableState::Edit);
        QCOMPARE(num(t, "VALOR"), 3.0);
        t.cancel();
        at(c, 3);
        QCOMPARE(num(t, "VALOR"), 0.0);  // not visited
    }
};

QTEST_GUILESS_MAIN(TestCota)
#include "test_cota.moc"
