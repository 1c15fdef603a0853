// Opening a quotation file: the copy through the rules, name matching and translation, the lot
// list, the state after the load, and failures that must leave the open quotation untouched.

#include <QtTest>

#include <cmath>
#include <fstream>

#include "dataset/codepage.h"
#include "testkit.h"

using namespace testkit;

namespace {

// Tests that opening a quotation file loads it, in binary or XML form, through the field rules,
// with name matching, translation and the lot list, and sets the state flags afterwards. Each slot
// builds a packet with QuoteBuilder, writes it into a TempDir and opens it through Core's
// abreArquivo. It then checks the tables, the flags and the dialog log. The helpers above edit the
// builder's schema before begin, so the written file carries renamed, moved, retyped or removed
// fields. The failure cases check that a file which fails to load leaves the quotation already
// open exactly as it was.
void rename(dataset::Schema& s, std::string_view from, std::string to) {
    for (auto& f : s) {
        if (f.name == from) f.name = std::move(to);
    }
}

// Returns a reference into the builder's nested definition, so renames and type changes made
// through it alter what b writes; every caller does this before begin.
dataset::Schema& childrenOf(QuoteBuilder& b, std::string_view nested) {
    return b.nestedDef(nested).children;
}

// Moves field `name` to position `pos`.
void moveTo(dataset::Schema& s, std::string_view name, size_t pos) {
    // Precondition: a field with that name is in s, because the find_if result is dereferenced as
    // it stands.
    auto it = std::find_if(s.begin(), s.end(), [&](const auto& f) { return f.name == name; });
    // Copied before the erase, which invalidates it; the copy is then inserted at pos in the
    // shortened list.
    dataset::FieldDef f = *it;
    s.erase(it);
    s.insert(s.begin() + static_cast<long>(pos), f);
}

// A quantity whose bytes a test can find in a binary packet.
constexpr double kMarker = 12345.678;

// Truncates any existing file, so the bytes written are the whole content at path.
void writeBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

class TestCarga : public QObject {
    Q_OBJECT

  private slots:
    // Each case runs the same checks once with the binary packet and once with the XML packet.
    void bothFormsLoadAlike_data() {
        QTest::addColumn<bool>("xml");
        QTest::newRow("binary") << false;
        QTest::newRow("xml") << true;
    }
    void bothFormsLoadAlike() {
        QFETCH(bool, xml);
        Core c;
        TempDir dir;
        QuoteBuilder b;
        b.begin({{"TITULO", S("Aquisição de café")}, {"TIPO_JULGAMENTO", S("Menor Preço")}});
        b.supplier({{"CODIF", I(12)}, {"NOME", S("ACME LTDA")}});
        b.item({{"ITEM", I(1)}, {"ITEMORC", I(2)}, {"QTD", F(2)}, {"VALOR", F(10.5)}});
        b.item({{"ITEM", I(2)},
                {"ITEMORC", I(1)},
                {"QTD", F(1)},
                {"VALOR", F(1000)},
                {"TOTAL", F(1000)},
                {"ITEM_LC147", S("S")}});
        // The path that write returns is the one opened, and caminho must report it afterwards.
        QVERIFY(c.p.abreArquivo(b.write(dir.path("cotacao.xml"), xml)));
        QVERIFY(c.dialogs.log.empty());
        QCOMPARE(text(c.p.cdsPrincipal(), "TITULO"), std::string("Aquisição de café"));
        // The total is 2 × 10.5 + 1000 = 21 + 1000 = 1021: the first item's TOTAL is derived from
        // QTD and VALOR, and the second item's TOTAL is taken from the file.
        QCOMPARE(c.p.total(), std::string("R$ 1.021,00"));
        QVERIFY(c.p.fornecedorConhecido());
        // The second item's ITEM_LC147 of "S" is the only input here that could set the
        // reserved-quota flag.
        QVERIFY(c.p.temCotaReservada());
        QVERIFY(!c.p.agrupamentoPorLote());
        QVERIFY(!c.p.precoPorItemDoLote());
        QVERIFY(!c.p.vCarregandoArquivo());
        QCOMPARE(c.p.caminho(), dir.path("cotacao.xml"));
        QVERIFY(!c.p.alteracoesPendentes());
        // Ordered by item number, standing on the first.
        QCOMPARE(c.p.cdsItens().field("ITEMORC").asInteger(), int64_t(1));
        QCOMPARE(num(c.p.cdsItens(), "TOTAL"), 1000.0);
    }

    // Before any file is opened, the tables are closed but the items table already has its full
    // field list, and the judgement defaults to Preco.
    void beforeAnyLoadTheTablesAreClosed() {
        Core c;
        QVERIFY(!c.p.cdsPrincipal().active());
        QVERIFY(!c.p.cdsItens().active());
        QVERIFY(!c.p.cdsLotes().active());
        QCOMPARE(c.p.cdsItens().fieldCount(), int(quotation::schemaItens().size()));
        QVERIFY(!c.p.aberta());
        QVERIFY(!c.p.alteracoesPendentes());
        QVERIFY(!c.p.confirma());
        QVERIFY(c.dialogs.log.empty());
        QCOMPARE(c.p.julgamento(), quotation::Julgamento::Preco);
    }

    // The table objects stay the same from one quotation to the next, and say so to observers.
    void tablesStayTheSameObjects() {
        // Counts tableReset calls on the items table, which shows that the second load reported
        // its change through the existing object.
        struct Resets : dataset::TableObserver {
            int n = 0;
            void tableReset(dataset::Table&) override { ++n; }
        } resets;
        Core c;
        TempDir dir;
        QuoteBuilder a;
        a.begin({{"TIPO_JULGAMENTO", S("Menor Preço")}});
        a.item({{"ITEM", I(1)}, {"QTD", F(2)}});
        QVERIFY(c.p.abreArquivo(a.write(dir.path("a.xml"))));
        dataset::Table* itens = &c.p.cdsItens();
        // Registered only after the first load, so the count covers the second load alone.
        itens->addObserver(&resets);
        QuoteBuilder b;
        b.begin({{"TIPO_JULGAMENTO", S("Menor Preço")}});
        b.item({{"ITEM", I(5)}, {"QTD", F(3)}});
        b.item({{"ITEM", I(6)}, {"QTD", F(1)}});
        QVERIFY(c.p.abreArquivo(b.write(dir.path("b.xml"))));
        QCOMPARE(&c.p.cdsItens(), itens);
        QVERIFY(resets.n > 0);
        QCOMPARE(itens->recordCount(), 2);
        // The rules still hang on the same objects.
        itens->edit();
        // The current record is item 5 with QTD 3, so VALOR 2 gives TOTAL 2 × 3 = 6 through the
        // rule still attached to the kept table.
        itens->field("VALOR").setFloat(2);
        QCOMPARE(num(*itens, "TOTAL"), 6.0);
        // Cancel drops the edit, so the test leaves no record changed before it detaches the
        // observer.
        itens->cancel();
        itens->removeObserver(&resets);
    }

    // The file uses the long supplier field names. The load translates them to the table's short
    // names, matching the case exactly.
    void supplierNamesTranslatedWithExactCase() {
        Core c;
        TempDir dir;
        QuoteBuilder b;
        auto& f = childrenOf(b, quotation::kDadosFornec);
        rename(f, "CODICAO_ENTREGA", "CONDICAO_ENTREGA");
        rename(f, "PRAZO_PAG", "CONDICAO_PAGTO");
        rename(f, "DTPREENCHE", "DATA_PREENCHIMENTO");
        rename(f, "HRPREENCHE", "HORA_PREENCHIMENTO");
        // "responsavel" is not translated because the case differs, and no table field matches it
        // ignoring case, so the value is lost.
        rename(f, "RESPREENCHE", "responsavel");  // lower case: not translated, dropped
        b.begin();
        b.supplier({{"CONDICAO_ENTREGA", S("CIF")},
                    {"CONDICAO_PAGTO", S("30 DIAS")},
                    {"DATA_PREENCHIMENTO", dataset::Value::date(45000)},
                    {"HORA_PREENCHIMENTO", dataset::Value::time(3600000)},
                    {"responsavel", S("JOSE")}});
        QVERIFY(c.p.abreArquivo(b.write(dir.path("c.xml"))));
        dataset::Table& t = c.p.cdsFornec();
        QCOMPARE(text(t, "CODICAO_ENTREGA"), std::string("CIF"));
        QCOMPARE(text(t, "PRAZO_PAG"), std::string("30 DIAS"));
        QCOMPARE(t.field("DTPREENCHE").asDate(), 45000);
        QCOMPARE(t.field("HRPREENCHE").asTime(), 3600000);
        QVERIFY(t.field("RESPREENCHE").isNull());
    }

    // The nested lot-item field is renamed to either accepted name or removed; lotName keeps the
    // builder writing rows under the renamed field.
    void lotItemsUnderEitherName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rows");
        QTest::newRow("ITENSDOLOTE") << "ITENSDOLOTE" << 2;
        QTest::newRow("ITENSLOTE") << "ITENSLOTE" << 2;
        QTest::newRow("absent") << "" << 0;
    }
    void lotItemsUnderEitherName() {
        QFETCH(QString, name);
        QFETCH(int, rows);
        Core c;
        TempDir dir;
        QuoteBuilder b;
        if (name.isEmpty()) {
            std::erase_if(b.schema,
                          [](const auto& f) { return f.name == quotation::kItensDoLote; });
        } else {
            rename(b.schema, quotation::kItensDoLote, name.toStdString());
            b.lotName = name.toStdString();
        }
        b.begin({{"TIPO_JULGAMENTO", S("Menor Preço")}});
        b.item({{"ITEM", I(7)}, {"QTD", F(1)}});
        // Both lot items point at item 7 through ITEMP and are written with ITEM 2 before ITEM 1,
        // so the check below shows the ordering.
        if (rows) {
            b.lotItem({{"NUMLIC", I(1)},
                       {"SESSAO", I(1)},
                       {"CODIF", I(1)},
                       {"ITEMP", I(7)},
                       {"ITEM", I(2)}});
            b.lotItem({{"NUMLIC", I(1)},
                       {"SESSAO", I(1)},
                       {"CODIF", I(1)},
                       {"ITEMP", I(7)},
                       {"ITEM", I(1)}});
        }
        QVERIFY(c.p.abreArquivo(b.write(dir.path("c.xml"))));
        // Filtered to the first item's lot items, ordered by ITEM.
        QCOMPARE(c.p.cdsItensDoLote().recordCount(), rows);
        // Per-item lot pricing turns on exactly when lot items were loaded.
        QCOMPARE(c.p.precoPorItemDoLote(), rows > 0);
        if (rows) QCOMPARE(c.p.cdsItensDoLote().field("ITEM").asInteger(), int64_t(1));
    }

    // The fields are assigned in the file's order, and each assignment runs its rule at once.
    void fileFieldOrderMatters_data() {
        // VALOR is removed from the written item fields, so the unit price is only ever derived
        // and never read from the file.
        QTest::addColumn<bool>("totalFirst");
        QTest::addColumn<double>("valor");
        QTest::addColumn<double>("total");
        // TOTAL before QTD: no quantity yet, nothing derived; then QTD recomputes from VALOR 0.
        QTest::newRow("total before quantity") << true << 0.0 << 0.0;
        // QTD before TOTAL: the total derives the unit price, which recomputes the total.
        QTest::newRow("quantity before total") << false << 3.33333 << 9.99999;
    }
    void fileFieldOrderMatters() {
        QFETCH(bool, totalFirst);
        QFETCH(double, valor);
        QFETCH(double, total);
        Core c;
        TempDir dir;
        QuoteBuilder b;
        auto& items = childrenOf(b, quotation::kItensPrendal);
        // With VALOR absent, the only source of a unit price is the rule that derives it from
        // TOTAL.
        std::erase_if(items, [](const auto& f) { return f.name == "VALOR"; });
        if (totalFirst) moveTo(items, "TOTAL", 0);
        b.begin({{"TIPO_JULGAMENTO", S("Menor Preço")}});
        b.item({{"ITEM", I(1)}, {"QTD", F(3)}, {"TOTAL", F(10)}});
        QVERIFY(c.p.abreArquivo(b.write(dir.path("c.xml"))));
        // In the second case, TOTAL 10 over QTD 3 gives VALOR 3.33333, and 3 × 3.33333 gives the
        // recomputed TOTAL 9.99999.
        QCOMPARE(num(c.p.cdsItens(), "VALOR"), valor);
        QCOMPARE(num(c.p.cdsItens(), "TOTAL"), total);
    }

    void namesMatchedIgnoringCaseAndUnknownDropped() {
        Core c;
        TempDir dir;
        QuoteBuilder b;
        // The file's lower-case "descricao" still fills DESCRICAO, because plain name matching
        // ignores case.
        rename(childrenOf(b, quotation::kItensPrendal), "DESCRICAO", "descricao");
        // CAMPO_NOVO exists only in the file; the loaded header has no such field, so its "X" is
        // discarded.
        b.schema.push_back(dataset::FieldDef::string("CAMPO_NOVO", 10));
        b.begin({{"CAMPO_NOVO", S("X")}, {"OBRA", S("S")}});
        b.item({{"ITEM", I(1)}, {"descricao", S(std::string(1500, 'D'))}});
        QVERIFY(c.p.abreArquivo(b.write(dir.path("c.xml"))));
        QVERIFY(!c.p.cdsPrincipal().findField("CAMPO_NOVO"));
        QCOMPARE(text(c.p.cdsPrincipal(), "OBRA"), std::string("S"));
        // Cut to the field's 1024 characters.
        QCOMPARE(text(c.p.cdsItens(), "DESCRICAO"), std::string(1024, 'D'));
    }

    // Both forms are tried, because the wide-string text is stored differently in the binary and
    // XML packets.
    void unicodeTextInTheFileComesInAsText_data() {
        QTest::addColumn<bool>("xmlForm");
        QTest::newRow("binary") << false;
        QTest::newRow("xml") << true;
    }
    void unicodeTextInTheFileComesInAsText() {
        QFETCH(bool, xmlForm);
        Core c;
        TempDir dir;
        QuoteBuilder b;
        // The file declares these two fields as wide strings, while the tables keep them as
        // single-byte text.
        for (auto& f : childrenOf(b, quotation::kItensPrendal)) {
            if (f.name == "DESCRICAO") f.type = dataset::FieldType::WideString;
        }
        for (auto& f : b.schema) {
            if (f.name == "NOME") f.type = dataset::FieldType::WideString;
        }
        b.begin({{"NOME", S("Prefeitura de São João – SP")}});
        b.item({{"ITEM", I(1)}, {"DESCRICAO", S("Caneta esferográfica – azul")}});
        QVERIFY(c.p.abreArquivo(b.write(dir.path("c.cds"), xmlForm)));
        QCOMPARE(text(c.p.cdsPrincipal(), "NOME"), std::string("Prefeitura de São João – SP"));
        QCOMPARE(text(c.p.cdsItens(), "DESCRICAO"), std::string("Caneta esferográfica – azul"));
        // The raw bytes in the table are the cp1252 form of the text, so text() gives UTF-8 back
        // and asRawText gives the cp1252 bytes.
        QCOMPARE(std::string(c.p.cdsItens().field("DESCRICAO").asRawText()),
                 dataset::utf8ToCp1252("Caneta esferográfica – azul"));
    }

    // Lots are keyed on the first eight characters of LOTE, so "LOTE 001 - Papelaria" and "LOTE
    // 001 - Limpeza" form one lot.
    void lotKeysAreEightCharacters() {
        Core c;
        TempDir dir;
        QuoteBuilder b;
        b.begin({{"TIPO_JULGAMENTO", S("Menor Preço")}});
        b.item({{"ITEM", I(1)},
                {"ITEMORC", I(1)},
                {"QTD", F(1)},
                {"VALOR", F(1.25)},
                {"TOTAL", F(1.25)},
                {"LOTE", S("LOTE 001 - Papelaria")}});
        b.item({{"ITEM", I(2)},
                {"ITEMORC", I(2)},
                {"QTD", F(1)},
                {"VALOR", F(2)},
                {"TOTAL", F(2)},
                {"LOTE", S("LOTE 002")}});
        b.item({{"ITEM", I(3)},
                {"ITEMORC", I(3)},
                {"QTD", F(2)},
                {"VALOR", F(3)},
                {"TOTAL", F(6)},
                {"LOTE", S("LOTE 001 - Limpeza")}});
        // Item 4 has no LOTE and no TOTAL, so it adds to no lot.
        b.item({{"ITEM", I(4)}, {"ITEMORC", I(4)}, {"QTD", F(1)}, {"VALOR", F(4)}});
        b.item({{"ITEM", I(5)},
                {"ITEMORC", I(5)},
                {"QTD", F(1)},
                {"VALOR", F(0.5)},
                {"TOTAL", F(0.5)},
                {"LOTE", S("LOTE 003 ultimo")}});
        QVERIFY(c.p.abreArquivo(b.write(dir.path("c.xml"))));
        dataset::Table& lotes = c.p.cdsLotes();
        QCOMPARE(lotes.recordCount(), 3);
        std::vector<std::pair<std::string, double>> got;
        for (lotes.first(); !lotes.eof(); lotes.next())
            got.emplace_back(text(lotes, "LOTE"), num(lotes, "TOTAL"));
        // LOTE 001 is 1.25 + 6 = 7.25, which is items 1 and 3 together; LOTE 002 is 2, and LOTE
        // 003 is 0.5.
        const std::vector<std::pair<std::string, double>> expected = {
            {"LOTE 001", 7.25}, {"LOTE 002", 2.0}, {"LOTE 003", 0.5}};
        QCOMPARE(got, expected);  // the last lot, first item of its lot, is complete too
        // Lot grouping follows the first item in lot order, which here has no lot.
        QVERIFY(!c.p.agrupamentoPorLote());
        // Building the lot list during the load leaves no pending changes in the lots table.
        QVERIFY(lotes.changeCount() == 0);
        // Ordered by lot, then item number: the item without a lot comes first.
        dataset::Table& itens = c.p.cdsItens();
        std::vector<int64_t> order;
        for (itens.first(); !itens.eof(); itens.next())
            order.push_back(itens.field("ITEM").asInteger());
        // Item 4, with no lot, sorts first; "LOTE 001 - Limpeza" (item 3) sorts before "LOTE 001 -
        // Papelaria" (item 1); items 2 and 5 follow.
        QCOMPARE(order, (std::vector<int64_t>{4, 3, 1, 2, 5}));  // whole LOTE text, then item
    }

    // A packet without a header record opens as an empty quotation: nothing to confirm.
    void packetWithoutHeaderRecord() {
        Core c;
        TempDir dir;
        QuoteBuilder b;
        // beginEmpty writes the schema with no header record.
        b.beginEmpty();
        // Such a packet still loads successfully, and the quotation only reports itself as not
        // open.
        QVERIFY(c.p.abreArquivo(b.write(dir.path("vazio.xml"))));
        QVERIFY(!c.p.aberta());
        QCOMPARE(c.p.total(), std::string("R$ 0,00"));
        QVERIFY(!c.p.agrupamentoPorLote());
        QVERIFY(!c.p.fornecedorConhecido());
        QVERIFY(!c.p.confirma());
        QVERIFY(c.dialogs.log.empty());
    }

    void missingFileChangesNothing() {
        Core c;
        TempDir dir;
        QuoteBuilder b;
        b.begin({{"TITULO", S("Primeira")}});
        QVERIFY(c.p.abreArquivo(b.write(dir.path("a.xml"))));
        // A missing path shows an information dialog, not an error dialog, and returns false.
        QVERIFY(!c.p.abreArquivo(dir.path("nao-existe.xml")));
        QCOMPARE(c.dialogs.texts("information"),
                 std::vector<std::string>{"Arquivo não encontrado. Favor verificar!!!"});
        QCOMPARE(c.p.caminho(), dir.path("a.xml"));
        QCOMPARE(text(c.p.cdsPrincipal(), "TITULO"), std::string("Primeira"));
    }

    // A bad file leaves the open quotation, its path and its unsaved edits as they were, and
    // the message says why. "@" in a message stands for the bad file's path.
    void badFileLeavesPreviousQuotation_data() {
        // kind selects how the second file is spoiled, from 0 to 5, matching the data rows in
        // order.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("corrupt bytes")
            << 0
            << "Arquivo inválido ou corrompido: o conteúdo não é um pacote de dados (nem binário "
               "nem XML)";
        // Only the prefix is fixed, because the rest of the message depends on where the truncated
        // packet ends; the check uses startsWith.
        QTest::newRow("truncated packet") << 1 << "Arquivo inválido ou corrompido: ";
        QTest::newRow("lot item without its key")
            << 2 << "Arquivo não pôde ser carregado: O campo CODIF precisa ter um valor";
        QTest::newRow("a float that cannot be a date")
            << 3
            << "Arquivo não pôde ser carregado: '1E300' não é uma data válida (campo DTPREENCHE)";
        QTest::newRow("a quantity that is not a number")
            << 4
            << "Arquivo não pôde ser carregado: 'NaN' não é um valor numérico válido (campo QTD)";
        QTest::newRow("a product list, not a quotation")
            << 5 << "O arquivo \"@\" não é uma cotação: não tem a tabela de itens (ITENSPRENDAL).";
    }
    void badFileLeavesPreviousQuotation() {
        QFETCH(int, kind);
        QFETCH(QString, message);
        Core c;
        TempDir dir;
        QuoteBuilder a;
        a.begin({{"TITULO", S("Primeira")}, {"TIPO_JULGAMENTO", S("Menor Preço")}});
        // The first quotation has one item with QTD 2 in lot "LOTE 1"; the edit below sets VALOR
        // 7, which gives TOTAL 14 for both the item and the lot.
        a.item({{"ITEM", I(1)}, {"QTD", F(2)}, {"LOTE", S("LOTE 1")}, {"FLG_MARCA", S("")}});
        QVERIFY(c.p.abreArquivo(a.write(dir.path("a.xml"))));
        dataset::Table* itensBefore = &c.p.cdsItens();
        c.p.cdsItens().edit();
        c.p.cdsItens().field("VALOR").setFloat(7);
        c.p.cdsItens().post();
        QVERIFY(c.p.alteracoesPendentes());

        const std::string bad = dir.path("b.xml");
        QuoteBuilder b;
        // The written schema no longer marks lot-item fields as required; the expected message
        // shows that the loader still refuses a lot item with no CODIF.
        for (auto& f : childrenOf(b, quotation::kItensDoLote))
            f.required = false;
        for (auto& f : childrenOf(b, quotation::kDadosFornec)) {
            // Retyped as Float so the file can carry 1e300 in the date field; the loader must
            // reject it while converting.
            if (kind == 3 && f.name == "DTPREENCHE") f.type = dataset::FieldType::Float;
        }
        if (kind == 5) {
            // A packet with only product columns and no ITENSPRENDAL, so it is refused as not a
            // quotation, and the message names the path.
            b.schema = {dataset::FieldDef::string("CADPRO", 15),
                        dataset::FieldDef::string("DESCRICAO", 50),
                        dataset::FieldDef::of("VALOR", dataset::FieldType::Float)};
            b.begin({{"CADPRO", S("P1")}, {"DESCRICAO", S("Caneta")}, {"VALOR", F(1.5)}});
        } else {
            b.begin({{"TITULO", S("Segunda")}});
            b.item({{"ITEM", I(9)}, {"QTD", F(kind == 4 ? kMarker : 1.0)}});
        }
        if (kind == 0) {
            writeBytes(bad, "isto nao e um pacote de dados");
        } else if (kind == 1) {
            const std::string bytes = b.binary();
            // Keeps the first half of a valid binary packet, so the file begins well but ends
            // early.
            writeBytes(bad, std::string_view(bytes).substr(0, bytes.size() / 2));
        } else if (kind == 4) {
            // The engine stores no NaN: the marker's bytes in the file become one.
            std::string bytes = b.binary();
            const double nan = std::nan("");
            const std::string_view marker(reinterpret_cast<const char*>(&kMarker), 8);
            // Swaps the 8 bytes of the QTD value written as kMarker for the bytes of a NaN of the
            // same width.
            bytes.replace(bytes.find(marker), 8, reinterpret_cast<const char*>(&nan), 8);
            writeBytes(bad, bytes);
        } else {
            if (kind == 2)
                b.lotItem({{"NUMLIC", I(1)}, {"SESSAO", I(1)}, {"ITEMP", I(9)}});  // no CODIF
            if (kind == 3) b.supplier({{"DTPREENCHE", F(1e300)}});
            b.write(bad);
        }
        // Cleared so the checks below count only the dialogs shown by the failed load.
        c.dialogs.clear();
        QVERIFY(!c.p.abreArquivo(bad));
        QCOMPARE(c.dialogs.texts("error").size(), size_t(1));
        const QString shown = QString::fromStdString(c.dialogs.texts("error")[0]);
        // Every "@" in the expected text is replaced with the bad file's path before the prefix
        // comparison.
        QVERIFY2(shown.startsWith(QString(message).replace("@", QString::fromStdString(bad))),
                 qPrintable(shown));
        QVERIFY(!c.p.vCarregandoArquivo());
        QCOMPARE(c.p.caminho(), dir.path("a.xml"));
        // The failed load must not replace the table objects, and the unsaved edit with its TOTAL
        // of 14 must survive it.
        QCOMPARE(&c.p.cdsItens(), itensBefore);
        QCOMPARE(text(c.p.cdsPrincipal(), "TITULO"), std::string("Primeira"));
        QCOMPARE(num(c.p.cdsItens(), "TOTAL"), 14.0);
        QVERIFY(c.p.alteracoesPendentes());
        QCOMPARE(num(c.p.cdsLotes(), "TOTAL"), 14.0);
        // The first file had no VALOR, so the shown total was R$ 0,00, and neither the edit nor
        // the failed load changed it.
        QCOMPARE(c.p.total(), std::string("R$ 0,00"));
        // The rules still run on the kept tables.
        c.p.cdsItens().edit();
        // VALOR 1 with QTD 2 gives TOTAL 2, and posting it brings the lot total down from 14 to 2.
        c.p.cdsItens().field("VALOR").setFloat(1);
        QCOMPARE(num(c.p.cdsItens(), "TOTAL"), 2.0);
        c.p.cdsItens().post();
        QCOMPARE(num(c.p.cdsLotes(), "TOTAL"), 2.0);
        // The refused file is left on disk.
        QVERIFY(QFile::exists(QString::fromStdString(bad)));
    }

    void samplesFromTheEntityLoad() {
        const QString dir = QStringLiteral(PRENDAL_SHARED_DIR) + "/datapacket-samples";
        // The test is skipped, not failed, when the shared sample packets are absent.
        if (!QDir(dir).exists()) QSKIP("the shared sample packets are not beside this checkout");
        // Any packet is opened without a crash; one without an item table is no quotation, and
        // the refusal names it.
        QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
        int refused = 0;
        while (it.hasNext()) {
            const std::string path = it.next().toStdString();
            // A new Core for each file, so one sample's failure cannot affect the next.
            Core c;
            if (!c.p.abreArquivo(path)) {
                QCOMPARE(c.dialogs.texts("error").size(), size_t(1));
                const std::string why = c.dialogs.texts("error")[0];
                QVERIFY2(why.starts_with("Arquivo inválido ou corrompido") ||
                             why == "O arquivo \"" + path +
                                        "\" não é uma cotação: não tem a tabela de itens "
                                        "(ITENSPRENDAL).",
                         why.c_str());
                // At least one sample must be refused, so the refusal path is exercised by real
                // files as well.
                ++refused;
            }
            QVERIFY(!c.p.vCarregandoArquivo());
        }
        QVERIFY(refused > 0);
    }
};

QTEST_GUILESS_MAIN(TestCarga)
#include "test_carga.moc"
