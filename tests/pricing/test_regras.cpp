// The item price rules and guards, through the whole core as the program assembles it.

#include <QtTest>

#include "testkit.h"

using namespace testkit;
using quotation::Julgamento;

namespace {

// Loads a one-item quotation and leaves the item in edit state.
void openOne(Core& c, TempDir& dir, const char* tipo, Values item) {
    QuoteBuilder b;
    // The header is written with a supplier whose CODIF is 0, before the single item.
    b.begin({{"TIPO_JULGAMENTO", S(tipo)}}).supplier({{"CODIF", I(0)}});
    b.item(item);
    QVERIFY(c.p.abreArquivo(b.write(dir.path("cotacao.xml"))));
    // Load messages are cleared, so each test's dialog log holds only what its own edits cause.
    c.dialogs.clear();
    c.p.cdsItens().first();
    c.p.cdsItens().edit();
}

}  // namespace

// Each slot builds its own Core and temporary directory, so no state carries over from one test to
// the next.
class TestRegras : public QObject {
    Q_OBJECT

  private slots:
    void judgement_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<int>("kind");
        // Matching is case-sensitive. A type naming both Desconto and Acrescimo is a discount, and
        // lower case or all capitals fall back to price.
        QTest::newRow("both words: discount wins")
            << "Desconto e Acrescimo" << int(Julgamento::Desconto);
        QTest::newRow("surcharge") << "Maior Acrescimo" << int(Julgamento::Acrescimo);
        QTest::newRow("lower case is price") << "maior desconto" << int(Julgamento::Preco);
        QTest::newRow("capitals are price") << "DESCONTO" << int(Julgamento::Preco);
        QTest::newRow("empty") << "" << int(Julgamento::Preco);
    }
    void judgement() {
        QFETCH(QString, tipo);
        QFETCH(int, kind);
        QCOMPARE(int(quotation::julgamentoDe(tipo.toStdString())), kind);
    }

    // Each row: judgement, the item as loaded, one assignment, and what the row holds after.
    void chains_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<double>("qtd");
        QTest::addColumn<double>("vamed1");
        QTest::addColumn<double>("vatomed1");
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("valor");
        QTest::addColumn<double>("total");
        // Each row holds the judgement, the loaded QTD, VAMED1 and VATOMED1, one field set to a
        // value, and the VALOR and TOTAL expected afterwards.
        QTest::addColumn<double>("preTotal");  // a total already there (only with no quantity)

        QTest::newRow("unit price sets the total")
            << "Menor Preço" << 4.0 << 0.0 << 0.0 << "VALOR" << 2.5 << 2.5 << 10.0 << 0.0;
        // With QTD 0 the total is not recomputed, so the total of 7 set beforehand stays.
        QTest::newRow("unit price with no quantity")
            << "Menor Preço" << 0.0 << 0.0 << 0.0 << "VALOR" << 2.5 << 2.5 << 7.0 << 7.0;
        // 10 over 3 is kept to five decimals as 3.33333, and TOTAL is then recomputed from it: 3 x
        // 3.33333 = 9.99999.
        QTest::newRow("total derives the unit price")
            << "Menor Preço" << 3.0 << 0.0 << 0.0 << "TOTAL" << 10.0 << 3.33333 << 9.99999 << 0.0;
        // 100 less 10% is 90, over 7 gives 12.857142..., kept as 12.85714. TOTAL then becomes 7 x
        // 12.85714 = 89.99998.
        QTest::newRow("discount 10 on 100 for 7")
            << "Desconto" << 7.0 << 1.0 << 100.0 << "PERC" << 10.0 << 12.85714 << 89.99998 << 0.0;
        // 200 plus 5% is 210, over 4 gives 52.5, and 4 x 52.5 gives back 210.
        QTest::newRow("surcharge 5 on 200")
            << "Acrescimo" << 4.0 << 1.0 << 200.0 << "PERC" << 5.0 << 52.5 << 210.0 << 0.0;
        // A VAMED1 of 0 stops the derivation, so the zeros set beforehand stay.
        QTest::newRow("discount without estimate")
            << "Desconto" << 7.0 << 0.0 << 100.0 << "PERC" << 10.0 << 0.0 << 0.0 << 0.0;
        // A 100% discount leaves nothing to derive, so VALOR and TOTAL stay 0.
        QTest::newRow("discount 100 derives nothing")
            << "Desconto" << 7.0 << 1.0 << 100.0 << "PERC" << 100.0 << 0.0 << 0.0 << 0.0;
        // Under price judgement PERC drives neither VALOR nor TOTAL.
        QTest::newRow("percentage under price judgement")
            << "Menor Preço" << 7.0 << 1.0 << 100.0 << "PERC" << 10.0 << 0.0 << 0.0 << 0.0;
    }
    void chains() {
        QFETCH(QString, tipo);
        QFETCH(double, qtd);
        QFETCH(double, vamed1);
        QFETCH(double, vatomed1);
        QFETCH(QString, field);
        QFETCH(double, value);
        QFETCH(double, valor);
        QFETCH(double, total);
        QFETCH(double, preTotal);
        Core c;
        TempDir dir;
        // No PERC in the file, so nothing is derived while loading.
        QuoteBuilder b;
        // The item definition is changed before begin, so the written file lacks the column.
        auto& items = b.nestedDef(quotation::kItensPrendal).children;
        std::erase_if(items, [](const dataset::FieldDef& f) { return f.name == "PERC"; });
        b.begin({{"TIPO_JULGAMENTO", S(tipo.toStdString())}});
        b.item({{"ITEM", I(1)}, {"QTD", F(qtd)}, {"VAMED1", F(vamed1)}, {"VATOMED1", F(vatomed1)}});
        QVERIFY(c.p.abreArquivo(b.write(dir.path("c.xml"))));
        dataset::Table& t = c.p.cdsItens();
        t.edit();
        // VALOR and TOTAL are reset first, so only the one assignment under test decides the
        // result. preTotal is nonzero only in the no-quantity row.
        t.field("VALOR").setFloat(0);
        t.field("TOTAL").setFloat(preTotal);
        t.field(field.toStdString()).setFloat(value);
        QCOMPARE(num(t, "VALOR"), valor);
        QCOMPARE(num(t, "TOTAL"), total);
    }

    // A second percentage derives the unit price again from its own total.
    void laterPercentageRederivesUnitPrice() {
        Core c;
        TempDir dir;
        openOne(c, dir, "Desconto",
                {{"ITEM", I(1)}, {"QTD", F(7)}, {"VAMED1", F(1)}, {"VATOMED1", F(100)}});
        dataset::Table& t = c.p.cdsItens();
        t.field("PERC").setFloat(10);
        QCOMPARE(num(t, "VALOR"), 12.85714);
        t.field("PERC").setFloat(20);
        // 20% off 100 is 80, over 7 gives 11.42857, and 7 x 11.42857 = 79.99999.
        QCOMPARE(num(t, "VALOR"), 11.42857);
        QCOMPARE(num(t, "TOTAL"), 79.99999);
    }

    void quantityUnderPercentageJudgementCopiesEstimate() {
        Core c;
        TempDir dir;
        // Under a percentage judgement the quantity is set after VATOMED1, so the estimate is
        // already there when the quantity changes.
        openOne(c, dir, "Acrescimo", {{"ITEM", I(1)}, {"VATOMED1", F(123.456789)}, {"QTD", F(2)}});
        dataset::Table& t = c.p.cdsItens();
        t.field("VALOR").setFloat(1);  // a unit price present: the total rule then stays put
        t.field("QTD").setFloat(3);
        // The total takes VATOMED1 unrounded, not 3 x VALOR.
        QCOMPARE(num(t, "TOTAL"), 123.456789);
    }

    void nullPricesBecomeZeroOnPost() {
        Core c;
        TempDir dir;
        openOne(c, dir, "Menor Preço", {{"ITEM", I(1)}, {"QTD", F(4)}});
        dataset::Table& t = c.p.cdsItens();
        t.field("TOTAL").setFloat(10);  // derives VALOR 2.5
        // The cleared unit price becomes 0 on post, and TOTAL ends at 0 as well.
        t.field("VALOR").clear();
        t.post();
        QCOMPARE(t.field("VALOR").isNull(), false);
        QCOMPARE(num(t, "VALOR"), 0.0);
        QCOMPARE(num(t, "TOTAL"), 0.0);
    }

    void insertAndDeleteAreRefused() {
        Core c;
        TempDir dir;
        openOne(c, dir, "Menor Preço", {{"ITEM", I(1)}, {"QTD", F(4)}});
        dataset::Table& t = c.p.cdsItens();
        t.post();
        // Rows can be neither appended nor removed, and neither refusal shows a dialog.
        QVERIFY_THROWS_EXCEPTION(dataset::Abort, t.append());
        QVERIFY_THROWS_EXCEPTION(dataset::Abort, t.remove());
        QCOMPARE(t.recordCount(), 1);
        QVERIFY(c.dialogs.log.empty());
    }

    void brand_data() {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("brand");
        QTest::addColumn<int>("answer");  // -1: no question expected
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QStringList>("log");
        // Each log entry is the message kind, a colon, then its text, matching how brand()
        // flattens the log.
        const QString info = "information:Informe a marca do produto para o item!";
        const QString focus = "focus:cdsItens.OBS";
        const QString ask =
            "ask:Não foi informado a marca do produto para o item!\r\rDeseja continuar mesmo assim "
            "?";
        // Obrigatório with no brand refuses the store: focus moves to OBS first, then the message
        // is shown.
        QTest::newRow("obligatory") << "Obrigatório"
                                    << "" << -1 << false << QStringList{focus, info};
        // A brand of spaces alone counts as blank.
        QTest::newRow("obligatory, blank brand")
            << "Obrigatório"
            << "   " << -1 << false << QStringList{focus, info};
        QTest::newRow("obligatory, brand given") << "Obrigatório"
                                                 << "ACME" << -1 << true << QStringList{};
        // The flag is matched by case, so lower case applies no rule.
        QTest::newRow("obligatory in lower case") << "obrigatório"
                                                  << "" << -1 << true << QStringList{};
        // Blanks around the flag are ignored. Alertar informs but still stores.
        QTest::newRow("alert with blanks around") << "  Alertar "
                                                  << "" << -1 << true << QStringList{info};
        // Perguntar asks. No refuses and focuses OBS; Yes stores with no further message.
        QTest::newRow("ask, No") << "Perguntar"
                                 << "" << 0 << false << QStringList{ask, focus};
        QTest::newRow("ask, Yes") << "Perguntar"
                                  << "" << 1 << true << QStringList{ask};
        QTest::newRow("no rule") << ""
                                 << "" << -1 << true << QStringList{};
    }
    void brand() {
        QFETCH(QString, flag);
        QFETCH(QString, brand);
        QFETCH(int, answer);
        QFETCH(bool, stored);
        QFETCH(QStringList, log);
        Core c;
        TempDir dir;
        openOne(c, dir, "Menor Preço",
                {{"ITEM", I(1)}, {"QTD", F(1)}, {"FLG_MARCA", S(flag.toStdString())}});
        QVERIFY(c.dialogs.log.empty());  // no brand message while loading
        dataset::Table& t = c.p.cdsItens();
        t.field("VALOR").setFloat(5);
        t.field("OBS").setString(brand.toStdString());
        // An answer is queued only for the rows that expect a question.
        if (answer >= 0) c.dialogs.answers.push_back(answer == 1);
        bool refused = false;
        try {
            t.post();
        } catch (const dataset::Abort&) {
            refused = true;
        }
        // A refused store throws Abort and leaves the row in edit. A stored one returns to browse.
        QCOMPARE(!refused, stored);
        QCOMPARE(t.state() == dataset::TableState::Browse, stored);
        QCOMPARE(num(t, "VALOR"), 5.0);  // typed values kept either way
        QStringList got;
        for (const auto& m : c.dialogs.log)
            got << QString::fromStdString(m.kind + ":" + m.text);
        QCOMPARE(got, log);
        for (bool d : c.dialogs.defaults)
            QCOMPARE(d, false);  // No is the default
    }

    void alertOnEveryPost() {
        Core c;
        TempDir dir;
        openOne(c, dir, "Menor Preço",
                {{"ITEM", I(1)}, {"QTD", F(1)}, {"FLG_MARCA", S("Alertar")}});
        dataset::Table& t = c.p.cdsItens();
        // Alertar informs on every post, even one with no change, so these two posts give two
        // messages.
        t.post();
        t.edit();
        t.field("VALOR").setFloat(2);
        t.post();
        QCOMPARE(c.dialogs.texts("information").size(), size_t(2));
        QCOMPARE(num(t, "TOTAL"), 2.0);
    }

    void supplyLimitOnlyWhileLoading() {
        Core c;
        TempDir dir;
        QuoteBuilder b;
        b.begin({{"TIPO_JULGAMENTO", S("Menor Preço")}});
        // VALOR comes before the limit in the file, so the limit sees the price.
        b.item({{"ITEM", I(1)}, {"QTD", F(1)}, {"VALOR", F(2.5)}, {"COTA_QTD_FORNECIMENTO", F(3)}});
        QVERIFY(c.p.abreArquivo(b.write(dir.path("c.xml"))));
        dataset::Table& t = c.p.cdsItens();
        // The file's own value limit (null) is copied after the computed one and replaces it.
        QVERIFY(t.field("COTA_VALOR_FORNECIMENTO").isNull());
        t.edit();
        // With tag 1 the limit is computed from the quantity: 3 x VALOR 2.5 = 7.5. With tag 0 a
        // new quantity leaves it as it was.
        t.tag = 1;
        t.field("COTA_QTD_FORNECIMENTO").setFloat(3);
        QCOMPARE(num(t, "COTA_VALOR_FORNECIMENTO"), 7.5);
        t.tag = 0;
        t.field("COTA_QTD_FORNECIMENTO").setFloat(4);
        QCOMPARE(num(t, "COTA_VALOR_FORNECIMENTO"), 7.5);
        t.cancel();
    }

    void supplyLimitComputedWhenFileHasNoValueLimit() {
        Core c;
        TempDir dir;
        QuoteBuilder b;
        auto& items = b.nestedDef(quotation::kItensPrendal).children;
        // With the value-limit column removed from the file, nothing replaces the computed 3 x 2.5
        // = 7.5 after the load.
        std::erase_if(
            items, [](const dataset::FieldDef& f) { return f.name == "COTA_VALOR_FORNECIMENTO"; });
        b.begin({{"TIPO_JULGAMENTO", S("Menor Preço")}});
        b.item({{"ITEM", I(1)}, {"QTD", F(1)}, {"VALOR", F(2.5)}, {"COTA_QTD_FORNECIMENTO", F(3)}});
        QVERIFY(c.p.abreArquivo(b.write(dir.path("c.xml"))));
        QCOMPARE(num(c.p.cdsItens(), "COTA_VALOR_FORNECIMENTO"), 7.5);
    }
};

QTEST_GUILESS_MAIN(TestRegras)
#include "test_regras.moc"
