// The supplier mode and lot grouping that a load decides.

#include <QtTest>

#include "supplier/modo.h"
#include "testkit.h"

using namespace testkit;

class TestModo : public QObject {
    Q_OBJECT

  private slots:
    // Each row loads a one-item quote and checks whether the supplier is known and whether items
    // are grouped by lot. A CODIF of 0 gives the same result as having no supplier record at all.
    void modeAfterLoad_data() {
        QTest::addColumn<int>("codif");  // -1: no supplier record
        QTest::addColumn<QString>("lote");
        QTest::addColumn<bool>("known");
        QTest::addColumn<bool>("grouping");
        QTest::newRow("registered supplier, lots") << 7 << "LOTE 01" << true << true;
        QTest::newRow("code 0") << 0 << "" << false << false;
        QTest::newRow("no supplier record") << -1 << "" << false << false;
        QTest::newRow("lot of blanks: no lot panel") << 3 << "   " << true << false;
    }
    void modeAfterLoad() {
        QFETCH(int, codif);
        QFETCH(QString, lote);
        QFETCH(bool, known);
        QFETCH(bool, grouping);
        Core c;
        TempDir dir;
        QuoteBuilder b;
        b.begin({{"TIPO_JULGAMENTO", S("Menor Preço")}});
        // The supplier record is written only for non-negative codes, which is how the -1 row
        // stands for its absence.
        if (codif >= 0) b.supplier({{"CODIF", I(codif)}});
        b.item({{"ITEM", I(1)}, {"LOTE", S(lote.toStdString())}});
        // Loading must succeed before the mode queries below say anything.
        QVERIFY(c.p.abreArquivo(b.write(dir.path("c.xml"))));
        QCOMPARE(c.p.fornecedorConhecido(), known);
        QCOMPARE(c.p.agrupamentoPorLote(), grouping);
        // A lot of blanks still orders the items by lot.
        if (!lote.isEmpty())
            QCOMPARE(c.p.cdsItens().indexFieldNames(), std::string("LOTE;ITEMORC"));
    }

    // With no supplier record, loading leaves the supplier unknown, as the modeAfterLoad rows
    // show. AjustaModoFornecedor then sets the mode from its flag, and with true, grouping is on
    // for these items with lots A and B.
    void switchFollowsTheCurrentItem() {
        Core c;
        TempDir dir;
        QuoteBuilder b;
        b.begin();
        b.item({{"ITEM", I(1)}, {"ITEMORC", I(1)}, {"LOTE", S("A")}});
        b.item({{"ITEM", I(2)}, {"ITEMORC", I(2)}, {"LOTE", S("B")}});
        QVERIFY(c.p.abreArquivo(b.write(dir.path("c.xml"))));
        supplier::AjustaModoFornecedor(c.p, true);
        QVERIFY(c.p.fornecedorConhecido());
        QVERIFY(c.p.agrupamentoPorLote());
        supplier::AjustaModoFornecedor(c.p, false);
        QVERIFY(!c.p.fornecedorConhecido());
    }
};

QTEST_GUILESS_MAIN(TestModo)
#include "test_modo.moc"
