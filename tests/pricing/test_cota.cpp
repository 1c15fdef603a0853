// Reserved quota: replicating prices and brands onto the reserved-quota items.

#include <QtTest>

#include <map>
#include <random>
#include <tuple>
#include <unordered_set>

#include "pricing/cota.h"
#include "testkit.h"

using namespace testkit;

namespace {

// One item of a replication fixture, in file order; ITEM and ITEMORC are its number.
struct Linha {
    int item;
    const char* cadpro;
    // Written as ITEM_LC147 "S" when true and "N" otherwise. Only rows holding exactly "S" are
    // replicated onto, so a false row can still be the source for its CADPRO.
    bool reservada;
    double qtd;
    // TOTAL is written as qtd times valor, so each fixture starts with a consistent total. For
    // example, 40 x 0.1 gives reserved A a starting total of 4 in the by-total rows.
    double valor;
    const char* obs;
};
// What an item holds after the replication.
struct Esperado {
    int item;
    double valor;
    // Expected TOTAL: the copied unit price times the item's own quantity. Reserved A in porPreco
    // has quantity 4 and takes 1, giving 4.
    double total;
    // Compared as text against OBS, so an empty string expects an empty brand.
    const char* obs;
};

// Builds a price-judgement quotation from the fixture rows in the given order and loads it into
// the core. TOTAL and ITEM_LC147 are filled in from each row, so a fixture only lists what
// differs.
void openLinhas(Core& c, TempDir& dir, const std::vector<Linha>& linhas) {
    QuoteBuilder b;
    b.begin({{"TIPO_JULGAMENTO", S("Menor Preço")}});
    for (const Linha& l : linhas) {
        b.item({{"ITEM", I(l.item)},
                {"ITEMORC", I(l.item)},
                {"CADPRO", S(l.cadpro)},
                {"QTD", F(l.qtd)},
                {"VALOR", F(l.valor)},
                {"TOTAL", F(l.qtd * l.valor)},
                {"OBS", S(l.obs)},
                {"ITEM_LC147", S(l.reservada ? "S" : "N")}});
    }
    QVERIFY(c.p.abreArquivo(b.write(dir.path("c.xml"))));
    // Clearing after the load keeps any message raised while opening the file out of the dialog
    // log, which the tests later compare whole.
    c.dialogs.clear();
}

// Orders the item table by one field, as a click on a column title of the item grid does.
void ordena(dataset::Table& t, const std::string& campo, bool descending) {
    // The name carries both the field and the direction. VALOR descending becomes idxVALORDec, so
    // each ordering is defined once and reused if asked for again.
    const std::string name = "idx" + campo + (descending ? "Dec" : "Asc");
    if (!t.findIndexDef(name)) t.addIndexDef({name, campo, descending, false});
    // Switching the active index reorders both rowAt and recNo. The real replication and
    // replicaDevagar both walk that order.
    t.setIndexName(name);
}

// The replication as plainly as it can be said, slow on purpose: until every item has been
// visited, take the first item not yet visited in the current order; when it is a reserved-quota
// item, copy PERC, VALOR and OBS from the first item of its CADPRO in the current order at that
// moment, and store it.
void replicaDevagar(dataset::Table& itens) {
    // Visited rows are tracked by row pointer, not by position, because a store can move a row
    // elsewhere in the ordered table. The walk depends on a row keeping its address across a post.
    std::unordered_set<const dataset::Row*> visitados;
    const int lc147 = itens.field("ITEM_LC147").index(), cadpro = itens.field("CADPRO").index();
    // Each pass restarts from row 0 because the previous store may have reordered the rows. The
    // first unvisited row in the order at that moment is the next one handled.
    for (;;) {
        int i = 0;
        while (i < itens.recordCount() && visitados.count(itens.rowAt(i)))
            ++i;
        // Every row has been visited. The cursor stays wherever the last store left it.
        if (i == itens.recordCount()) return;
        // Rows are marked before the reserved check, so ordinary items are consumed too and are
        // never looked at again.
        visitados.insert(itens.rowAt(i));
        if (itens.valueAt(i, lc147).asBytes() != "S") continue;
        // The source search starts at row 0 each time, so the first item of the code in the
        // current order wins, even a reserved one. The loop always ends because row i matches its
        // own CADPRO. In "reserved item first in the order", item 2 (0.5) sorts before item 1 (1),
        // so f equals i and it copies itself.
        int f = 0;
        while (itens.valueAt(f, cadpro).asBytes() != itens.valueAt(i, cadpro).asBytes())
            ++f;
        const dataset::Row* achado = itens.rowAt(f);
        // Values are copied into locals before the edit. When f equals i the edit targets the
        // source row itself, and a rule fired by setting PERC could change VALOR before it was
        // read.
        const dataset::Value perc = achado->values[itens.field("PERC").index()];
        const dataset::Value valor = achado->values[itens.field("VALOR").index()];
        const dataset::Value obs = achado->values[itens.field("OBS").index()];
        // recNo counts from 1 while rowAt counts from 0, hence the +1.
        itens.setRecNo(i + 1);
        itens.edit();
        // PERC is set before VALOR. Whatever a percentage rule derives from PERC is then replaced
        // by the copied VALOR.
        itens.field("PERC").setValue(perc);
        itens.field("VALOR").setValue(valor);
        itens.field("OBS").setValue(obs);
        // post can throw dataset::Abort, for example when a required brand is blank. The exception
        // leaves the row in edit state and ends the walk, just as the caller expects of the real
        // replication.
        itens.post();
    }
}

// Maps column 0 of the lot table to column 1 read as a float. A repeated key keeps its last row.
std::map<std::string, double> totaisDosLotes(dataset::Table& lotes) {
    std::map<std::string, double> out;
    for (int i = 0; i < lotes.recordCount(); ++i)
        out[std::string(lotes.valueAt(i, 0).asBytes())] = lotes.valueAt(i, 1).asFloat();
    return out;
}

// Every item's replicated fields, by item number.
std::map<int64_t, std::tuple<double, double, double, std::string>> estado(dataset::Table& t) {
    // Keyed by ITEM, so the comparison ignores row order, which differs as soon as a store moves a
    // row.
    std::map<int64_t, std::tuple<double, double, double, std::string>> out;
    const int item = t.field("ITEM").index(), perc = t.field("PERC").index(),
              valor = t.field("VALOR").index(), total = t.field("TOTAL").index(),
              obs = t.field("OBS").index();
    for (int i = 0; i < t.recordCount(); ++i) {
        // A null PERC is recorded as 0, so an unset percentage and a zero one compare equal.
        out[t.valueAt(i, item).asInt()] = {
            t.valueAt(i, perc).isNull() ? 0 : t.valueAt(i, perc).asFloat(),
            t.valueAt(i, valor).asFloat(), t.valueAt(i, total).asFloat(),
            std::string(t.valueAt(i, obs).asBytes())};
    }
    return out;
}

// Like openLinhas, but takes each item's values as written. A test can then leave out VALOR, TOTAL
// or ITEM_LC147, or set fields such as VAMED1, PERC or FLG_MARCA.
void open(Core& c, TempDir& dir, const char* tipo, std::initializer_list<Values> items) {
    QuoteBuilder b;
    b.begin({{"TIPO_JULGAMENTO", S(tipo)}});
    for (const auto& v : items)
        b.item(v);
    QVERIFY(c.p.abreArquivo(b.write(dir.path("c.xml"))));
    c.dialogs.clear();
}

// Moves the item cursor to the row with that ITEM and fails the test if there is none. The num and
// text reads that follow apply to that row.
void at(Core& c, int item) {
    QVERIFY(c.p.cdsItens().locate("ITEM", dataset::Value::integer(item)));
}

}  // namespace

// Lets the QTest data columns below carry these vectors.
Q_DECLARE_METATYPE(std::vector<Linha>)
Q_DECLARE_METATYPE(std::vector<Esperado>)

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
        // One queued answer for the confirmation question; true accepts it.
        c.dialogs.answers.push_back(true);
        pricing::replicaCotaReservada(c.p);
        QCOMPARE(
            c.dialogs.log,
            (std::vector<Message>{
                {"ask", "Confirma replicar os Preços e Marcas para os itens da Cota Reservada?"},
                {"information", "Replicação efetuada com sucesso!"}}));
        // A single question was asked, with Yes as its default button.
        QCOMPARE(c.dialogs.defaults, std::vector<bool>{true});
        dataset::Table& t = c.p.cdsItens();
        // recNo counts from 1, so equality with recordCount means the cursor is on the last row.
        QCOMPARE(t.recNo(), t.recordCount());  // left on the last row
        at(c, 2);
        // Item 2 takes unit price 2.5 and brand ACME from item 1, the first item of CADPRO 000123.
        // Its total follows its own quantity: 4 x 2.5 = 10.
        QCOMPARE(num(t, "VALOR"), 2.5);
        QCOMPARE(num(t, "TOTAL"), 10.0);
        QCOMPARE(text(t, "OBS"), std::string("ACME"));
        at(c, 4);
        // Item 4 pairs with item 3 through CADPRO 000999: 2 x 9 = 18, with brand OUTRA.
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
        // Under this judgement the loaded PERC already derives VALOR from VAMED1: 10 less 10%
        // gives 9.
        at(c, 1);
        const double valor = num(c.p.cdsItens(), "VALOR");
        QCOMPARE(valor, 9.0);
        c.dialogs.answers.push_back(true);
        pricing::replicaCotaReservada(c.p);
        at(c, 2);
        // The reserved item copies PERC 10 and VALOR 9. Its TOTAL is its own quantity 3 x 9 = 27,
        // not its VATOMED1 of 500.
        QCOMPARE(num(c.p.cdsItens(), "PERC"), 10.0);
        QCOMPARE(num(c.p.cdsItens(), "VALOR"), 9.0);
        QCOMPARE(num(c.p.cdsItens(), "TOTAL"), 27.0);
    }

    void nothingToReplicateOrNo() {
        Core c;
        TempDir dir;
        open(c, dir, "Menor Preço", {{{"ITEM", I(1)}, {"CADPRO", S("1")}, {"QTD", F(1)}}});
        // Answering no ends the call with no information message at all.
        c.dialogs.answers.push_back(false);
        pricing::replicaCotaReservada(c.p);
        QCOMPARE(c.dialogs.texts("information").size(), size_t(0));
        // Answering yes with no item marked "S" shows a single information message instead of
        // replicating.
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
        // Item 2 requires a brand, but item 1 carries no OBS to copy. Its store is refused, and
        // the Abort escapes the replication before item 3 is reached.
        QVERIFY_THROWS_EXCEPTION(dataset::Abort, pricing::replicaCotaReservada(c.p));
        QCOMPARE(c.dialogs.texts("information"),
                 std::vector<std::string>{"Informe a marca do produto para o item!"});
        dataset::Table& t = c.p.cdsItens();
        // The refused row stays in edit, holding the copied VALOR 3, so it can still be corrected
        // or cancelled.
        QCOMPARE(t.state(), dataset::TableState::Edit);
        QCOMPARE(num(t, "VALOR"), 3.0);
        t.cancel();
        at(c, 3);
        // Item 3 was never reached after the abort, so it keeps its unpriced 0.
        QCOMPARE(num(t, "VALOR"), 0.0);  // not visited
        // Even after the exception, none of the three tables is left with its controls disabled.
        QVERIFY(!t.controlsDisabled());
        QVERIFY(!c.p.cdsLotes().controlsDisabled());
        QVERIFY(!c.p.cdsItensDoLote().controlsDisabled());
    }

    // Each reserved-quota item is paired when it is reached, with the first item of its code in
    // the order the grid shows at that moment; a store that moves a row in that order neither
    // changes the pairing of the items after it nor makes the walk miss one.
    void pairsInTheCurrentOrder_data() {
        // Each row gives the fixture, a sort field (empty for none), its direction, how many times
        // to replicate, and the expected item values.
        QTest::addColumn<std::vector<Linha>>("linhas");
        QTest::addColumn<QString>("ordem");
        QTest::addColumn<bool>("descendente");
        QTest::addColumn<int>("vezes");
        QTest::addColumn<std::vector<Esperado>>("esperados");

        // By unit price: A 1, B 2, reserved A 5, reserved B 6. Storing reserved A at 1 moves it
        // up beside A, onto the row where B stood when the walk began.
        const std::vector<Linha> porPreco = {{1, "A", false, 1, 1, "MARCA A"},
                                             {2, "B", false, 1, 2, "MARCA B"},
                                             {3, "A", true, 4, 5, ""},
                                             {4, "B", true, 3, 6, ""}};
        // Reserved A (quantity 4) takes 1, giving 4. Reserved B (quantity 3) takes 2, giving 6.
        const std::vector<Esperado> porPrecoDepois = {
            {1, 1, 1, "MARCA A"}, {2, 2, 2, "MARCA B"}, {3, 1, 4, "MARCA A"}, {4, 2, 6, "MARCA B"}};
        // An empty sort field sets no index, so the rows keep the order they were loaded in.
        QTest::newRow("item order") << porPreco << "" << false << 1 << porPrecoDepois;
        QTest::newRow("by unit price") << porPreco << "VALOR" << false << 1 << porPrecoDepois;
        // A second run must find the same pairs and change nothing further.
        QTest::newRow("by unit price, twice")
            << porPreco << "VALOR" << false << 2 << porPrecoDepois;

        // By total: A 1, B 2, reserved A 4 (40 x 0,10), reserved B 4,5. Reserved A takes 1 and
        // its total 40 takes it to the end, past reserved B, which must still be reached.
        const std::vector<Linha> porTotal = {{1, "A", false, 1, 1, "MARCA A"},
                                             {2, "B", false, 1, 2, "MARCA B"},
                                             {3, "A", true, 40, 0.1, ""},
                                             {4, "B", true, 3, 1.5, ""}};
        // Reserved A: 40 x 1 = 40. Reserved B: 3 x 2 = 6.
        const std::vector<Esperado> porTotalDepois = {{3, 1, 40, "MARCA A"}, {4, 2, 6, "MARCA B"}};
        QTest::newRow("by total") << porTotal << "TOTAL" << false << 1 << porTotalDepois;
        QTest::newRow("by total, twice") << porTotal << "TOTAL" << false << 2 << porTotalDepois;
        // Descending by total gives reserved B 4.5, reserved A 4, B 2, A 1. Each reserved item is
        // the first of its code and so keeps its own price.
        QTest::newRow("by total, descending")
            << porTotal << "TOTAL" << true << 1
            << std::vector<Esperado>{{3, 0.1, 4, ""}, {4, 1.5, 4.5, ""}};

        // A reserved item listed before its ordinary item is the first of its code: it takes its
        // own values again.
        QTest::newRow("reserved item first in the order")
            << std::vector<Linha>{{1, "A", false, 1, 1, "MARCA A"},
                                  {2, "A", true, 2, 0.5, "PROPRIA"}}
            << "VALOR" << false << 1 << std::vector<Esperado>{{2, 0.5, 1, "PROPRIA"}};
        // Empty brands sort last in descending order. Once stored, reserved B takes MARCA B and
        // moves up beside item 2, and reserved A must still be reached and paired with item 1: 2 x
        // 1 = 2.
        QTest::newRow("by brand, descending")
            << std::vector<Linha>{{1, "A", false, 1, 1, "MARCA A"},
                                  {2, "B", false, 1, 2, "MARCA B"},
                                  {3, "B", true, 2, 0, ""},
                                  {4, "A", true, 2, 0, ""}}
            << "OBS" << true << 1
            << std::vector<Esperado>{{3, 2, 4, "MARCA B"}, {4, 1, 2, "MARCA A"}};
    }

    void pairsInTheCurrentOrder() {
        QFETCH(std::vector<Linha>, linhas);
        QFETCH(QString, ordem);
        QFETCH(bool, descendente);
        QFETCH(int, vezes);
        QFETCH(std::vector<Esperado>, esperados);
        Core c;
        TempDir dir;
        openLinhas(c, dir, linhas);
        dataset::Table& t = c.p.cdsItens();
        // Sorting happens once, before any replication, as a user clicking a column title would
        // do.
        if (!ordem.isEmpty()) ordena(t, ordem.toStdString(), descendente);
        // Each run consumes its own queued yes.
        for (int k = 0; k < vezes; ++k) {
            c.dialogs.answers.push_back(true);
            pricing::replicaCotaReservada(c.p);
        }
        QCOMPARE(c.dialogs.texts("information"),
                 std::vector<std::string>(size_t(vezes), "Replicação efetuada com sucesso!"));
        // The cursor ends on the last row of whatever order is active.
        QCOMPARE(t.recNo(), t.recordCount());
        for (const Esperado& e : esperados) {
            at(c, e.item);
            QCOMPARE(num(t, "VALOR"), e.valor);
            QCOMPARE(num(t, "TOTAL"), e.total);
            QCOMPARE(text(t, "OBS"), std::string(e.obs));
        }
    }

    // Many items of few codes, in lots, under orders the replication changes: the items and the
    // lot totals end as the plain walk above leaves them, which looks every pairing up again from
    // the first row and sums the lots after every store; with some brands required, both stop at
    // the same item.
    void agreesWithThePlainWalk_data() {
        QTest::addColumn<QString>("ordem");
        QTest::addColumn<bool>("descendente");
        QTest::addColumn<unsigned>("semente");
        QTest::addColumn<bool>("marcaObrigatoria");
        // Five sort fields, two directions and four rows each (three seeds plus one brand-required
        // row) give 40 data rows.
        for (const char* campo : {"VALOR", "TOTAL", "OBS", "PERC", "ITEMORC"}) {
            for (bool desc : {false, true}) {
                for (unsigned semente : {1u, 2u, 3u}) {
                    QTest::addRow("%s %s %u", campo, desc ? "desc" : "asc", semente)
                        << QString::fromLatin1(campo) << desc << semente << false;
                }
                // Seed 4 with every third item requiring a brand, so a run may end at a refused
                // store. Both walks must then stop at the same item.
                QTest::addRow("%s %s, brands required", campo, desc ? "desc" : "asc")
                    << QString::fromLatin1(campo) << desc << 4u << true;
            }
        }
    }

    void agreesWithThePlainWalk() {
        QFETCH(QString, ordem);
        QFETCH(bool, descendente);
        QFETCH(unsigned, semente);
        QFETCH(bool, marcaObrigatoria);
        // A fixed seed gives each data row the same quotation on every run with the same standard
        // library.
        std::mt19937 rnd(semente);
        const auto entre = [&](int a, int b) { return std::uniform_int_distribution<>(a, b)(rnd); };
        QuoteBuilder b;
        b.begin({{"TIPO_JULGAMENTO", S("Maior Desconto")}});
        static const char* const marcas[] = {"", "ACME", "BETA", "ZETA", "OMEGA"};
        // 120 items over only 12 codes and 7 lots, so codes repeat heavily and stores move rows
        // under every sort field.
        for (int i = 1; i <= 120; ++i) {
            const double qtd = entre(0, 9);
            // One price in five is 0; the rest are multiples of 1/8. With whole quantities up to
            // 9, every total and lot sum is exact in a double, so the maps compare without
            // rounding noise.
            const double valor = entre(0, 4) == 0 ? 0 : entre(1, 400) / 8.0;
            b.item({{"ITEM", I(i)},
                    {"ITEMORC", I(entre(1, 40))},
                    {"CADPRO", S(std::to_string(entre(1, 12)))},
                    {"QTD", F(qtd)},
                    {"VAMED1", F(10)},
                    {"VATOMED1", F(10 * qtd)},
                    {"PERC", entre(0, 2) == 0 ? dataset::Value() : F(entre(0, 30))},
                    {"VALOR", F(valor)},
                    {"TOTAL", F(valor * qtd)},
                    {"OBS", S(marcas[entre(0, 4)])},
                    {"LOTE", S("LOTE " + std::to_string(entre(1, 7)))},
                    {"FLG_MARCA", S(marcaObrigatoria && i % 3 == 0 ? "Obrigatório" : "")},
                    {"ITEM_LC147", S(entre(0, 2) == 0 ? "S" : "N")}});
        }
        TempDir dir;
        const std::string path = b.write(dir.path("c.xml"));
        // Two separate cores load the same file: one runs the real replication, the other the
        // reference walk.
        Core rapido, devagar;
        QVERIFY(rapido.p.abreArquivo(path));
        QVERIFY(devagar.p.abreArquivo(path));
        ordena(rapido.p.cdsItens(), ordem.toStdString(), descendente);
        ordena(devagar.p.cdsItens(), ordem.toStdString(), descendente);
        // Only the real replication asks for confirmation; replicaDevagar shows no dialogs.
        rapido.dialogs.answers.push_back(true);
        bool recusadaRapido = false, recusadaDevagar = false;
        try {
            pricing::replicaCotaReservada(rapido.p);
        } catch (const dataset::Abort&) {
            recusadaRapido = true;
        }
        try {
            replicaDevagar(devagar.p.cdsItens());
        } catch (const dataset::Abort&) {
            recusadaDevagar = true;
        }
        // Both walks must end alike: the same abort, the same table state, the same item fields
        // and the same lot totals. The last shows that lot totals follow every store.
        QCOMPARE(recusadaRapido, recusadaDevagar);
        QCOMPARE(rapido.p.cdsItens().state(), devagar.p.cdsItens().state());
        QCOMPARE(estado(rapido.p.cdsItens()), estado(devagar.p.cdsItens()));
        QCOMPARE(totaisDosLotes(rapido.p.cdsLotes()), totaisDosLotes(devagar.p.cdsLotes()));
        // Guards against two empty lot maps comparing equal and passing by default.
        QVERIFY(!totaisDosLotes(rapido.p.cdsLotes()).empty());
    }
};

QTEST_GUILESS_MAIN(TestCota)
#include "test_cota.moc"
