// Lots priced item by item and the reserved quota, on the real windows: the lot window's layout,
// pricing a lot and what the item row takes, Cancel and the title bar, Ctrl+Delete, a brand
// required on a lot item, the replication from the button in every order the grid can show, the
// legend across loads, and a lot priced, saved, reopened and printed.

#include <QApplication>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "../printing/pdftools.h"
#include "app/licpropostaitem.h"
#include "app/menuimpressao.h"
#include "app/paginaitens.h"
#include "app/paineis.h"
#include "cotacoes.h"
#include "funcoes/formato.h"
#include "printing/pdfexport.h"

using janela::Janela;
using testkit::F;
using testkit::I;
using testkit::S;

namespace {

// Per-item lot pricing: four rows that stand for lots. Lot 1 (QTD 3) has two lot items (2 and 1
// of them), lot 2 (QTD 1) two, lot 3 none, lot 4 one but QTD 0.
std::string cotacaoLotes(const std::string& path, const char* marcaItem = "",
                         const char* marcaLote = "") {
    // The quote is built in call order: header, the supplier with CODIF 0, one row per lot, then
    // the lot items, and write returns the path the tests open. The judging type is set to "Menor
    // Preço por Lote".
    testkit::QuoteBuilder b;
    b.begin({{"TITULO", S("Pregão 9/2026 - material de escritório por lote")},
             {"NOME", S("Prefeitura Municipal de Exemplo")},
             {"TIPO_JULGAMENTO", S("Menor Preço por Lote")}});
    b.supplier({{"CODIF", I(0)}, {"NOME", S("PAPELARIA MODELO LTDA")}});
    // Entry i becomes ITEM and ITEMORC i + 1, so lot numbers here match the ITEMP values the lot
    // items below point at.
    const struct {
        const char* descricao;
        double qtd;
    } lotes[] = {{"LOTE 1 - Papéis", 3},
                 {"LOTE 2 - Canetas", 1},
                 {"LOTE 3 - Sem itens", 2},
                 {"LOTE 4 - Sem quantidade", 0}};
    // Each of the four rows is flagged FLG_PRC_POR_ITEM "Sim" and carries the same marcaItem in
    // FLG_MARCA; CADPRO runs "L1" to "L4".
    for (int i = 0; i < 4; ++i) {
        b.item({{"NUMORC", S("0042/2026")},
                {"ITEM", I(i + 1)},
                {"ITEMORC", I(i + 1)},
                {"CADPRO", S("L" + std::to_string(i + 1))},
                {"DESCRICAO", S(lotes[i].descricao)},
                {"UNIDADE", S("LOTE")},
                {"QTD", F(lotes[i].qtd)},
                {"FLG_PRC_POR_ITEM", S("Sim")},
                {"FLG_MARCA", S(marcaItem)}});
    }
    // ITEMP ties a lot item to the row whose ITEM equals it, and ITEM numbers the lot item inside
    // its lot. No entry has ITEMP 3, so lot 3 gets zero lot items. Lot 4's only entry sits under a
    // row whose QTD is 0.
    const struct {
        int itemp, item;
        const char *cadpro, *disc, *unid;
        double quan;
        const char* detalhe;
    } itens[] = {{1, 1, "PAP01", "Papel A4", "RESMA", 2, "Resma de 500 folhas, 75 g/m²"},
                 {1, 2, "PAP02", "Papel A3", "RESMA", 1, "Resma de 250 folhas"},
                 {2, 1, "CAN01", "Caneta azul", "UN", 10, "Esferográfica"},
                 {2, 2, "CAN02", "Caneta vermelha", "UN", 3, "Esferográfica"},
                 {4, 1, "FIT01", "Fita adesiva", "UN", 4, "Transparente"}};
    // Every lot item uses NUMLIC 9, SESSAO 1 and the supplier's CODIF 0. marcaLote sets FLG_MARCA
    // on all of them; lotItemBrandKeepsTheWindowOpen passes "Obrigatório" here.
    for (const auto& l : itens) {
        b.lotItem({{"NUMLIC", I(9)},
                   {"SESSAO", I(1)},
                   {"CODIF", I(0)},
                   {"ITEMP", I(l.itemp)},
                   {"ITEM", I(l.item)},
                   {"CADPRO", S(l.cadpro)},
                   {"DISC1", S(l.disc)},
                   {"UNID1", S(l.unid)},
                   {"QUAN", F(l.quan)},
                   {"FLG_MARCA", S(marcaLote)},
                   {"DESCRICAO_DETALHADA", S(l.detalhe)}});
    }
    return b.write(path);
}

// A value of a lot item, whatever the lot-item filter shows; NaN when the item is gone.
double loteValor(Janela& j, int itemp, int item, const char* campo) {
    // Reads store().rows() and not the visible records, so the filter the lot window applies
    // cannot hide another lot's items. A null field reads as 0, so an item never priced compares
    // equal to 0.0. NaN never compares equal, so a deleted item fails any QCOMPARE.
    dataset::Table& t = j->proposta().cdsItensDoLote();
    const int fItemp = t.field("ITEMP").index(), fItem = t.field("ITEM").index(),
              f = t.field(campo).index();
    for (const auto& r : t.store().rows()) {
        if (r->values[fItemp].asInt() == itemp && r->values[fItem].asInt() == item)
            return r->values[f].isNull() ? 0 : r->values[f].asFloat();
    }
    return std::nan("");
}

// Counts lot items of one lot across the whole store, whatever filter is on; ctrlDelete uses it to
// see whether a deletion survived the window's OK or Cancel.
int itensDoLote(Janela& j, int itemp) {
    dataset::Table& t = j->proposta().cdsItensDoLote();
    const int fItemp = t.field("ITEMP").index();
    int n = 0;
    for (const auto& r : t.store().rows())
        n += r->values[fItemp].asInt() == itemp;
    return n;
}

// A field of the item row with that ITEM (the row being edited shows what it holds).
const dataset::Value& itemValor(Janela& j, int item, const char* campo) {
    // Walks the visible records through valueAt. It returns a reference into the table, so callers
    // read it before the table changes.
    dataset::Table& t = j->proposta().cdsItens();
    const int fItem = t.field("ITEM").index(), f = t.field(campo).index();
    for (int i = 0; i < t.recordCount(); ++i) {
        if (t.valueAt(i, fItem).asInt() == item) return t.valueAt(i, f);
    }
    // When no row has that ITEM, a function-level static null Value is returned, so the reference
    // stays valid after the call and reads as null.
    static const dataset::Value nada;
    return nada;
}

// A null field reads as 0, matching how loteValor treats unpriced values.
double itemNum(Janela& j, int item, const char* campo) {
    const dataset::Value& v = itemValor(j, item, campo);
    return v.isNull() ? 0 : v.asFloat();
}

// Gives the record index in the table's current order, or -1 when no row has that ITEM. After a
// header click sorts the grid, this index still finds the grid row of an ITEM.
int linhaDoItem(Janela& j, int item) {
    dataset::Table& t = j->proposta().cdsItens();
    const int fItem = t.field("ITEM").index();
    for (int i = 0; i < t.recordCount(); ++i) {
        if (t.valueAt(i, fItem).asInt() == item) return i;
    }
    return -1;
}

// Click point in viewport coordinates: the centre of the cell at that row, in the column
// IndiceColuna finds for the field name.
QPoint centroDaCelula(controls::DBGrid& g, int row, const QString& campo) {
    return g.visualRect(g.model()->index(row, controls::IndiceColuna(campo, g))).center();
}

// Goes to lot item `item` of the lot shown and types into its cell.
void digitaNoItem(TfrmLicPropostaItem& w, int item, const QString& campo, const QString& text) {
    // locate makes that lot item current in the filtered lot table before typing. A failed QVERIFY
    // returns from this helper only, and the test records the failure.
    dataset::Table& t = *w.gridItem->dataSet();
    QVERIFY(t.locate("ITEM", dataset::Value::integer(item)));
    janela::digitaNaCelula(*w.gridItem, campo, text);
}

// Double-clicks the row of ITEM `item` in the item grid, runs `acao` on the lot window it shows,
// and closes the window if `acao` left it open (a failed check must not hang the test).
// Returns whether the window was shown.
bool noLote(Janela& j, int item, const std::function<void(TfrmLicPropostaItem&)>& acao) {
    // Set once the lot window is seen; it is also what the helper returns, so a double click that
    // opens nothing yields false.
    bool mostrada = false;
    // Watches for the window: the double click only returns once it is closed.
    QTimer vigia;
    // Polls every 10 ms. The timer keeps firing inside the modal window's own event loop, while
    // the double click below has not returned.
    vigia.setInterval(10);
    // Skips until the window exists and is visible. It then stops the timer before running acao,
    // so acao runs at most once even though its checks spin the event loop.
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        TfrmLicPropostaItem* w = j->frmLicPropostaItem();
        if (mostrada || !w || !w->isVisible()) return;
        mostrada = true;
        vigia.stop();
        // The offscreen platform leaves the main window active under a modal window.
        w->activateWindow();
        QApplication::setActiveWindow(w);
        if (!QTest::qWaitForWindowActive(w)) qWarning("lot window not active");
        acao(*w);
        // Rejected closes the dialog when acao did not, which lets the blocked double click
        // return.
        if (w->isVisible()) w->done(QDialog::Rejected);
    });
    vigia.start();
    // GridEmpenho is the item grid of the main window's item tab, where each lot is one row.
    controls::DBGrid& g = *j->tsItem->GridEmpenho;
    const int row = linhaDoItem(j, item);
    // The single click makes the row current before the double click asks for its lot window; both
    // land on the DESCRICAO cell of that row.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, centroDaCelula(g, row, "DESCRICAO"));
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, centroDaCelula(g, row, "DESCRICAO"));
    // Flushes pending events. Stopping the timer then covers the case where no window ever
    // appeared, as in doubleClickOutsidePerItemLots.
    QCoreApplication::processEvents();
    vigia.stop();
    return mostrada;
}

// Writes the lot fixture next to the executable as lotes.xml and opens it. It checks that the
// quote is in per-item lot pricing and activates the main window so key and mouse events reach it.
// Clearing the dialog log leaves each test only its own messages.
void abreLotes(Janela& j, const char* marcaItem = "", const char* marcaLote = "") {
    const std::string path = cotacaoLotes(j.exe.path("lotes.xml"), marcaItem, marcaLote);
    QVERIFY(j->abreArquivo(QString::fromStdString(path)));
    QVERIFY(j->proposta().precoPorItemDoLote());
    j->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(j.w.get()));
    j.dialogs.clear();
}

// Turns each FakeDialogs entry into "kind: text", for example "ask: Excluir registro?", so whole
// message sequences compare as one list.
QStringList mensagens(const testkit::FakeDialogs& d) {
    QStringList out;
    for (const auto& m : d.log)
        out << QString::fromStdString(m.kind + ": " + m.text);
    return out;
}

// Expected in pricingALot for lot 3, which has no lot items, and for lot 4, whose row has QTD 0.
const QString kSemValor = QStringLiteral(
    "information: Não há valor unitário a calcular para este lote: informe a quantidade do item "
    "e os valores dos itens do lote.");

// One item of a reserved-quota fixture.
struct ItemCota {
    // ITEM is also written as ITEMORC, and cadpro groups rows into one product: replication copies
    // between rows that share it.
    int item;
    const char* cadpro;
    // True writes ITEM_LC147 "S" and a VATOMED1 of 500; false writes "N" and 10 × qtd.
    bool reservada;
    double qtd;
    double valor;
    // Written to OBS, the field replication moves along with the price and sends the focus to when
    // a brand is required.
    const char* obs;
    const char* flgMarca = "";
    // A negative value writes a null PERC instead of a number.
    double perc = -1;  // below 0: none
};

// Unlike cotacaoLotes there is no TITULO; the judging type comes from the caller, and every row
// gets VAMED1 10.
std::string cotacaoCota(const std::string& path, const char* julgamento,
                        const std::vector<ItemCota>& itens) {
    testkit::QuoteBuilder b;
    b.begin({{"NOME", S("Prefeitura Municipal de Exemplo")}, {"TIPO_JULGAMENTO", S(julgamento)}});
    b.supplier({{"CODIF", I(0)}, {"NOME", S("PAPELARIA MODELO LTDA")}});
    for (const ItemCota& c : itens) {
        // TOTAL is written as valor × qtd, so each fixture row starts consistent with its own
        // price.
        b.item({{"ITEM", I(c.item)},
                {"ITEMORC", I(c.item)},
                {"CADPRO", S(c.cadpro)},
                {"DESCRICAO", S(std::string("Produto ") + c.cadpro)},
                {"QTD", F(c.qtd)},
                {"VAMED1", F(10)},
                {"VATOMED1", F(c.reservada ? 500 : 10 * c.qtd)},
                {"PERC", c.perc < 0 ? dataset::Value() : F(c.perc)},
                {"VALOR", F(c.valor)},
                {"TOTAL", F(c.valor * c.qtd)},
                {"OBS", S(c.obs)},
                {"FLG_MARCA", S(c.flgMarca)},
                {"ITEM_LC147", S(c.reservada ? "S" : "N")}});
    }
    return b.write(path);
}

// The VALOR, TOTAL and OBS one row must hold once the replication clicks are done.
struct DepoisDaCota {
    int item;
    double valor;
    double total;
    const char* obs;
};

}  // namespace

// These metatype declarations let QTest::addColumn and QFETCH carry these vector types as data
// columns.
Q_DECLARE_METATYPE(std::vector<ItemCota>)
Q_DECLARE_METATYPE(std::vector<DepoisDaCota>)

class TestLotes : public QObject {
    Q_OBJECT
  private slots:
    void lotWindowAsLaidOut();
    // Each slot ending in _data feeds rows to the slot of the same name; QtTest runs that slot
    // once per row.
    void pricingALot_data();
    void pricingALot();
    void lotItemBrandKeepsTheWindowOpen();
    void closingWithoutOk_data();
    void closingWithoutOk();
    void ctrlDelete_data();
    void ctrlDelete();
    void doubleClickOutsidePerItemLots();
    void replication_data();
    void replication();
    void legendAcrossLoads_data();
    void legendAcrossLoads();
    void lotPricedSavedReopenedPrinted();
};

void TestLotes::lotWindowAsLaidOut() {
    Janela j;
    abreLotes(j);
    // Keeps the first window's address, so the second lot can check that the same object is shown
    // again.
    TfrmLicPropostaItem* primeira = nullptr;
    QVERIFY(noLote(j, 1, [&](TfrmLicPropostaItem& w) {
        primeira = &w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Itens do Lote"));
        QVERIFY(w.isModal());
        QCOMPARE(w.size(), QSize(930, 511));
        QCOMPARE(w.PnTitulo->text(), QStringLiteral(" Valores dos Itens do Lote"));
        QCOMPARE(w.PnTitulo->height(), 29);
        QCOMPARE(w.pnFor->height(), 42);
        QCOMPARE(w.pnLote->height(), 42);
        QCOMPARE(w.PnConf->height(), 43);
        QCOMPARE(w.pnTotal->width(), 145);
        QCOMPARE(w.DBMemo1->height(), 73);
        QCOMPARE(w.txFornecedor->text(), QStringLiteral("PAPELARIA MODELO LTDA"));
        QCOMPARE(w.txLote->text(), QStringLiteral("LOTE 1 - Papéis"));
        QCOMPARE(w.BtnOk->text(), QStringLiteral("&Confirmar"));
        QCOMPARE(w.BtnCancel->text(), QStringLiteral("Cancela&r"));
        // Nothing priced yet: no total.
        QCOMPARE(w.txTotalLote->text(), QString());

        controls::DBGrid& g = *w.gridItem;
        QStringList titulos, visiveis, editaveis;
        QList<int> larguras;
        // Collects every column title, but only visible columns go into the titles, widths and
        // editable lists. Editability is read from the model flags of row 0.
        for (int i = 0; i < g.columns().size(); ++i) {
            titulos << g.columns()[i].title;
            if (g.isColumnHidden(i)) continue;
            visiveis << g.columns()[i].title;
            larguras << g.columnWidth(i);
            if (g.model()->flags(g.model()->index(0, i)) & Qt::ItemIsEditable)
                editaveis << g.columns()[i].title;
        }
        QCOMPARE(
            titulos,
            (QStringList{"Item", "Código", "Descrição do Produto/Serviço", "Unidade", "Quantidade",
                         "Limite de Fornecimento Por Quantidade", "Valor Unitário", "Valor Total",
                         "Limite de Fornecimento Por Valor Total", "Marca / Modelo"}));
        QCOMPARE(visiveis,
                 (QStringList{"Item", "Código", "Descrição do Produto/Serviço", "Unidade",
                              "Quantidade", "Valor Unitário", "Valor Total", "Marca / Modelo"}));
        QCOMPARE(editaveis, (QStringList{"Valor Unitário", "Valor Total", "Marca / Modelo"}));
        // larguras is indexed by visible position: 0 Item, 2 Descrição, 4 Quantidade, 5 Valor
        // Unitário, 6 Valor Total, 7 Marca / Modelo.
        QCOMPARE(larguras[0], 30);
        QCOMPARE(larguras[2], 280);
        QCOMPARE(larguras[4], 63);
        QCOMPARE(larguras[5], 76);
        QCOMPARE(larguras[6], 86);
        QCOMPARE(larguras[7], 221);
        // Looks a column up by field name rather than by title, through IndiceColuna.
        const auto coluna = [&](const char* campo) {
            return g.columns()[controls::IndiceColuna(QString::fromLatin1(campo), g)];
        };
        QCOMPARE(coluna("VAUN").color, QColor(0xD2, 0xE6, 0xD2));
        QCOMPARE(coluna("VATO").color, QColor(0xC0, 0xDC, 0xC0));
        QVERIFY(!coluna("MARCA").color.isValid());
        QCOMPARE(coluna("DISC1").titleAlignment, Qt::Alignment(Qt::AlignHCenter));
        QCOMPARE(coluna("MARCA").titleAlignment, Qt::Alignment(Qt::AlignLeft));
        QVERIFY(g.options() & controls::DBGrid::dgConfirmDelete);

        // The lot's items only, the first current, its detailed description in the memo; the
        // keyboard waits on its unit price.
        QCOMPARE(g.model()->rowCount(), 2);
        // Row 1, column 2 is the second lot item's description; only lot 1's two items are listed.
        QCOMPARE(g.model()->data(g.model()->index(1, 2)).toString(), QStringLiteral("Papel A3"));
        QCOMPARE(w.DBMemo1->toPlainText(), QStringLiteral("Resma de 500 folhas, 75 g/m²"));
        // selectedIndex is a column index, so this checks that the cursor sits in VAUN.
        QCOMPARE(g.selectedIndex(), controls::IndiceColuna(QStringLiteral("VAUN"), g));
        QVERIFY(g.hasFocus());
        janela::salvaImagem(w, QStringLiteral("lote-aberto"));
        QTest::keyClick(&g, Qt::Key_Down);
        QCOMPARE(w.DBMemo1->toPlainText(), QStringLiteral("Resma de 250 folhas"));
        // Down on the last lot item adds nothing.
        QTest::keyClick(&g, Qt::Key_Down);
        QCOMPARE(g.model()->rowCount(), 2);
        // The table stays in Browse: the second Down on the last lot item started no insert.
        QCOMPARE(j->proposta().cdsItensDoLote().state(), dataset::TableState::Browse);

        // Lot item 1 has QUAN 2, so 1,5 gives 3,00. The 7 on lot item 2 is not counted until Up
        // moves off it, and then the total is 3 + 1 × 7 = 10,00.
        digitaNoItem(w, 1, QStringLiteral("VAUN"), QStringLiteral("1,5"));
        digitaNoItem(w, 2, QStringLiteral("VAUN"), QStringLiteral("7"));
        // Leaving the lot item stores it, and the lot total counts it.
        QCOMPARE(w.txTotalLote->text(), QStringLiteral("3,00"));
        QTest::keyClick(&g, Qt::Key_Up);
        QCOMPARE(w.txTotalLote->text(), QStringLiteral("10,00"));
        janela::salvaImagem(w, QStringLiteral("lote-digitado"));
        w.BtnCancel->click();
    }));
    // The same window comes back for the next lot, showing that lot.
    QVERIFY(noLote(j, 2, [&](TfrmLicPropostaItem& w) {
        // Same address as the first lot's window: the window object is reused, not rebuilt.
        QCOMPARE(&w, primeira);
        QCOMPARE(w.txLote->text(), QStringLiteral("LOTE 2 - Canetas"));
        QCOMPARE(w.gridItem->model()->rowCount(), 2);
        QCOMPARE(w.gridItem->model()->data(w.gridItem->model()->index(0, 2)).toString(),
                 QStringLiteral("Caneta azul"));
        w.BtnCancel->click();
    }));
    // Neither lot raised any dialog, including on Cancel after typing.
    QVERIFY(j.dialogs.log.empty());
}

// Each row names the lot row to open, the typing as "lot item:FIELD:text", the lot total text, the
// expected messages, and the row's VALOR and TOTAL afterwards.
void TestLotes::pricingALot_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<QStringList>("digitacao");  // "lot item:FIELD:text"
    QTest::addColumn<QString>("totalDoLote");
    QTest::addColumn<QStringList>("esperadas");  // messages
    QTest::addColumn<double>("valor");
    QTest::addColumn<double>("total");
    QTest::addColumn<bool>("pendente");  // still typed, not yet confirmed by the row

    // Lot 1 has QTD 3, and its lot total is 2 × 1,5 + 1 × 7 = 10. VALOR becomes 10 / 3 at five
    // places, 3,33333, while TOTAL keeps the lot total, 10.
    QTest::newRow("2 x 1,5 and 1 x 7 on QTD 3")
        << 1 << QStringList{"1:VAUN:1,5", "2:VAUN:7"} << "10,00" << QStringList{} << 3.33333 << 10.0
        << false;
    // 10 typed as the total of 3 gives a unit price of 3,33333 and a total of 9,99999.
    QTest::newRow("a total typed without a unit price")
        << 2 << QStringList{"2:VATO:10"} << "10,00" << QStringList{} << 9.99999 << 9.99999 << false;
    // Lot item 2 has QUAN 1, so its last total, 12, is also its unit price. The row gets VALOR 12
    // / 3 = 4 and TOTAL 12.
    QTest::newRow("a total typed over a unit price")
        << 1 << QStringList{"2:VATO:10", "2:VATO:12"} << "12,00" << QStringList{} << 4.0 << 12.0
        << false;
    // Lot 3 has no lot items: the window shows no total, the row stays at 0 and the information
    // message appears.
    QTest::newRow("a lot without items")
        << 3 << QStringList{} << "" << QStringList{kSemValor} << 0.0 << 0.0 << false;
    // Lot item 1 of lot 4 has QUAN 4, so 2,5 makes 10,00. The row's QTD is 0, so the row cannot
    // take a unit price, the message appears, and the typed value stays unsaved.
    QTest::newRow("a row without quantity") << 4 << QStringList{"1:VAUN:2,5"} << "10,00"
                                            << QStringList{kSemValor} << 0.0 << 0.0 << true;
}

void TestLotes::pricingALot() {
    QFETCH(int, item);
    QFETCH(QStringList, digitacao);
    QFETCH(QString, totalDoLote);
    QFETCH(QStringList, esperadas);
    QFETCH(double, valor);
    QFETCH(double, total);
    QFETCH(bool, pendente);
    Janela j;
    abreLotes(j);
    dataset::Table& lote = j->proposta().cdsItensDoLote();
    // Counts all five lot items before the window filters the table, to check that the filter is
    // removed afterwards.
    const int todos = static_cast<int>(lote.store().size());
    QVERIFY(noLote(j, item, [&](TfrmLicPropostaItem& w) {
        for (const QString& d : digitacao) {
            // For example "2:VATO:10" types 10 into VATO of lot item 2.
            const QStringList p = d.split(':');
            digitaNoItem(w, p[0].toInt(), p[1], p[2]);
        }
        // The lot total counts stored lot items, as the check of the item row does: the last
        // one typed is stored as leaving it would.
        j->proposta().cdsItensDoLote().checkBrowseMode();
        QCOMPARE(w.txTotalLote->text(), totalDoLote);
        QTest::mouseClick(w.BtnOk, Qt::LeftButton);
        QVERIFY(!w.isVisible());
    }));
    // Only the lots that cannot be priced, 3 and 4, produce a message.
    QCOMPARE(mensagens(j.dialogs), esperadas);
    QCOMPARE(itemNum(j, item, "VALOR"), valor);
    QCOMPARE(itemNum(j, item, "TOTAL"), total);
    dataset::Table& itens = j->proposta().cdsItens();
    QCOMPARE(itens.state(), dataset::TableState::Browse);
    // The lot-item filter is off again: the lot total covers the whole quotation until the
    // current row changes.
    QVERIFY(!lote.filtered());
    QCOMPARE(lote.recordCount(), todos);
    // Confirmed lot prices are no longer undone by a Cancel; prices a row could not take are
    // still unsaved, and the close guard asks about them.
    QCOMPARE(lote.changeCount() > 0, pendente);
    // Pending when the row was priced, or when typed lot prices were left unsaved. Lot 3 with
    // nothing typed leaves nothing pending.
    QCOMPARE(j->proposta().alteracoesPendentes(), esperadas.isEmpty() || pendente);
    // Only a priced row is checked against the header: its VALOR times its QTD, formatted as
    // currency. QTRY waits for the label to update.
    if (esperadas.isEmpty())
        QTRY_COMPARE(
            j->LbTotal->text(),
            QString::fromStdString(funcoes::FormataMoeda(valor * itemNum(j, item, "QTD"))));
}

// "Obrigatório" on the lot items only, so the brand check applies inside the window and not to the
// item rows.
void TestLotes::lotItemBrandKeepsTheWindowOpen() {
    Janela j;
    abreLotes(j, "", "Obrigatório");
    QVERIFY(noLote(j, 1, [&](TfrmLicPropostaItem& w) {
        digitaNoItem(w, 1, QStringLiteral("VAUN"), QStringLiteral("1,5"));
        // Leaving the lot item without a brand is refused: the focus goes to its brand.
        QTest::keyClick(w.gridItem, Qt::Key_Down);
        // Still on the first lot item: the Down was refused.
        QCOMPARE(w.gridItem->currentRow(), 0);
        QCOMPARE(mensagens(j.dialogs),
                 (QStringList{"focus: cdsItensDoLote.MARCA",
                              "information: Informe a marca do produto para o item!"}));
        j.dialogs.clear();
        // OK runs the same brand check and gives the same focus and message.
        QTest::mouseClick(w.BtnOk, Qt::LeftButton);
        QCOMPARE(mensagens(j.dialogs),
                 (QStringList{"focus: cdsItensDoLote.MARCA",
                              "information: Informe a marca do produto para o item!"}));
        QVERIFY(w.isVisible());
        QCOMPARE(w.gridItem->selectedIndex(),
                 controls::IndiceColuna(QStringLiteral("MARCA"), *w.gridItem));
        janela::salvaImagem(w, QStringLiteral("lote-marca-obrigatoria"));
        j.dialogs.clear();
        // The title bar cannot close it either while the brand is missing.
        w.close();
        QVERIFY(w.isVisible());
        j.dialogs.clear();
        janela::digitaNaCelula(*w.gridItem, QStringLiteral("MARCA"), QStringLiteral("CHAMEX"));
        QTest::mouseClick(w.BtnOk, Qt::LeftButton);
        QVERIFY(!w.isVisible());
    }));
    QVERIFY(j.dialogs.log.empty());
    // Only lot item 1 was priced, 2 × 1,5 = 3. Over the row's QTD 3 that gives VALOR 1.
    QCOMPARE(itemNum(j, 1, "TOTAL"), 3.0);
    QCOMPARE(itemNum(j, 1, "VALOR"), 1.0);
}

void TestLotes::closingWithoutOk_data() {
    QTest::addColumn<QString>("como");
    // vaun1 and vaun2 are the unit prices lot items 1 and 2 of lot 1 hold after the second window
    // closes. Their totals follow as QUAN × unit price, with QUAN 2 and 1.
    QTest::addColumn<double>("vaun1");
    QTest::addColumn<double>("vaun2");
    // Cancel brings back what the earlier OK confirmed, nothing less.
    QTest::newRow("Cancelar") << "botao" << 1.5 << 0.0;
    QTest::newRow("Esc") << "esc" << 1.5 << 0.0;
    // The title bar keeps what was typed, without pricing the row.
    QTest::newRow("title bar") << "barra" << 2.0 << 7.0;
}

void TestLotes::closingWithoutOk() {
    QFETCH(QString, como);
    QFETCH(double, vaun1);
    QFETCH(double, vaun2);
    Janela j;
    abreLotes(j);
    QVERIFY(noLote(j, 1, [&](TfrmLicPropostaItem& w) {
        digitaNoItem(w, 1, QStringLiteral("VAUN"), QStringLiteral("1,5"));
        w.BtnOk->click();
    }));
    // First OK: lot item 1 at 2 × 1,5 gives the row TOTAL 3.
    QCOMPARE(itemNum(j, 1, "TOTAL"), 3.0);
    QVERIFY(noLote(j, 1, [&](TfrmLicPropostaItem& w) {
        QCOMPARE(w.txTotalLote->text(), QStringLiteral("3,00"));
        digitaNoItem(w, 1, QStringLiteral("VAUN"), QStringLiteral("2"));
        // The second one is still in its editor when the window goes.
        dataset::Table& t = j->proposta().cdsItensDoLote();
        QVERIFY(t.locate("ITEM", dataset::Value::integer(2)));
        // Puts the cursor in VAUN so the key 7 opens that cell's editor with the value still
        // typed.
        w.gridItem->setSelectedIndex(controls::IndiceColuna(QStringLiteral("VAUN"), *w.gridItem));
        QTest::keyClick(w.gridItem, Qt::Key_7);
        QVERIFY(w.gridItem->editorOpen());
        if (como == QLatin1String("botao")) {
            QTest::mouseClick(w.BtnCancel, Qt::LeftButton);
        } else if (como == QLatin1String("esc")) {
            // The first Esc leaves the cell editor, the next drops the row's edit, the third is
            // the window's.
            for (int k = 0; k < 3 && w.isVisible(); ++k)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            // QTRY because the Esc presses close the window through queued events.
            QTRY_VERIFY(!w.isVisible());
        } else {
            w.close();
        }
        QVERIFY(!w.isVisible());
    }));
    // Title bar case: 2 × 2 = 4 and 7 × 1 = 7. Cancel and Esc cases: 1,5 × 2 = 3, and 0 for the
    // item never confirmed.
    QCOMPARE(loteValor(j, 1, 1, "VAUN"), vaun1);
    QCOMPARE(loteValor(j, 1, 1, "VATO"), vaun1 * 2);
    QCOMPARE(loteValor(j, 1, 2, "VAUN"), vaun2);
    QCOMPARE(loteValor(j, 1, 2, "VATO"), vaun2);
    // The row keeps what the first OK gave it.
    QCOMPARE(itemNum(j, 1, "VALOR"), 1.0);
    QCOMPARE(itemNum(j, 1, "TOTAL"), 3.0);
    QVERIFY(!j->proposta().cdsItensDoLote().filtered());
    QVERIFY(j.dialogs.log.empty());
}

// resposta answers "Excluir registro?" and ok picks OK or Cancel. Then come the lot items of lot 1
// left in the store, the window total after the question, and the row's TOTAL.
void TestLotes::ctrlDelete_data() {
    QTest::addColumn<bool>("resposta");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("restantes");
    QTest::addColumn<QString>("totalJanela");
    QTest::addColumn<double>("total");
    // Deleting stores the lot item being typed in first; No leaves it being typed.
    QTest::newRow("deleted and confirmed") << true << true << 1 << "3,00" << 3.0;
    // Cancel restores the deleted item and leaves the row's TOTAL at its unpriced 0.
    QTest::newRow("deleted and cancelled") << true << false << 2 << "3,00" << 0.0;
    // The 7 is still being typed, so the window shows 3,00. The OK stores it, and the row gets 3 +
    // 7 = 10.
    QTest::newRow("not deleted") << false << true << 2 << "3,00" << 10.0;
}

void TestLotes::ctrlDelete() {
    QFETCH(bool, resposta);
    QFETCH(bool, ok);
    QFETCH(int, restantes);
    QFETCH(QString, totalJanela);
    QFETCH(double, total);
    Janela j;
    abreLotes(j);
    QVERIFY(noLote(j, 1, [&](TfrmLicPropostaItem& w) {
        digitaNoItem(w, 1, QStringLiteral("VAUN"), QStringLiteral("1,5"));
        digitaNoItem(w, 2, QStringLiteral("VAUN"), QStringLiteral("7"));
        // Queues the answer the deletion's question will receive.
        j.dialogs.answers.push_back(resposta);
        QTest::keyClick(w.gridItem, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(mensagens(j.dialogs), QStringList{"ask: Excluir registro?"});
        // One question was asked, and its default button is No.
        QCOMPARE(j.dialogs.defaults, std::vector<bool>{false});
        QCOMPARE(w.gridItem->model()->rowCount(), resposta ? 1 : 2);
        QCOMPARE(w.txTotalLote->text(), totalJanela);
        (ok ? w.BtnOk : w.BtnCancel)->click();
    }));
    // The store counts every lot item of lot 1, so a cancelled deletion shows up as 2.
    QCOMPARE(itensDoLote(j, 1), restantes);
    QCOMPARE(itemNum(j, 1, "TOTAL"), total);
    // A cancelled deletion comes back whole, with the stored values it had.
    if (!ok) QCOMPARE(loteValor(j, 1, 2, "VAUN"), 0.0);
}

void TestLotes::doubleClickOutsidePerItemLots() {
    Janela j;
    // A janela::Cotacao with lotes set, written by janela::escreve, instead of the cotacaoLotes
    // fixture.
    janela::Cotacao c;
    c.lotes = true;
    QVERIFY(j->abreArquivo(QString::fromStdString(janela::escreve(c, j.exe.path("c.xml")))));
    // The double click opens no lot window: noLote saw none and none was created.
    QVERIFY(!noLote(j, 1, [](TfrmLicPropostaItem&) {}));
    QVERIFY(!j->frmLicPropostaItem());
    QVERIFY(j.dialogs.log.empty());
}

void TestLotes::replication_data() {
    QTest::addColumn<QString>("julgamento");
    QTest::addColumn<std::vector<ItemCota>>("itens");
    // An empty string leaves the grid unsorted; otherwise the visible column with that title is
    // clicked before replicating.
    QTest::addColumn<QString>("ordem");  // title clicked in the item grid first
    QTest::addColumn<int>("vezes");
    QTest::addColumn<bool>("resposta");
    QTest::addColumn<QStringList>("esperadas");
    QTest::addColumn<std::vector<DepoisDaCota>>("depois");
    // The reserved row a required brand stopped in Edit state, or 0 when the table must end in
    // Browse.
    QTest::addColumn<int>("emEdicao");  // ITEM of the row left in edit state, 0 for none

    const QString pergunta = QStringLiteral(
        "ask: Confirma replicar os Preços e Marcas para os itens da Cota Reservada?");
    const QString sucesso = QStringLiteral("information: Replicação efetuada com sucesso!");
    const std::vector<ItemCota> doisProdutos = {{1, "000123", false, 1, 2.5, "ACME"},
                                                {2, "000456", false, 1, 4, "BETA"},
                                                {3, "000123", true, 4, 5, ""},
                                                {4, "000456", true, 2, 6, ""}};
    const std::vector<DepoisDaCota> doisDepois = {{3, 2.5, 10, "ACME"}, {4, 4, 8, "BETA"}};

    // Reserved item 2 shares product 000123 with item 1, so it takes 2,5 and ACME: 2,5 × 4 = 10.
    QTest::newRow("by price") << "Menor Preço"
                              << std::vector<ItemCota>{{1, "000123", false, 1, 2.5, "ACME"},
                                                       {2, "000123", true, 4, 0, ""}}
                              << "" << 1 << true << QStringList{pergunta, sucesso}
                              << std::vector<DepoisDaCota>{{2, 2.5, 10, "ACME"}} << 0;
    // Item 1's VAMED1 10 less its 10% gives 9 and 9 × 2 = 18. Reserved item 2 takes 9, for 9 × 3 =
    // 27, and ACME.
    QTest::newRow("by percentage")
        << "Maior Desconto"
        << std::vector<ItemCota>{{1, "7", false, 2, 0, "ACME", "", 10}, {2, "7", true, 3, 0, ""}}
        << "" << 1 << true << QStringList{pergunta, sucesso}
        << std::vector<DepoisDaCota>{{1, 9, 18, "ACME"}, {2, 9, 27, "ACME"}} << 0;
    // The only row is reserved, so it keeps its own 4, 2 × 4 = 8 and PROPRIA.
    QTest::newRow("onto itself") << "Menor Preço"
                                 << std::vector<ItemCota>{{1, "999", true, 2, 4, "PROPRIA"}} << ""
                                 << 1 << true << QStringList{pergunta, sucesso}
                                 << std::vector<DepoisDaCota>{{1, 4, 8, "PROPRIA"}} << 0;
    // Item 3 takes 000123's 2,5 for 10, and item 4 takes 000456's 4 for 8.
    QTest::newRow("two products") << "Menor Preço" << doisProdutos << "" << 1 << true
                                  << QStringList{pergunta, sucesso} << doisDepois << 0;
    // Reserved 000123 stored at 2,50 moves up to where 000456 stood when the walk began.
    QTest::newRow("sorted by unit price, twice")
        << "Menor Preço" << doisProdutos << "Valor Unitário" << 2 << true
        << QStringList{pergunta, sucesso, pergunta, sucesso} << doisDepois << 0;
    // No changes nothing: 5 × 4 = 20 and 6 × 2 = 12, without the success message.
    QTest::newRow("answered No") << "Menor Preço" << doisProdutos << "" << 1 << false
                                 << QStringList{pergunta}
                                 << std::vector<DepoisDaCota>{{3, 5, 20, ""}, {4, 6, 12, ""}} << 0;
    // Yes is still asked first, then the message that there is no reserved row; the lone row keeps
    // 1, 1 and A.
    QTest::newRow("nothing reserved")
        << "Menor Preço" << std::vector<ItemCota>{{1, "1", false, 1, 1, "A"}} << "" << 1 << true
        << QStringList{pergunta, "information: Não existem itens de Cota Reservada!"}
        << std::vector<DepoisDaCota>{{1, 1, 1, "A"}} << 0;
    // Item 2 takes price 3, so 3 × 2 = 6. Its source has no brand and the brand is required, so
    // the walk stops on it in Edit state, focused on OBS. Item 3 is left at 0.
    QTest::newRow("stopped by a required brand")
        << "Menor Preço"
        << std::vector<ItemCota>{{1, "5", false, 1, 3, ""},
                                 {2, "5", true, 2, 0, "", "Obrigatório"},
                                 {3, "5", true, 1, 0, ""}}
        << "" << 1 << true
        << QStringList{pergunta, "focus: cdsItens.OBS",
                       "information: Informe a marca do produto para o item!"}
        << std::vector<DepoisDaCota>{{2, 3, 6, ""}, {3, 0, 0, ""}} << 2;
}

void TestLotes::replication() {
    QFETCH(QString, julgamento);
    QFETCH(std::vector<ItemCota>, itens);
    QFETCH(QString, ordem);
    QFETCH(int, vezes);
    QFETCH(bool, resposta);
    QFETCH(QStringList, esperadas);
    QFETCH(std::vector<DepoisDaCota>, depois);
    QFETCH(int, emEdicao);
    Janela j;
    const std::string path =
        cotacaoCota(j.exe.path("cota.xml"), julgamento.toUtf8().constData(), itens);
    QVERIFY(j->abreArquivo(QString::fromStdString(path)));
    j->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(j.w.get()));
    // The button must show whenever the fixture has a reserved row; only the "nothing reserved"
    // row is exempt.
    QVERIFY(j->btnCotaReservada->isVisible() ||
            QByteArray(QTest::currentDataTag()) == "nothing reserved");
    j.dialogs.clear();
    controls::DBGrid& g = *j->tsItem->GridEmpenho;
    // Finds the last visible column with that title and clicks its header. A nonempty indexName
    // then proves the table was sorted by it.
    if (!ordem.isEmpty()) {
        QHeaderView* h = g.horizontalHeader();
        int col = -1;
        for (int i = 0; i < g.columns().size(); ++i)
            if (g.columns()[i].title == ordem && !g.isColumnHidden(i)) col = i;
        QVERIFY(col >= 0);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(col) + 4, h->height() / 2));
        QVERIFY(!j->proposta().cdsItens().indexName().empty());
    }
    // One queued answer per click, so both clicks of "sorted by unit price, twice" are answered.
    for (int k = 0; k < vezes; ++k) {
        j.dialogs.answers.push_back(resposta);
        QTest::mouseClick(j->btnCotaReservada, Qt::LeftButton);
    }
    QCOMPARE(mensagens(j.dialogs), esperadas);
    // Yes is the question's default button.
    for (bool padrao : j.dialogs.defaults)
        QVERIFY(padrao);
    for (const DepoisDaCota& d : depois) {
        QCOMPARE(itemNum(j, d.item, "VALOR"), d.valor);
        QCOMPARE(itemNum(j, d.item, "TOTAL"), d.total);
        QCOMPARE(QString::fromStdString(std::string(itemValor(j, d.item, "OBS").asBytes())),
                 QString::fromLatin1(d.obs));
        // The grid shows it too.
        const int total = controls::IndiceColuna(QStringLiteral("TOTAL"), g);
        QCOMPARE(g.model()->data(g.model()->index(linhaDoItem(j, d.item), total)).toString(),
                 QString::fromStdString(funcoes::FormatFloat(funcoes::kFormatoValor, d.total)));
    }
    dataset::Table& t = j->proposta().cdsItens();
    // The replication must not leave the table with its controls disabled.
    QVERIFY(!t.controlsDisabled());
    if (emEdicao) {
        QCOMPARE(t.state(), dataset::TableState::Edit);
        QCOMPARE(t.field("ITEM").asInteger(), emEdicao);
        QCOMPARE(g.currentRow(), linhaDoItem(j, emEdicao));
        QCOMPARE(g.selectedIndex(), controls::IndiceColuna(QStringLiteral("OBS"), g));
    } else {
        QCOMPARE(t.state(), dataset::TableState::Browse);
        // After a Yes the walk ends on the last record of the current order.
        if (resposta) QCOMPARE(g.currentRow(), t.recordCount() - 1);
        // The header total follows what was replicated.
        QTRY_COMPARE(j->LbTotal->text(),
                     QString::fromStdString(funcoes::FormataMoeda(j->proposta().somaItens())));
    }
    // Saves a screenshot named after the data row, with spaces turned into dashes.
    janela::salvaImagem(*j.w, QStringLiteral("replicacao-") +
                                  QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
}

void TestLotes::legendAcrossLoads_data() {
    QTest::addColumn<bool>("primeira");
    QTest::addColumn<bool>("segunda");
    QTest::newRow("reserved, then none") << true << false;
    QTest::newRow("none, then reserved") << false << true;
    QTest::newRow("reserved twice") << true << true;
}

void TestLotes::legendAcrossLoads() {
    QFETCH(bool, primeira);
    QFETCH(bool, segunda);
    Janela j;
    // Both files are opened into the same window, so the second load must undo or redo what the
    // first one showed.
    for (bool cota : {primeira, segunda}) {
        janela::Cotacao c;
        c.cotaReservada = cota;
        QVERIFY(j->abreArquivo(QString::fromStdString(janela::escreve(c, j.exe.path("c.xml")))));
        // Painting the rows must not bring back a legend the load hid.
        j.w->grab();
        QCoreApplication::processEvents();
        QCOMPARE(j->pnLegenda->isVisible(), cota);
        QCOMPARE(j->btnCotaReservada->isVisible(), cota);
    }
}

void TestLotes::lotPricedSavedReopenedPrinted() {
    Janela j;
    abreLotes(j);
    QVERIFY(noLote(j, 1, [&](TfrmLicPropostaItem& w) {
        digitaNoItem(w, 1, QStringLiteral("VAUN"), QStringLiteral("1,5"));
        digitaNoItem(w, 1, QStringLiteral("MARCA"), QStringLiteral("CHAMEX"));
        digitaNoItem(w, 2, QStringLiteral("VAUN"), QStringLiteral("7"));
        w.BtnOk->click();
    }));
    dataset::Table& f = j->proposta().cdsFornec();
    // Supplier fields are set through edit and post on cdsFornec before the main OK saves.
    f.edit();
    f.field("VALIDADE_PROPOSTA").setString("60 DIAS");
    f.field("RESPREENCHE").setString("MARIA");
    f.post();
    // The main OK writes the return file RET_LOTES.XML next to the executable and reports it.
    QTest::mouseClick(j->BtnOk, Qt::LeftButton);
    QCOMPARE(mensagens(j.dialogs), QStringList{"information: Arquivo salvo com sucesso!"});
    const std::string ret = j.exe.path("RET_LOTES.XML");
    QVERIFY(std::filesystem::exists(ret));

    // A second window reads the saved file from scratch.
    Janela k;
    QVERIFY(k->abreArquivo(QString::fromStdString(ret)));
    QVERIFY(k->proposta().precoPorItemDoLote());
    // 10 / 3 gives the 3,33333 VALOR; the lot items come back as 2 × 1,5 = 3 and 1 × 7 = 7.
    QCOMPARE(itemNum(k, 1, "VALOR"), 3.33333);
    QCOMPARE(itemNum(k, 1, "TOTAL"), 10.0);
    QCOMPARE(loteValor(k, 1, 1, "VAUN"), 1.5);
    QCOMPARE(loteValor(k, 1, 1, "VATO"), 3.0);
    QCOMPARE(loteValor(k, 1, 2, "VAUN"), 7.0);
    QCOMPARE(loteValor(k, 1, 2, "VATO"), 7.0);
    QCOMPARE(itensDoLote(k, 1), 2);
    // The reopened lot shows its total in the window again.
    k->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(k.w.get()));
    QVERIFY(noLote(k, 1, [&](TfrmLicPropostaItem& w) {
        QCOMPARE(w.txTotalLote->text(), QStringLiteral("10,00"));
        janela::salvaImagem(w, QStringLiteral("lote-reaberto"));
        w.BtnCancel->click();
    }));

    // Layout 3 prints the lots with their items under "Itens do Lote".
    const QString pdf = QString::fromStdString(k.exe.path("layout3.pdf"));
    QString erro;
    // Replaces the preview with an export of the built Document to PDF; erro receives the export's
    // failure text.
    k->menuImpressao().preview = [&](printing::Report&, printing::Document& doc,
                                     const printing::PreviewOptions&) {
        QVERIFY2(printing::exportPdf(doc, pdf, &erro), qPrintable(erro));
    };
    // The third print entry must be visible before it is triggered.
    QVERIFY(k->menuImpressao().entrada[2]->isVisible());
    k->menuImpressao().entrada[2]->trigger();
    QVERIFY(k.dialogs.log.empty());
    // Pages are joined into one string so positions can be compared across pages.
    const QString texto = printing::test::pdfPagesText(pdf).join(QChar('\n'));
    const qsizetype titulo = texto.indexOf(QStringLiteral("Itens do Lote"));
    QVERIFY2(titulo >= 0, qPrintable(texto));
    const qsizetype lote1 = texto.indexOf(QStringLiteral("LOTE 1 - Papéis"));
    // The lot's description prints before the "Itens do Lote" title, and each lot item value is
    // searched for after it.
    QVERIFY(lote1 >= 0 && lote1 < titulo);
    for (const char* s : {"Papel A4", "Papel A3", "CHAMEX", "1,50", "3,00", "7,00"}) {
        const qsizetype at = texto.indexOf(QString::fromUtf8(s), titulo);
        QVERIFY2(at > titulo, s);
    }
    // The row's unit price and total appear after the lot's description.
    QVERIFY(texto.indexOf(QStringLiteral("3,33333")) > lote1);
    QVERIFY(texto.indexOf(QStringLiteral("10,00")) > lote1);
}

QTEST_MAIN(TestLotes)
#include "test_lotes.moc"
