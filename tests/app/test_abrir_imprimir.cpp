// Opening by drop and by the command line takes the button's way; the wait window around a load;
// the print menu's first entry into the preview, whose pages are the PDF's; the message boxes.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <fstream>

#include "app/aguarde.h"
#include "app/dialogos.h"
#include "app/impressora.h"
#include "app/menuimpressao.h"
#include "app/paginaitens.h"
#include "app/programa.h"
#include "cotacoes.h"
#include "printing/document.h"
#include "printing/reportpreview.h"

using janela::Cotacao;
using janela::Janela;

namespace {

// Returns the page count that the pdfinfo tool prints, or -1 when the tool gives no "Pages:" line,
// for example when it is not installed.
int paginasDoPdf(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(60000);
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString& linha : info.split(QLatin1Char('\n'))) {
        // mid(6) skips the six characters of "Pages:", so "Pages:          3" gives 3.
        if (linha.startsWith(QLatin1String("Pages:"))) return linha.mid(6).trimmed().toInt();
    }
    return -1;
}

// A known supplier's quotation opened in the window, its second item current.
bool abreNaSegundaLinha(Janela& j) {
    Cotacao c;
    c.codif = 123;
    if (!j->abreArquivo(QString::fromStdString(janela::escreve(c, j.exe.path("c.xml")))))
        return false;
    // Record numbers start at 1, so this is the second item: the grid's row 1 in the print test.
    j->proposta().cdsItens().setRecNo(2);
    return true;
}

// Sends a drag-enter event and a drop event to the centre of `w`, as a real drag would, without a
// mouse.
void solta(QWidget& w, const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint p = w.rect().center();
    QDragEnterEvent enter(p, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    // As in Qt's own drag flow, a refused drag-enter means no drop follows.
    if (!enter.isAccepted()) return;
    QDropEvent drop(QPointF(p), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);
}

// Answers the next message box with the button of `texto`, after noting what it showed.
struct Caixa {
    QString titulo, texto, padrao;
    QMessageBox::Icon icone = QMessageBox::NoIcon;
    QStringList botoes;
};
// `vista` is captured by reference, so it must outlive the box. Here it does, because the message
// call blocks until the box is answered.
void respondeCaixa(const QString& texto, Caixa& vista) {
    // The zero-delay timer fires only once the box's own modal event loop is running, so the call
    // to respondeCaixa must come before the call that shows the box.
    QTimer::singleShot(0, [texto, &vista] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // On failure QVERIFY only returns from this lambda; the box is then left unanswered.
        QVERIFY(box);
        vista.titulo = box->windowTitle();
        vista.texto = box->text();
        vista.icone = box->icon();
        vista.padrao = box->defaultButton() ? box->defaultButton()->text() : QString();
        for (QAbstractButton* b : box->buttons())
            vista.botoes << b->text();
        // The buttons are noted in the loop above before any click, because the click closes the
        // box.
        for (QAbstractButton* b : box->buttons())
            if (b->text() == texto) b->click();
    });
}

}  // namespace

class TestAbrirImprimir : public QObject {
    Q_OBJECT
  private slots:
    void dropOpensLikeTheButton() {
        Janela j;
        // Default Cotacao: "Menor Preço Global", no lots, CODIF 0.
        const std::string path = janela::escreve({}, j.exe.path("solta.xml"));
        // Two files at once are not taken.
        solta(*j.w, {QUrl::fromLocalFile(QString::fromStdString(path)),
                     QUrl::fromLocalFile(QString::fromStdString(path))});
        // This gives a queued open the chance to run before the check that nothing was opened.
        QCoreApplication::processEvents();
        QVERIFY(j->EditCaminho->text().isEmpty());
        solta(*j.w, {QUrl::fromLocalFile(QString::fromStdString(path))});
        // QTRY_COMPARE is used because the drop may open the file later, from the event loop. The
        // total is 2 x 10,50 + 1 x 1000 = 1021.
        QTRY_COMPARE(j->EditCaminho->text(), QString::fromStdString(path));
        QCOMPARE(j->LbTotal->text(), QStringLiteral("R$ 1.021,00"));
        // A missing file dropped says what the button says, and keeps the open quotation.
        solta(*j.w, {QUrl::fromLocalFile(QString::fromStdString(j.exe.path("sumiu.xml")))});
        // Exactly one message, the one for the missing file.
        QTRY_COMPARE(j.dialogs.log.size(), size_t(1));
        QCOMPARE(j.dialogs.log[0],
                 (testkit::Message{"information", "Arquivo não encontrado. Favor verificar!!!"}));
        // The earlier quotation is still the open one.
        QCOMPARE(j->EditCaminho->text(), QString::fromStdString(path));
    }

    void commandLineOpensTheFile() {
        testkit::TempDir dir;
        const std::string path = janela::escreve({}, dir.path("linha.xml"));
        // The program, as a file manager starts it, opens the file and shows it: with nothing
        // to type, the only way out is the close guard, which has nothing to ask.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the child process run without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(PRENDAL_EXE), {QString::fromStdString(path)});
        QVERIFY(p.waitForStarted(10000));
        // The program must still be running after two seconds: an early exit would mean it failed
        // to open the file or to show it.
        QVERIFY(!p.waitForFinished(2000));
        // The process is terminated once it has been seen to stay up.
        p.terminate();
        QVERIFY(p.waitForFinished(10000));
        // In process: the same program body path.
        Janela j;
        // A plain path is accepted.
        QVERIFY(app::abreDaLinhaDeComando(*j.w, {QString::fromStdString(path)}));
        QCOMPARE(j->EditCaminho->text(), QString::fromStdString(path));
        QVERIFY(app::abreDaLinhaDeComando(
            *j.w, {QUrl::fromLocalFile(QString::fromStdString(path)).toString()}));
        // Two arguments are refused. The comparison below shows this is the only information
        // message, so the two opens above showed none.
        QVERIFY(!app::abreDaLinhaDeComando(*j.w, {QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(j.dialogs.texts("information"),
                 std::vector<std::string>{"Informe um único arquivo de cotação para abrir."});
    }

    void waitWindowAroundALoad_data() {
        QTest::addColumn<bool>("falha");
        QTest::newRow("successful load") << false;
        QTest::newRow("failed load") << true;
    }
    void waitWindowAroundALoad() {
        QFETCH(bool, falha);
        Janela j;
        // Each item copied in reports its place: the counter is read as the rules see it.
        QStringList contador;
        // The installer runs on the quotation's tables, so the hook is in place before the load
        // copies the items in.
        j->proposta().addRuleInstaller([&contador](quotation::Proposta& p) {
            p.cdsItens().field("CADPRO").onChange = [&contador](dataset::Field&) {
                app::TFrmAguarde* w = app::FrmAguarde();
                contador << (w && w->isVisible() && w->LbRecNo->isVisible() ? w->LbRecNo->text()
                                                                           : QStringLiteral("-"));
            };
        });
        std::string path = janela::escreve({}, j.exe.path("c.xml"));
        // The packet is cut to half its bytes and given a .cds name, so that reading it fails.
        if (falha) {
            // Cut in the middle: the read fails before any record is copied.
            const std::string bytes = testkit::QuoteBuilder().begin().binary();
            path = j.exe.path("cortado.cds");
            std::ofstream(path, std::ios::binary).write(bytes.data(), long(bytes.size() / 2));
        }
        // abreArquivo returns true only when the load succeeded.
        QCOMPARE(j->abreArquivo(QString::fromStdString(path)), !falha);
        if (falha) {
            QVERIFY(contador.isEmpty());
            QCOMPARE(j.dialogs.texts("error").size(), size_t(1));
        } else {
            QCOMPARE(contador, (QStringList{QStringLiteral("1 de 2"), QStringLiteral("2 de 2")}));
        }
        // After either outcome the wait window has been destroyed, the loading flag is cleared and
        // the load button is enabled again.
        QVERIFY(!app::FrmAguarde());
        QVERIFY(!j->vCarregandoArquivo());
        QVERIFY(j->BtnCarregar->isEnabled());
    }

    void mostraAguardeStates() {
        using app::MostraAguarde;
        MostraAguarde(false, QStringLiteral("Aguarde..."), 0, 0, 12);  // nothing to close
        QVERIFY(!app::FrmAguarde());
        MostraAguarde(true, QStringLiteral("Aguarde..."), 0, 0, 12);
        app::TFrmAguarde* w = app::FrmAguarde();
        QVERIFY(w && w->isVisible());
        // The window has a fixed size of 352 x 56.
        QCOMPARE(w->size(), QSize(352, 56));
        QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        // With position and maximum both 0, neither the bar nor the counter is shown.
        QVERIFY(!w->progresso->isVisible() && !w->LbRecNo->isVisible());
        MostraAguarde(true, QStringLiteral("Aguarde... Carregando!"), 3, 10, 12);
        QVERIFY(w->progresso->isVisible());
        // The counter reads "<position> de <maximum>".
        QCOMPARE(w->LbRecNo->text(), QStringLiteral("3 de 10"));
        QCOMPARE(w->Label1->text(), QStringLiteral("Aguarde... Carregando!"));
        // Back to waiting: the position goes to 0, the maximum stays (the gauge refuses 0).
        MostraAguarde(true, QStringLiteral("Aguarde..."), 0, 0, 12);
        QVERIFY(!w->LbRecNo->isVisible());
        QCOMPARE(w->progresso->Progress(), 0);
        QCOMPARE(w->progresso->MaxValue(), 10);
        // A maximum alone shows the bar with the position it had.
        MostraAguarde(true, QStringLiteral("Aguarde..."), 0, 20, 12);
        QCOMPARE(w->LbRecNo->text(), QStringLiteral("0 de 20"));
        // The animation shows its picture and turns.
        const auto mostraQuadro = [w] {
            for (const QLabel* l : w->findChildren<QLabel*>())
                if (!l->pixmap().isNull()) return true;
            return false;
        };
        QVERIFY(mostraQuadro());
        const int quadro = w->quadroAtual();
        // QTRY_VERIFY polls until the frame changes, failing after its default timeout.
        QTRY_VERIFY(w->quadroAtual() != quadro);
        // Hiding destroys the window, so FrmAguarde() becomes null.
        MostraAguarde(false, QStringLiteral("Aguarde..."), 0, 0, 12);
        QVERIFY(!app::FrmAguarde());
        // A fresh one shows no counter.
        MostraAguarde(true, QStringLiteral("Aguarde..."), 0, 0, 12);
        QVERIFY(app::FrmAguarde() && !app::FrmAguarde()->LbRecNo->isVisible());
        MostraAguarde(false, QStringLiteral("Aguarde..."), 0, 0, 12);
    }

    void printEntryOneIntoThePreview() {
        Janela j;
        QVERIFY(abreNaSegundaLinha(j));
        dataset::Table& itens = j->proposta().cdsItens();
        // The two start values differ, so the comparison below fails if the preview hook never
        // ran.
        int paginasPreview = -1;
        int paginasPdf = -2;
        QString pdf = QString::fromStdString(j.exe.path("proposta.pdf"));
        // A real ReportPreview is built from the document the print hands over. Its page count is
        // compared with the pages of the PDF it exports.
        j->menuImpressao().preview = [&](printing::Report&, printing::Document& doc,
                                         const printing::PreviewOptions& options) {
            // The first entry asks for a continuous preview at 100% zoom.
            QVERIFY(options.continuous);
            QCOMPARE(options.zoomPercent, 100);
            printing::ReportPreview preview(doc, options, j.w.get());
            paginasPreview = preview.pageCount();
            QVERIFY(preview.exportPdfTo(pdf));
            paginasPdf = paginasDoPdf(pdf);
            janela::salvaImagem(preview, QStringLiteral("preview-layout1"));
        };
        QVERIFY(j->BtnImprimir->isEnabled());
        j->menuImpressao().entrada[0]->trigger();
        // The print showed no message.
        QVERIFY(j.dialogs.log.empty());
        QVERIFY(paginasPreview >= 1);
        QCOMPARE(paginasPdf, paginasPreview);
        // The grid is back on the row it was on.
        QCOMPARE(itens.recNo(), 2);
        // currentRow counts from 0: row 1 is record 2, the one made current before the print.
        QCOMPARE(j->tsItem->GridEmpenho->currentRow(), 1);
    }

    // The program prints through the engine's module: the module lays out the window's own
    // tables and hands the pages to the window's destination, as the engine linked in does.
    void printsThroughTheProgramsModule() {
        Janela j;
        QVERIFY(abreNaSegundaLinha(j));
        dataset::Table& itens = j->proposta().cdsItens();
        // The different start values make the comparisons fail if a destination is never called.
        int vezes = 0, paginasModulo = -1, paginasJanela = -2;
        const app::DestinoImpressao destino = [&](printing::Report&, printing::Document& doc,
                                                  const printing::PreviewOptions&) {
            ++vezes;
            paginasModulo = doc.pageCount();
        };
        app::PedidoImpressao pedido;
        pedido.layout = 1;
        pedido.principal = &j->proposta().cdsPrincipal();
        pedido.fornec = &j->proposta().cdsFornec();
        pedido.itens = &itens;
        pedido.itensDoLote = &j->proposta().cdsItensDoLote();
        pedido.hoje = j.clock.now().date;
        pedido.destino = &destino;
        pedido.janela = j.w.get();
        // Loads the print module from the path given at build time.
        std::unique_ptr<app::Impressora> modulo =
            app::criaImpressoraDoModulo(QStringLiteral(PRENDAL_MODULO_IMPRESSAO));
        // The module reads its templates from the window's program folder, through the test's file
        // system.
        modulo->usaModelos({QString::fromStdString(j.exe.dir().string()), false, &j.fs});
        modulo->imprime(pedido);
        // The module hands its pages to the destination exactly once and leaves the item table on
        // the record it found.
        QCOMPARE(vezes, 1);
        QCOMPARE(itens.recNo(), 2);
        // The window's own first print entry, for comparison with the module.
        j->menuImpressao().preview = [&](printing::Report&, printing::Document& doc,
                                         const printing::PreviewOptions&) {
            paginasJanela = doc.pageCount();
        };
        j->menuImpressao().entrada[0]->trigger();
        QVERIFY(j.dialogs.log.empty());
        QVERIFY(paginasModulo >= 1);
        // Both ways produce the same number of pages.
        QCOMPARE(paginasModulo, paginasJanela);
    }

    void messageBoxes_data() {
        QTest::addColumn<int>("tipo");  // 0 information, 1 warning, 2 error, 3/4 question
        QTest::addColumn<QString>("responde");
        QTest::addColumn<int>("icone");
        QTest::addColumn<QStringList>("botoes");
        QTest::addColumn<QString>("padrao");
        QTest::addColumn<bool>("resultado");
        QTest::newRow("information") << 0 << "OK" << int(QMessageBox::Information)
                                     << QStringList{"OK"} << "OK" << true;
        QTest::newRow("warning") << 1 << "OK" << int(QMessageBox::Warning) << QStringList{"OK"}
                                 << "OK" << true;
        QTest::newRow("error") << 2 << "OK" << int(QMessageBox::Critical) << QStringList{"OK"}
                               << "OK" << true;
        // Type 3 asks with "Não" as the default and type 4 with "Sim". Answering "Sim" gives true
        // and "Não" gives false.
        QTest::newRow("question, No default, Yes") << 3 << "Sim" << int(QMessageBox::Question)
                                                   << QStringList{"Sim", "Não"} << "Não" << true;
        QTest::newRow("question, Yes default, No") << 4 << "Não" << int(QMessageBox::Question)
                                                   << QStringList{"Sim", "Não"} << "Sim" << false;
    }
    void messageBoxes() {
        QFETCH(int, tipo);
        QFETCH(QString, responde);
        QFETCH(int, icone);
        QFETCH(QStringList, botoes);
        QFETCH(QString, padrao);
        QFETCH(bool, resultado);
        // A shown parent for the boxes to be modal over.
        QWidget pai;
        pai.show();
        app::DialogosMensagem d(&pai);
        Caixa vista;
        // The answer is queued before the call that shows and blocks on the box.
        respondeCaixa(responde, vista);
        // The text holds a CR; the box is expected to show it as a line feed.
        const std::string texto = "Linha um\rLinha dois";
        bool r = true;
        switch (tipo) {
            case 0: d.information(texto); break;
            case 1: d.warning(texto); break;
            case 2: d.error(texto); break;
            // Only the question returns an answer. For the other types `r` stays true, which the
            // data rows expect.
            default: r = d.askYesNo(texto, tipo == 4); break;
        }
        QCOMPARE(vista.titulo, QStringLiteral("Atenção"));
        QCOMPARE(vista.texto, QStringLiteral("Linha um\nLinha dois"));
        QCOMPARE(int(vista.icone), icone);
        // Both lists are sorted, so the button order in the box does not matter.
        vista.botoes.sort();
        botoes.sort();
        QCOMPARE(vista.botoes, botoes);
        QCOMPARE(vista.padrao, padrao);
        QCOMPARE(r, resultado);
    }
};

QTEST_MAIN(TestAbrirImprimir)
#include "test_abrir_imprimir.moc"
