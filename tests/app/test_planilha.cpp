// The spreadsheet round trip in the window: the "P&lanilha" button beside "&Imprimir", enabled
// with a quotation open; the export written where the person chose; the import's preview with
// Confirmar (one change the close guard sees, the total shown again) and Cancelar (nothing
// changes); a file that is no spreadsheet told in one message.

#include <QApplication>
#include <QBoxLayout>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <fstream>

#include "app/paginaitens.h"
#include "controls/dbgrid.h"
#include "app/planilhajanela.h"
#include "cotacoes.h"
#include "planilha/exporta.h"
#include "planilha/importa.h"
#include "planilhas.h"

using janela::Janela;

namespace {

// Scans the quotation's item rows for the one whose ITEMORC equals item and returns that row's
// field as a number. It returns -1 when no row matches, a value no test expects, so an item that
// is missing fails the comparison instead of passing silently.
double valorDoItem(Janela& j, int item, const char* campo) {
    dataset::Table& t = j->proposta().cdsItens();
    const int fItem = t.field("ITEMORC").index(), f = t.field(campo).index();
    for (int i = 0; i < t.recordCount(); ++i)
        if (t.valueAt(i, fItem).asInt() == item) return t.valueAt(i, f).asFloat();
    return -1;
}

// Same scan as valorDoItem. A null field comes back as an empty string, so an untouched brand
// compares equal to std::string(). "?" means the item itself was not found, which keeps that case
// apart from an empty field.
std::string textoDoItem(Janela& j, int item, const char* campo) {
    dataset::Table& t = j->proposta().cdsItens();
    const int fItem = t.field("ITEMORC").index(), f = t.field(campo).index();
    for (int i = 0; i < t.recordCount(); ++i)
        if (t.valueAt(i, fItem).asInt() == item)
            return t.valueAt(i, f).isNull() ? std::string()
                                            : std::string(t.valueAt(i, f).asBytes());
    return "?";
}

// Opens the two-item quotation (2 x 10,50 and 1 x 1.000,00; the file's totals left at 0), exports
// it through the menu and fills item 1's unit price with 11 and item 2's brand with "HP": the path
// of the filled sheet.
QString exportaEPreenche(Janela& j) {
    // Writes the default quotation ({} arguments) into the test's directory. From here on, any
    // failed step returns an empty QString, and callers check for that with isEmpty.
    const std::string cotacao = janela::escreve({}, j.exe.path("cotacao.xml"));
    if (!j->abreArquivo(QString::fromStdString(cotacao))) return {};
    const QString destino = QString::fromStdString(j.exe.path("itens.xlsx"));
    QString sugerido;
    // Stands in for the save dialog: it records the name the window suggests and answers with
    // itens.xlsx. The file therefore lands somewhere other than the suggestion, which proves the
    // chosen path is the one used.
    j->escolhePlanilhaExportar = [&](const QString& s) {
        sugerido = s;
        return destino;
    };
    j.dialogs.clear();
    j->acaoExportarPlanilha->trigger();
    // The suggestion follows the open file's name, so cotacao.xml becomes cotacao.xlsx.
    if (sugerido != QString::fromStdString(j.exe.path("cotacao.xlsx"))) return {};
    if (j.dialogs.texts("information") !=
        std::vector<std::string>{"Planilha gravada: " + destino.toStdString()})
        return {};
    // Reads the exported workbook whole, as raw bytes, because preencheXlsx works on the file's
    // contents.
    std::ifstream in(destino.toStdString(), std::ios::binary);
    const std::string xlsx(std::istreambuf_iterator<char>(in), {});
    quotation::Proposta& p = j->proposta();
    // referencia is given the item number and field name, and returns the cell on sheet "Itens"
    // that each value goes into. Item 1's price is written as the number 11, and item 2's brand as
    // the text "HP".
    const std::string filled =
        arquivos::preencheXlsx(xlsx, "Itens",
                               {{planilhas::referencia(p, xlsx, 1, 0, "VALOR"), 11.0},
                                {planilhas::referencia(p, xlsx, 2, 0, "OBS"), std::string("HP")}});
    // Truncates and overwrites the export in place, so the import reads the filled sheet rather
    // than the untouched one.
    std::ofstream(destino.toStdString(), std::ios::binary | std::ios::trunc) << filled;
    // Clears the dialog log again so that callers can require an empty log after their own steps.
    j.dialogs.clear();
    return destino;
}

}  // namespace

class TestPlanilhaJanela : public QObject {
    Q_OBJECT

  private slots:
    // The spreadsheet button must sit directly after the print button in the same box layout. It
    // stays disabled until a quotation is open.
    void botaoSegueImprimir() {
        Janela j;
        QVERIFY(j->BtnPlanilha);
        auto* h = qobject_cast<QBoxLayout*>(j->BtnImprimir->parentWidget()->layout());
        QVERIFY(h);
        QCOMPARE(h->indexOf(j->BtnPlanilha), h->indexOf(j->BtnImprimir) + 1);
        QCOMPARE(j->acaoExportarPlanilha->text(), QStringLiteral("Exportar planilha"));
        QCOMPARE(j->acaoImportarPlanilha->text(), QStringLiteral("Importar planilha"));
        QVERIFY(!j->BtnPlanilha->isEnabled());
        QVERIFY(j->abreArquivo(QString::fromStdString(janela::escreve({}, j.exe.path("c.xml")))));
        QVERIFY(j->BtnPlanilha->isEnabled());
        QVERIFY(j->BtnImprimir->isEnabled());
    }

    // The whole round trip with the real preview dialog: the person looks at it and confirms.
    void importaComConfirmar() {
        Janela j;
        const QString planilha = exportaEPreenche(j);
        QVERIFY(!planilha.isEmpty());
        QVERIFY(!j->proposta().alteracoesPendentes());
        j->escolhePlanilhaImportar = [&](const QString&) { return planilha; };
        QStringList secoes;
        bool visto = false;
        QTimer vigia;
        vigia.setInterval(20);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            auto* d = qobject_cast<app::DialogoPreviaPlanilha*>(QApplication::activeModalWidget());
            if (!d || visto) return;
            visto = true;
            for (int i = 0; i < d->lista->topLevelItemCount(); ++i) {
                QTreeWidgetItem* s = d->lista->topLevelItem(i);
                secoes << s->text(0);
                for (int k = 0; k < s->childCount(); ++k)
                    secoes << QStringLiteral("  ") + s->child(k)->text(0) + " | " +
                                  s->child(k)->text(1) + " | " + s->child(k)->text(2) + " | " +
                                  s->child(k)->text(3);
            }
            // Saves a picture of the preview while it is still open, before Confirmar closes it.
            janela::salvaImagem(*d, QStringLiteral("planilha-previa"));
            d->BtnConfirmar->click();
        });
        vigia.start();
        j->acaoImportarPlanilha->trigger();
        vigia.stop();
        QVERIFY(visto);
        // Three changes are expected. Item 1's unit price goes from 10,50 to 11,00. Its total goes
        // from the file's 0,00 to 2 x 11,00 = 22,00, which shows the import recomputes the total.
        // Item 2's brand goes from empty to HP.
        QCOMPARE(secoes, (QStringList{"Alterações (3)", "  Item 1 | Valor Unitário | 10,50 | 11,00",
                                      "  Item 1 | Valor Total | 0,00 | 22,00",
                                      "  Item 2 | Marca / Modelo | (vazio) | HP"}));
        QCOMPARE(valorDoItem(j, 1, "VALOR"), 11.0);
        QCOMPARE(valorDoItem(j, 1, "TOTAL"), 22.0);
        QCOMPARE(textoDoItem(j, 2, "OBS"), std::string("HP"));
        // The header shows 2 x 11,00 + 1 x 1.000,00 = 1.022,00, so the total was redrawn after the
        // confirmation.
        QCOMPARE(j->LbTotal->text(), QStringLiteral("R$ 1.022,00"));
        QVERIFY(j.dialogs.log.empty());
        janela::salvaImagem(*j.w, QStringLiteral("planilha-importada"));

        // One change, unsaved like a typed one: closing asks.
        QVERIFY(j->proposta().alteracoesPendentes());
        // Answers no to the close question, so close() refuses and the question's text can be
        // checked.
        j.dialogs.answers = {false};
        QVERIFY(!j->close());
        QCOMPARE(j.dialogs.texts("ask"),
                 std::vector<std::string>{
                     "Existem informações não salvas!! Deseja realmente sair sem salvar?"});
    }

    void cancelarNaoMuda() {
        Janela j;
        const QString planilha = exportaEPreenche(j);
        QVERIFY(!planilha.isEmpty());
        j->escolhePlanilhaImportar = [&](const QString&) { return planilha; };
        // Reads the grid through its model, which is what the person sees, so the test can prove
        // that a cancel leaves the display unchanged as well as the stored data.
        controls::DBGrid& grade = *j->tsItem->GridEmpenho;
        const QModelIndex valor1 =
            grade.model()->index(0, controls::IndiceColuna(QStringLiteral("VALOR"), grade));
        const QString mostradoAntes = grade.model()->data(valor1).toString();
        QCOMPARE(mostradoAntes, QStringLiteral("10,50"));
        const int totalAntes = grade.model()->rowCount();
        const QString cabecalhoAntes = j->LbTotal->text();
        int mostrada = 0;
        bool quieta = false;
        // Replaces the dialog. It cancels only when it sees exactly two changed items and there
        // are changes to make. With any other count it confirms, and the later checks then fail.
        j->confirmaPrevia = [&](const planilha::Previa& p, bool temAlteracoes) {
            ++mostrada;
            // Behind the preview the window shows what is stored: not repainted, the total as
            // it was.
            quieta = !j->centralWidget()->updatesEnabled() &&
                     j->proposta().cdsItens().controlsDisabled() &&
                     j->LbTotal->text() == cabecalhoAntes;
            return !(p.itensAlterados == 2 && temAlteracoes);
        };
        j->acaoImportarPlanilha->trigger();
        QCOMPARE(mostrada, 1);
        QVERIFY(quieta);
        // After the cancel, repainting must be switched back on.
        QVERIFY(j->centralWidget()->updatesEnabled());
        QCOMPARE(grade.model()->rowCount(), totalAntes);
        QCOMPARE(grade.model()->data(valor1).toString(), mostradoAntes);
        QCOMPARE(j->LbTotal->text(), cabecalhoAntes);
        QCOMPARE(valorDoItem(j, 1, "VALOR"), 10.5);
        QCOMPARE(textoDoItem(j, 2, "OBS"), std::string());
        QVERIFY(!j->proposta().alteracoesPendentes());
        QVERIFY(j.dialogs.log.empty());
        // With nothing pending, closing asks nothing and shows nothing.
        QVERIFY(j->close());
        QVERIFY(j.dialogs.log.empty());
    }

    void planilhaQueNaoServe() {
        Janela j;
        const QString planilha = exportaEPreenche(j);
        QVERIFY(!planilha.isEmpty());
        // Replaces the sheet with a few bytes that open like a compressed archive and then hold
        // nothing readable. This produces the "damaged compressed file" message rather than some
        // other error.
        std::ofstream(planilha.toStdString(), std::ios::binary | std::ios::trunc) << "PK\x03\x04 x";
        j->escolhePlanilhaImportar = [&](const QString&) { return planilha; };
        bool mostrada = false;
        // The assignment sets mostrada and also returns true. The preview must never be reached,
        // so mostrada has to stay false.
        j->confirmaPrevia = [&](const planilha::Previa&, bool) { return mostrada = true; };
        j->acaoImportarPlanilha->trigger();
        QVERIFY(!mostrada);
        QCOMPARE(j.dialogs.texts("error"),
                 std::vector<std::string>{"A planilha \"" + planilha.toStdString() +
                                          "\" não pode ser importada: o arquivo compactado da "
                                          "planilha está danificado."});
        QVERIFY(!j->proposta().alteracoesPendentes());
    }

    // What cannot be imported is in the preview in its sections; with nothing to change,
    // Confirmar is not offered.
    void previaComProblemas() {
        Janela j;
        QVERIFY(j->abreArquivo(QString::fromStdString(janela::escreve({}, j.exe.path("c.xml")))));
        // Row 2 (item 1) holds "dez", which is not a number. Row 3 names item 9, which does not
        // exist in the quotation. Row 4 gives item 2 a price of 1000, its current 1.000,00, so
        // nothing changes. That makes three rows read, none altered and one unchanged.
        const std::string csv = "Item;Valor Unitário\r\n1;dez\r\n9;5\r\n2;1000\r\n";
        const planilha::Importacao imp(j->proposta(), planilha::leCsv(csv));
        app::DialogoPreviaPlanilha d(imp.previa(), QStringLiteral("/tmp/precos.csv"),
                                     imp.temAlteracoes(), j.w.get());
        d.show();
        janela::salvaImagem(d, QStringLiteral("planilha-previa-problemas"));
        // With no change to apply, Confirmar is disabled and the warning label is shown instead.
        QVERIFY(!d.BtnConfirmar->isEnabled());
        QVERIFY(d.lbAviso->isVisible());
        QStringList secoes;
        for (int i = 0; i < d.lista->topLevelItemCount(); ++i)
            secoes << d.lista->topLevelItem(i)->text(0);
        QCOMPARE(secoes,
                 (QStringList{"Itens não encontrados (1)", "Células que não são números (1)"}));
        QCOMPARE(d.lista->topLevelItem(0)->child(0)->text(0),
                 QStringLiteral("Linha 3: o item 9 não existe na cotação."));
        QVERIFY(d.lbResumo->text().contains(
            QStringLiteral("Linhas lidas: 3; itens alterados: 0; sem alteração: 1.")));
    }

    // Tens of thousands of changes are listed when their section is opened, all of them.
    void muitasAlteracoesListadasAoAbrir() {
        // The change entries carry only their labels; every other member is left null or empty.
        planilha::Previa previa;
        for (int i = 1; i <= 3000; ++i)
            previa.mudancas.push_back(
                {"Item " + std::to_string(i), "Valor Unitário", nullptr, {}, {}});
        previa.naoEncontrados.push_back("Linha 9: o item 9999 não existe na cotação.");
        app::DialogoPreviaPlanilha d(previa, QStringLiteral("precos.xlsx"), true);
        d.show();
        QTreeWidgetItem* s = d.lista->topLevelItem(0);
        QCOMPARE(s->text(0), QStringLiteral("Alterações (3000)"));
        // The changes section starts collapsed with no children; its rows are added only when it
        // is expanded. The not-found section, the second top-level item, starts expanded.
        QVERIFY(!s->isExpanded());
        QCOMPARE(s->childCount(), 0);
        QVERIFY(d.lista->topLevelItem(1)->isExpanded());
        d.lista->expandItem(s);
        QCOMPARE(s->childCount(), 3000);
        QCOMPARE(s->child(2999)->text(0), QStringLiteral("Item 3000"));
        // Collapsing and then expanding again must not add the rows a second time, so the count
        // stays at 3000.
        d.lista->collapseItem(s);
        d.lista->expandItem(s);
        QCOMPARE(s->childCount(), 3000);
    }
};

// QTEST_MAIN creates the QApplication that the widgets need. The moc include is required because
// the test class is declared in this .cpp file.
QTEST_MAIN(TestPlanilhaJanela)
#include "test_planilha.moc"
