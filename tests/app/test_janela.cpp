// The main window on real quotation files: the grid, panels, legend and total each kind of
// quotation gets, typing a price, the page keys, the close guard, failed opens that keep the open
// quotation, and the round trip to the return file.

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/aguarde.h"
#include "app/menuimpressao.h"
#include "app/paginaitens.h"
#include "app/paineis.h"
#include "cotacoes.h"
#include "dataset/codepage.h"

using janela::Cotacao;
using janela::digitaNaCelula;
using janela::focaJanela;
using janela::Janela;
Q_DECLARE_METATYPE(Cotacao)

namespace {

// Builds the list by walking the grid's columns by index and skipping hidden ones, so the result
// keeps the on-screen column order and a comparison checks order as well as membership.
QStringList titulosVisiveis(controls::DBGrid& g) {
    QStringList out;
    for (int i = 0; i < g.columns().size(); ++i) {
        if (!g.isColumnHidden(i)) out << g.columns()[i].title;
    }
    return out;
}

// A column counts as editable when the model flags of its cell in row 0 include
// Qt::ItemIsEditable, so the answer comes from the first row only; hidden columns are skipped
// before the flags are read.
QStringList titulosEditaveis(controls::DBGrid& g) {
    QStringList out;
    for (int i = 0; i < g.columns().size(); ++i) {
        if (g.isColumnHidden(i)) continue;
        if (g.model()->flags(g.model()->index(0, i)) & Qt::ItemIsEditable)
            out << g.columns()[i].title;
    }
    return out;
}

// Renders the whole grid to an image and reads one pixel, one to the right of the cell's left edge
// at its vertical centre; visualRect is in viewport coordinates, so the point is mapped into the
// grid's coordinates before sampling.
QColor corDaCelula(controls::DBGrid& g, int row, int col) {
    const QImage img = g.grab().toImage();
    const QRect r = g.visualRect(g.model()->index(row, col));
    return img.pixelColor(g.viewport()->mapTo(&g, QPoint(r.left() + 1, r.center().y())));
}

// The shared head and tail of the visible column titles; each kind of quotation differs only in
// the columns placed between these two lists.
const QStringList kInicio = {"Item", "Código", "Descrição", "Unidade", "Qtde"};
const QStringList kFim = {"Valor Total", "Marca / Modelo", "Observação"};

}  // namespace

// Each private slot is one test, and each slot ending in _data fills the rows that its namesake
// runs once apiece.
class TestJanela : public QObject {
    Q_OBJECT
  private slots:
    void emptyWindow();
    void quotationKinds_data();
    void quotationKinds();
    void reservedQuotaRowsArePainted();
    void typedPriceMovesTotals();
    void functionKeys_data();
    void functionKeys();
    void closeGuard_data();
    void closeGuard();
    void failedOpenKeepsTheQuotation_data();
    void failedOpenKeepsTheQuotation();
    void cancelledDialogChangesNothing();
    void dialogStartsInTheOpenFilesFolder();
    void roundTripToTheReturnFile();
    void confirmationRefusals_data();
    void confirmationRefusals();
};

// With no file opened, the window must show its default caption and size, offer only loading,
// leave the total blank and show the item page first.
void TestJanela::emptyWindow() {
    Janela j;
    focaJanela(*j.w);
    QCOMPARE(j->windowTitle(), QStringLiteral("VELT 8.0 - MÓDULO QUINDOR - PRENDAL / PROPOSTA ESCRITA"));
    QCOMPARE(j->size(), QSize(1009, 596));
    QVERIFY(!j->BtnOk->isEnabled());
    QVERIFY(!j->BtnCancel->isEnabled());
    QVERIFY(!j->BtnImprimir->isEnabled());
    QVERIFY(j->BtnCarregar->isEnabled());
    QVERIFY(j->LbTotal->text().isEmpty());
    QCOMPARE(j->PageControl1->currentWidget(), static_cast<QWidget*>(j->tsItem));
    QCOMPARE(j->PageControl1->tabText(0), QStringLiteral("&Itens (F5)"));
    QCOMPARE(j->PageControl1->tabText(1), QStringLiteral("&Dados Cadastrais do Fornecedor (F6)"));
    QCOMPARE(j->PageControl1->tabText(2), QStringLiteral("Dados da &Proposta (F7)"));
    QCOMPARE(j->Panel1->text(), QStringLiteral(" Prendal / Proposta Escrita"));
    QVERIFY(j->pnLegenda->isHidden());
    QVERIFY(j->btnCotaReservada->isHidden());
    QVERIFY(j->lbFor->isHidden());
    QCOMPARE(j->tsItem->alturaPnLote(), 0);
    // Without "quindor9" beside the program there is nothing to customise.
    for (QAction* a : j->menuImpressao().alterarLayout)
        QVERIFY(!a->isVisible());
    // The empty grid shows both the price columns and the % BDI and % Encargos Sociais columns;
    // the "price" row of quotationKinds shows that opening a plain price quotation hides the last
    // two.
    const QStringList esperados =
        kInicio + QStringList{"Valor Unitário"} + kFim + QStringList{"% BDI", "% Encargos Sociais"};
    QCOMPARE(titulosVisiveis(*j->tsItem->GridEmpenho), esperados);
    janela::salvaImagem(*j.w, QStringLiteral("vazia"));
    // Building and showing the window must not raise any message or question.
    QVERIFY(j.dialogs.log.empty());
}

// Each row pairs a quotation with what the window must show for it: visible titles, editable
// titles, the item-by-item hint panel, the lot panel height, the reserved-quota legend, and print
// menu entries 2 and 3.
void TestJanela::quotationKinds_data() {
    QTest::addColumn<Cotacao>("cotacao");
    QTest::addColumn<QStringList>("visiveis");
    QTest::addColumn<QStringList>("editaveis");
    QTest::addColumn<bool>("dica");
    QTest::addColumn<int>("alturaLote");
    QTest::addColumn<bool>("legenda");
    QTest::addColumn<bool>("entradasLoteItens");

    // Price quotations show the unit price and let the user type the price and the brand;
    // discount-style quotations swap the unit price for the estimated total and a percentage.
    const QStringList preco = kInicio + QStringList{"Valor Unitário"} + kFim;
    const QStringList desconto = kInicio + QStringList{"Total Estimado", "% Desconto"} + kFim;
    const QStringList precoEditavel = {"Valor Unitário", "Marca / Modelo"};
    const QStringList percEditavel = {"% Desconto", "Marca / Modelo"};

    // A default Cotacao is the plain price quotation; its total is also checked against a fixed
    // figure in quotationKinds.
    QTest::newRow("price") << Cotacao{} << preco << precoEditavel << false << 0 << false << false;
    QTest::newRow("discount") << Cotacao{"Maior Desconto"} << desconto << percEditavel << false
                              << 0 << false << false;
    QTest::newRow("surcharge")
        << Cotacao{"Menor Acrescimo"}
        << kInicio + QStringList{"Total Estimado", "% Acréscimo"} + kFim
        << QStringList{"% Acréscimo", "Marca / Modelo"} << false << 0 << false << false;
    {
        // Lots under a discount judgement still type unit prices: the Lote column leads, Total
        // Estimado and Valor Unitário sit in the middle, and the lot panel is 40 pixels high.
        Cotacao c{"Maior Desconto"};
        c.lotes = true;
        QTest::newRow("discount in lots")
            << c
            << QStringList{"Lote"} + kInicio + QStringList{"Total Estimado", "Valor Unitário"} +
                   kFim
            << precoEditavel << false << 40 << false << false;
    }
    {
        // A lot of blanks only adds the leading Lote column; the grid stays discount-style and the
        // lot panel stays at height 0.
        Cotacao c{"Maior Desconto"};
        c.loteEmBranco = true;
        QTest::newRow("lot made of blanks")
            << c << QStringList{"Lote"} + desconto << percEditavel << false << 0 << false
            << false;
    }
    {
        // A works contract adds % BDI and % Encargos Sociais at the end, visible and editable
        // both.
        Cotacao c;
        c.obra = true;
        QTest::newRow("works contract")
            << c << preco + QStringList{"% BDI", "% Encargos Sociais"}
            << precoEditavel + QStringList{"% BDI", "% Encargos Sociais"} << false << 0 << false
            << false;
    }
    {
        // Item-by-item lot pricing inserts "Preço por Item" after Valor Total, makes it editable,
        // and shows the hint panel along with print entries 2 and 3.
        Cotacao c;
        c.itensDoLote = true;
        const QStringList v = kInicio + QStringList{"Valor Unitário", "Valor Total",
                                                    "Preço por Item", "Marca / Modelo",
                                                    "Observação"};
        QTest::newRow("lots priced item by item")
            << c << v << QStringList{"Valor Unitário", "Preço por Item", "Marca / Modelo"}
            << true << 0 << false << true;
        c.julgamento = "MAIOR DESCONTO";  // the words are looked for case-sensitively
        // Expectations identical to the row above show that the judgement in capitals leaves the
        // quotation handled as a price judgement.
        QTest::newRow("DESCONTO in capitals is price judgement")
            << c << v << QStringList{"Valor Unitário", "Preço por Item", "Marca / Modelo"}
            << true << 0 << false << true;
        // In this case the discount judgement wins over item-by-item pricing: the grid becomes the
        // discount layout and the hint panel and extra print entries go.
        c.julgamento = "Maior Desconto";
        QTest::newRow("lot items under discount") << c << desconto << percEditavel << false << 0
                                                  << false << false;
    }
    {
        Cotacao c;
        // A reserved quota changes no columns; it only brings the legend panel and its button.
        c.cotaReservada = true;
        QTest::newRow("reserved quota") << c << preco << precoEditavel << false << 0 << true
                                        << false;
    }
}

void TestJanela::quotationKinds() {
    QFETCH(Cotacao, cotacao);
    QFETCH(QStringList, visiveis);
    QFETCH(QStringList, editaveis);
    QFETCH(bool, dica);
    QFETCH(int, alturaLote);
    QFETCH(bool, legenda);
    QFETCH(bool, entradasLoteItens);

    Janela j;
    // A quotation with everything shown comes first: nothing of it may carry over.
    Cotacao tudo;
    // Setting these three flags makes the first quotation show every optional column, panel and
    // menu entry, so each row proves that opening a second file hides what it does not call for.
    tudo.cotaReservada = tudo.obra = tudo.itensDoLote = true;
    // escreve returns the written path as a std::string, which is converted to a QString for
    // abreArquivo.
    QVERIFY(j->abreArquivo(QString::fromStdString(janela::escreve(tudo, j.exe.path("antes.xml")))));
    const std::string path = janela::escreve(cotacao, j.exe.path("cotacao.xml"));
    QVERIFY(j->abreArquivo(QString::fromStdString(path)));
    QVERIFY(j.dialogs.log.empty());

    controls::DBGrid& g = *j->tsItem->GridEmpenho;
    QCOMPARE(titulosVisiveis(g), visiveis);
    QCOMPARE(titulosEditaveis(g), editaveis);
    // IndiceColuna finds a column by its field name; the colour and width checks apply only where
    // that column is shown for this row.
    const int valor = controls::IndiceColuna(QStringLiteral("VALOR"), g);
    if (!g.isColumnHidden(valor)) QCOMPARE(g.columns()[valor].color, QColor(0xC0, 0xDC, 0xC0));
    const int lote = controls::IndiceColuna(QStringLiteral("LOTE"), g);
    if (!g.isColumnHidden(lote)) QCOMPARE(g.columnWidth(lote), 100);
    QCOMPARE(j->tsItem->pnLancarLoteItens->isVisible(), dica);
    QCOMPARE(j->tsItem->alturaPnLote(), alturaLote);
    QCOMPARE(j->pnLegenda->isVisible(), legenda);
    QCOMPARE(j->btnCotaReservada->isVisible(), legenda);
    app::MenuImpressao& menu = j->menuImpressao();
    QCOMPARE(menu.entrada[2]->isVisible(), entradasLoteItens);
    QCOMPARE(menu.entrada[3]->isVisible(), entradasLoteItens);
    QCOMPARE(menu.separadorLoteItens->isVisible(), entradasLoteItens);
    QVERIFY(menu.entrada[0]->isVisible() && menu.entrada[1]->isVisible());

    // The header total is the one the core worked out for this quotation.
    QCOMPARE(j->LbTotal->text(), QString::fromStdString(j->proposta().total()));
    // Only the default quotation has a fixed expected total; every other row is checked against
    // the total the core computed.
    if (QByteArray(QTest::currentDataTag()) == "price")
        QCOMPARE(j->LbTotal->text(), QStringLiteral("R$ 1.021,00"));
    QCOMPARE(j->EditCaminho->text(), QString::fromStdString(path));
    QVERIFY(j->BtnOk->isEnabled() && j->BtnCancel->isEnabled() && j->BtnImprimir->isEnabled());
    QCOMPARE(j->PageControl1->currentWidget(), static_cast<QWidget*>(j->tsItem));
    QCOMPARE(j->txCliente->text(), QStringLiteral("Prefeitura Municipal de Exemplo"));
    QCOMPARE(j->txNumOrc->text(), QStringLiteral("0042/2026"));
    QCOMPARE(j->DBMemo1->toPlainText(), QStringLiteral("Pregão 7/2026 - material de escritório"));
    QCOMPARE(g.currentRow(), 0);
    QVERIFY(!app::FrmAguarde());
    // The image name is built from the row's tag with spaces turned into dashes, e.g. "discount in
    // lots" gives "cotacao-discount-in-lots".
    janela::salvaImagem(*j.w, QStringLiteral("cotacao-") +
                                  QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
}

void TestJanela::reservedQuotaRowsArePainted() {
    Janela j;
    Cotacao c;
    c.cotaReservada = true;
    QVERIFY(j->abreArquivo(QString::fromStdString(janela::escreve(c, j.exe.path("c.xml")))));
    focaJanela(*j.w);
    controls::DBGrid& g = *j->tsItem->GridEmpenho;
    const int desc = controls::IndiceColuna(QStringLiteral("DESCRICAO"), g);
    const int obs = controls::IndiceColuna(QStringLiteral("OBS"), g);
    // The quota colour; row 0 is an ordinary item and must not be painted with it.
    const QColor reservada(0xCC, 0xFF, 0xCC);
    // Row 1 is the reserved item: every cell in the quota colour, price columns too.
    QCOMPARE(corDaCelula(g, 1, desc), reservada);
    QCOMPARE(corDaCelula(g, 1, obs), reservada);
    QVERIFY(corDaCelula(g, 0, desc) != reservada);
    // On the current row, only the focused cell keeps the focus colour.
    g.setFocus();
    g.setCurrentIndex(g.model()->index(1, desc));
    QTRY_COMPARE(corDaCelula(g, 1, desc), QColor(0xF7, 0xDE, 0x9C));
    // A cell in the same row without focus keeps the quota colour rather than a row highlight.
    QCOMPARE(corDaCelula(g, 1, obs), reservada);
    janela::salvaImagem(*j.w, QStringLiteral("cota-reservada"));
}

void TestJanela::typedPriceMovesTotals() {
    Janela j;
    QVERIFY(j->abreArquivo(QString::fromStdString(janela::escreve({}, j.exe.path("c.xml")))));
    focaJanela(*j.w);
    controls::DBGrid& g = *j->tsItem->GridEmpenho;
    // The decimal comma matches the Brazilian format that the grid shows, as in "25,00" below.
    digitaNaCelula(g, QStringLiteral("VALOR"), QStringLiteral("12,5"));
    // The row is still being typed in: TOTAL and the header total follow at once.
    dataset::Table& itens = j->proposta().cdsItens();
    QCOMPARE(itens.state(), dataset::TableState::Edit);
    // A unit price of 12.5 giving 25.0 means row 0 has a quantity of 2.
    QCOMPARE(itens.field("TOTAL").asFloat(), 25.0);
    const int total = controls::IndiceColuna(QStringLiteral("TOTAL"), g);
    QCOMPARE(g.model()->data(g.model()->index(0, total)).toString(), QStringLiteral("25,00"));
    // The old row total was 21, so the header goes from 1.021,00 - 21 + 25 to R$ 1.025,00;
    // QTRY_COMPARE waits until the label catches up.
    QTRY_COMPARE(j->LbTotal->text(), QStringLiteral("R$ 1.025,00"));
    // Esc drops the typed row: the total goes back.
    QTest::keyClick(&g, Qt::Key_Escape);
    QTRY_COMPARE(j->LbTotal->text(), QStringLiteral("R$ 1.021,00"));
    // Esc inside the grid is taken by the grid to cancel the edit, so it never reaches the close
    // button and the window stays open.
    QVERIFY(j->isVisible());
}

// Columns: the page to start on, the key pressed, whether page 2 is disabled first, and the page
// expected afterwards. A disabled target or a key that is not a page key leaves the page
// unchanged.
void TestJanela::functionKeys_data() {
    QTest::addColumn<int>("de");
    QTest::addColumn<int>("tecla");
    QTest::addColumn<bool>("desabilitaAlvo");
    QTest::addColumn<int>("para");
    QTest::newRow("F6 to the registration") << 0 << int(Qt::Key_F6) << false << 1;
    QTest::newRow("F7 to the proposal") << 0 << int(Qt::Key_F7) << false << 2;
    QTest::newRow("F5 back to the items") << 2 << int(Qt::Key_F5) << false << 0;
    QTest::newRow("F6 on the registration") << 1 << int(Qt::Key_F6) << false << 1;
    QTest::newRow("F7 to a disabled page") << 0 << int(Qt::Key_F7) << true << 0;
    QTest::newRow("F8 is not a page key") << 1 << int(Qt::Key_F8) << false << 1;
}

void TestJanela::functionKeys() {
    QFETCH(int, de);
    QFETCH(int, tecla);
    QFETCH(bool, desabilitaAlvo);
    QFETCH(int, para);
    Janela j;
    focaJanela(*j.w);
    j->PageControl1->setCurrentIndex(de);
    if (desabilitaAlvo) j->PageControl1->setTabEnabled(2, false);
    // The key goes to the top-level window rather than the page control, so page keys must work
    // from anywhere in the window.
    QTest::keyClick(j.w.get(), Qt::Key(tecla));
    QCOMPARE(j->PageControl1->currentIndex(), para);
}

// Columns: open a file, type into a cell, the answer to queue, whether the question must be asked,
// and whether the window must close.
void TestJanela::closeGuard_data() {
    QTest::addColumn<bool>("abre");
    QTest::addColumn<bool>("edita");
    QTest::addColumn<bool>("resposta");
    QTest::addColumn<bool>("pergunta");
    QTest::addColumn<bool>("fecha");
    QTest::newRow("nothing open") << false << false << false << false << true;
    QTest::newRow("opened, no edits") << true << false << false << false << true;
    QTest::newRow("edited, answer No") << true << true << false << true << false;
    QTest::newRow("edited, answer Yes") << true << true << true << true << true;
}

void TestJanela::closeGuard() {
    QFETCH(bool, abre);
    QFETCH(bool, edita);
    QFETCH(bool, resposta);
    QFETCH(bool, pergunta);
    QFETCH(bool, fecha);
    Janela j;
    if (abre)
        QVERIFY(j->abreArquivo(QString::fromStdString(janela::escreve({}, j.exe.path("c.xml")))));
    focaJanela(*j.w);
    if (edita) {
        // A value left in the cell's editor counts too: closing writes it to the row first.
        controls::DBGrid& g = *j->tsItem->GridEmpenho;
        g.setFocus();
        // setSelectedIndex is given a column index from IndiceColuna; typing a single "3" then has
        // to open the cell editor, which is verified before closing.
        g.setSelectedIndex(controls::IndiceColuna(QStringLiteral("VALOR"), g));
        QTest::keyClicks(&g, QStringLiteral("3"));
        QVERIFY(g.editorOpen());
    }
    // The answer is queued for the next question; rows that expect no question leave it unused.
    j.dialogs.answers.push_back(resposta);
    // Esc presses "Sair (Esc)" once no control wants it; the cell editor is still open then.
    QTest::keyClick(j->BtnCarregar, Qt::Key_Escape);
    const auto perguntas = j.dialogs.texts("ask");
    QCOMPARE(perguntas.size(), size_t(pergunta ? 1 : 0));
    if (pergunta) {
        QCOMPARE(perguntas[0],
                 std::string("Existem informações não salvas!! Deseja realmente sair sem salvar?"));
        // The recorded default for the question is No.
        QCOMPARE(j.dialogs.defaults.back(), false);
    }
    QCOMPARE(j->isVisible(), !fecha);
    // When the user refuses to leave, the 3 typed in the editor has been written to the row's
    // VALOR.
    if (edita && !fecha) QCOMPARE(j->proposta().cdsItens().field("VALOR").asFloat(), 3.0);
}

// mensagem is a prefix of "kind:text"; for the two error rows only the kind is checked.
void TestJanela::failedOpenKeepsTheQuotation_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("missing file") << "ausente" << "information:Arquivo não encontrado. Favor verificar!!!";
    QTest::newRow("truncated file") << "truncado" << "error:";
    QTest::newRow("packet without items") << "semitens" << "error:";
}

void TestJanela::failedOpenKeepsTheQuotation() {
    QFETCH(QString, caso);
    QFETCH(QString, mensagem);
    Janela j;
    const std::string original = janela::escreve({}, j.exe.path("original.xml"));
    QVERIFY(j->abreArquivo(QString::fromStdString(original)));
    dataset::Table& itens = j->proposta().cdsItens();
    itens.edit();
    // A price of 20 on the row with quantity 2 makes that row 40, so the total becomes 1.021,00 -
    // 21 + 40 = R$ 1.040,00; the post also leaves changes pending.
    itens.field("VALOR").setFloat(20);
    itens.post();
    QTRY_COMPARE(j->LbTotal->text(), QStringLiteral("R$ 1.040,00"));

    // In the "ausente" case nothing is written, so this path does not exist.
    std::string outro = j.exe.path("outro.xml");
    if (caso == QLatin1String("truncado")) {
        const std::string bytes = testkit::QuoteBuilder().begin().binary();
        // The file holds only the first half of a well-formed quotation packet's bytes.
        std::ofstream(outro, std::ios::binary).write(bytes.data(), long(bytes.size() / 2));
    } else if (caso == QLatin1String("semitens")) {
        // A data packet of something else: a product list.
        dataset::Table t;
        // A valid data packet whose only fields are a product code and a description.
        t.createDataSet({dataset::FieldDef::string("CADPRO", 15),
                         dataset::FieldDef::string("DESCRICAO", 100)});
        t.append();
        t.field("CADPRO").setString("PRD001");
        t.post();
        const std::string bytes = datapacket::writeBinary(t.store());
        std::ofstream(outro, std::ios::binary).write(bytes.data(), long(bytes.size()));
    }
    // Clearing the dialog log here means it records only what the failed open reports.
    j.dialogs.clear();
    QVERIFY(!j->abreArquivo(QString::fromStdString(outro)));

    QCOMPARE(j.dialogs.log.size(), size_t(1));
    const QString dito = QString::fromStdString(j.dialogs.log[0].kind + ":" + j.dialogs.log[0].text);
    QVERIFY2(dito.startsWith(mensagem), qPrintable(dito));
    // For a packet without items, the error must name the file that was rejected.
    if (caso == QLatin1String("semitens")) QVERIFY2(dito.contains("outro.xml"), qPrintable(dito));
    // The open quotation, its path and its edit are all still there, and the wait window gone.
    QCOMPARE(j->EditCaminho->text(), QString::fromStdString(original));
    QCOMPARE(j->proposta().caminho(), original);
    QCOMPARE(itens.field("VALOR").asFloat(), 20.0);
    QVERIFY(j->proposta().alteracoesPendentes());
    QCOMPARE(j->LbTotal->text(), QStringLiteral("R$ 1.040,00"));
    QVERIFY(j->BtnOk->isEnabled());
    QVERIFY(!app::FrmAguarde());
    // The loading flag is reset even though the open failed.
    QVERIFY(!j->vCarregandoArquivo());
}

void TestJanela::cancelledDialogChangesNothing() {
    Janela j;
    const std::string original = janela::escreve({}, j.exe.path("original.xml"));
    QVERIFY(j->abreArquivo(QString::fromStdString(original)));
    // A chooser that returns an empty string behaves as a cancelled dialog: the quotation already
    // open stays, and no message appears.
    j->escolheArquivo = [](const QString&) { return QString(); };
    j->BtnCarregarClick();
    QCOMPARE(j->EditCaminho->text(), QString::fromStdString(original));
    QVERIFY(j.dialogs.log.empty());
}

// Three clicks: the first, with nothing open, cancels; the second opens a file in another folder;
// the third cancels again. The first and third folders offered are checked.
void TestJanela::dialogStartsInTheOpenFilesFolder() {
    Janela j;
    testkit::TempDir outra;
    QStringList oferecidas;
    QString proxima;
    j->escolheArquivo = [&](const QString& pasta) {
        oferecidas << pasta;
        return proxima;
    };
    // Nothing opened yet: the program's folder.
    j->BtnCarregarClick();
    proxima = QString::fromStdString(janela::escreve({}, outra.path("c.xml")));
    j->BtnCarregarClick();
    proxima.clear();
    j->BtnCarregarClick();
    QCOMPARE(oferecidas.size(), 3);
    QCOMPARE(oferecidas[0], QString::fromStdString(j.exe.dir().string()));
    // After a file opens from another folder, the dialog starts in that file's folder rather than
    // the program's folder.
    QCOMPARE(oferecidas[2], QString::fromStdString(outra.dir().string()));
}

void TestJanela::roundTripToTheReturnFile() {
    Janela j;
    const std::string path = janela::escreve({}, j.exe.path("proposta.xml"));
    QVERIFY(j->abreArquivo(QString::fromStdString(path)));
    focaJanela(*j.w);
    controls::DBGrid& g = *j->tsItem->GridEmpenho;
    // Price 11 times quantity 2 gives 22, one more than the row's original 21, so the total
    // becomes R$ 1.022,00.
    digitaNaCelula(g, QStringLiteral("VALOR"), QStringLiteral("11"));
    dataset::Table& f = j->proposta().cdsFornec();
    // The validity and the person responsible are filled in because saving is refused without
    // them, as confirmationRefusals shows.
    f.edit();
    f.field("VALIDADE_PROPOSTA").setString("60 DIAS");
    f.field("RESPREENCHE").setString("MARIA");
    f.post();
    QTest::mouseClick(j->BtnOk, Qt::LeftButton);
    QCOMPARE(j.dialogs.texts("information"),
             std::vector<std::string>{"Arquivo salvo com sucesso!"});
    // Saving writes RET_ plus the upper-cased file name beside the original and removes the
    // original, so the window then points at the return file with nothing pending.
    const std::string ret = j.exe.path("RET_PROPOSTA.XML");
    QVERIFY(std::filesystem::exists(ret));
    QVERIFY(!std::filesystem::exists(path));
    QCOMPARE(j->EditCaminho->text(), QString::fromStdString(ret));
    QCOMPARE(j->LbTotal->text(), QStringLiteral("R$ 1.022,00"));
    QVERIFY(!j->proposta().alteracoesPendentes());

    // The return file opens like any quotation, with the typed price in it.
    Janela k;
    QVERIFY(k->abreArquivo(QString::fromStdString(ret)));
    QCOMPARE(k->LbTotal->text(), QStringLiteral("R$ 1.022,00"));
    // The cursor is moved to the first row before VALOR is read, so the value checked is the one
    // typed in row 0.
    k->proposta().cdsItens().first();
    QCOMPARE(k->proposta().cdsItens().field("VALOR").asFloat(), 11.0);
    QVERIFY(k.dialogs.log.empty());
}

void TestJanela::confirmationRefusals_data() {
    QTest::addColumn<QString>("validade");
    QTest::addColumn<QString>("responsavel");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("foco");
    // Each row leaves one required field of the supplier's data empty or blank; a responsible
    // person of only spaces is refused the same way as an empty validity.
    QTest::newRow("no validity") << "" << "MARIA" << "O campo Validade da Proposta é obrigatório!"
                                 << "cdsFornec.VALIDADE_PROPOSTA";
    QTest::newRow("no one responsible")
        << "60 DIAS" << "  " << "O campo Resposável pelo preenchimento é obrigatório!"
        << "cdsFornec.RESPREENCHE";
}

void TestJanela::confirmationRefusals() {
    QFETCH(QString, validade);
    QFETCH(QString, responsavel);
    QFETCH(QString, mensagem);
    QFETCH(QString, foco);
    Janela j;
    const std::string path = janela::escreve({}, j.exe.path("proposta.xml"));
    QVERIFY(j->abreArquivo(QString::fromStdString(path)));
    dataset::Table& f = j->proposta().cdsFornec();
    f.edit();
    f.field("VALIDADE_PROPOSTA").setString(validade.toStdString());
    f.field("RESPREENCHE").setString(responsavel.toStdString());
    f.post();
    // The click handler is called directly; it must report the missing field, then move the focus
    // to that field.
    j->BtnOkClick();
    QCOMPARE(j.dialogs.log.size(), size_t(2));
    QCOMPARE(j.dialogs.log[0], (testkit::Message{"information", mensagem.toStdString()}));
    QCOMPARE(j.dialogs.log[1], (testkit::Message{"focus", foco.toStdString()}));
    // The proposal page comes to the front; nothing was written.
    QCOMPARE(j->PageControl1->currentWidget(), j->tsProposta());
    QVERIFY(std::filesystem::exists(path));
    QVERIFY(!std::filesystem::exists(j.exe.path("RET_PROPOSTA.XML")));
    QCOMPARE(j->EditCaminho->text(), QString::fromStdString(path));
}

// QTEST_MAIN supplies main and runs every slot; the moc include is required because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestJanela)
#include "test_janela.moc"
