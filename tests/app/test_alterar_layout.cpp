// "Alterar Layout n" in the print menu: offered with "quindor9" beside the program, the template
// loaded before the designer, the question on closing it, the file written where it belongs, and
// the prints that follow (in the same run and at the next start).

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/menuimpressao.h"
#include "app/tfprincipal.h"
#include "cotacoes.h"
#include "printing/designer/designcanvas.h"
#include "printing/designer/layoutdesigner.h"
#include "printing/layouttemplate.h"
#include "printing/proposallayouts.h"

using janela::Cotacao;

namespace {

// The save question expected after the designer closes.
const std::string kPergunta = "Deseja salvar as alterações realizadas?";

// The window over a program folder the test chooses (kept from one start to the next).
struct Programa {
    testkit::FakeDialogs dialogs;
    testkit::FixedClock clock;
    testkit::FlakyFileSystem fs;
    std::unique_ptr<app::TFPrincipal> w;
    std::vector<QString> impressos;  // the text of each print, its pages' lines joined

    // Unlike Janela, the caller chooses the program folder, so a later Programa can start over the
    // same folder and find what an earlier one saved.
    explicit Programa(const QString& pasta) {
        app::AmbientePrincipal a;
        a.dialogs = &dialogs;
        a.clock = &clock;
        a.fs = &fs;
        a.pastaExecutavel = pasta;
        w = std::make_unique<app::TFPrincipal>(a);
        w->show();
        // The preview is replaced by a recorder, so printing never shows a window. Each print's
        // pages are read in order and their lines joined with line feeds.
        menu().preview = [this](printing::Report&, printing::Document& d,
                                const printing::PreviewOptions&) {
            QStringList lines;
            for (int p = 0; p < d.pageCount(); ++p)
                lines += d.pageLines(p);
            impressos.push_back(lines.join(QLatin1Char('\n')));
        };
    }
    app::MenuImpressao& menu() { return w->menuImpressao(); }
    // Writes the quotation as cotacao.xml in `pasta`, replacing any earlier one, and returns what
    // abreArquivo returns.
    bool abre(const Cotacao& c, const QString& pasta) {
        return w->abreArquivo(QString::fromStdString(
            janela::escreve(c, QDir(pasta).filePath(QStringLiteral("cotacao.xml")).toStdString())));
    }
    // `n` counts from 1. When this print previews nothing, the text of an earlier print is
    // returned; it is empty only if nothing was ever printed.
    QString imprime(int n) {
        menu().entrada[n - 1]->trigger();
        return impressos.empty() ? QString() : impressos.back();
    }
};

// Creates an empty file and its missing folders; the QFile closes when it leaves scope. A failure
// stops the whole test run.
void toca(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
}

// The supplier region: regFor in layouts 1 and 3, regFor1 in 2 and 4.
const printing::Element& regiaoFornecedor(const printing::Report& r) {
    // Layouts without regFor must have regFor1: the result is dereferenced without a check.
    const printing::Element* e = r.find(QStringLiteral("regFor"));
    return e ? *e : *r.find(QStringLiteral("regFor1"));
}

QString legenda(const printing::Report& r, int filho) {
    return regiaoFornecedor(r).children[size_t(filho)].caption;
}

// The designer as a person uses it: "Nome da Empresa" becomes `novo`.
std::unique_ptr<printing::Report> renomeiaEmpresa(const printing::Report& layout,
                                                  const QString& novo) {
    // Works on a clone, so the layout passed in is left unchanged.
    std::unique_ptr<printing::Report> r = printing::cloneReport(layout);
    // The const_cast is needed because regiaoFornecedor returns a const reference; the element
    // changed belongs to the clone `r`.
    const_cast<printing::Element&>(regiaoFornecedor(*r)).children[2].caption = novo;
    return r;
}

}  // namespace

class TestAlterarLayout : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void entriesFollowQuindorAndTheLoad_data();
    void entriesFollowQuindorAndTheLoad();
    void savedDesignPrintsUntilTheFileIsGone();
    void answeringNoKeepsTheDesignForTheRun_data();
    void answeringNoKeepsTheDesignForTheRun();
    void brokenTemplateOpensNoDesigner();
    void installedProgramSavesInTheUserFolder();
    void failedSaveKeepsTheDesignInMemory();
    void designerFromTheMenu();

  private:
    // These folders live for the whole test case and are removed with it. initTestCase points the
    // data and settings locations at them.
    QTemporaryDir dados_, config_;
};

void TestAlterarLayout::initTestCase() {
    // The user's data and settings folders of this run: nothing of the machine's own is read.
    qputenv("XDG_DATA_HOME", dados_.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
}

void TestAlterarLayout::init() {
    // removeRecursively deletes the folder itself, hence the mkpath. Each test starts with an
    // empty user data folder, so a template saved there never reaches another test.
    QDir(dados_.path()).removeRecursively();
    QDir().mkpath(dados_.path());
}

void TestAlterarLayout::entriesFollowQuindorAndTheLoad_data() {
    QTest::addColumn<QString>("quindor");  // the file beside the program, or none
    QTest::addColumn<bool>("itensDoLote");
    QTest::addColumn<QString>("julgamento");
    // depois[0] also says whether the entries are offered when the window is first shown.
    QTest::addColumn<QList<bool>>("depois");  // Alterar Layout 1 to 4 after the load
    const QList<bool> nenhum{false, false, false, false};
    QTest::newRow("none") << QString() << true << "Menor Preço Global" << nenhum;
    QTest::newRow("quindor9, items only")
        << "quindor9" << false << "Menor Preço Global" << QList<bool>{true, true, false, false};
    // The third and fourth entries need lot items priced item by item and a price judgement. A
    // discount judgement, or a quotation without lot items, leaves only entries 1 and 2.
    QTest::newRow("quindor9, lots item by item")
        << "quindor9" << true << "Menor Preço Global" << QList<bool>{true, true, true, true};
    QTest::newRow("quindor9.exe, lots item by item")
        << "quindor9.exe" << true << "Menor Preço Global" << QList<bool>{true, true, true, true};
    QTest::newRow("quindor9, discount judgement")
        << "quindor9" << true << "Maior Desconto" << QList<bool>{true, true, false, false};
    // A folder named quindor9 does not count as the file.
    QTest::newRow("a folder named quindor9")
        << "quindor9/" << true << "Menor Preço Global" << nenhum;
}

void TestAlterarLayout::entriesFollowQuindorAndTheLoad() {
    QFETCH(QString, quindor);
    QFETCH(bool, itensDoLote);
    QFETCH(QString, julgamento);
    QFETCH(QList<bool>, depois);
    QTemporaryDir pasta;
    // A trailing slash in the data asks for a folder instead of a file.
    if (quindor.endsWith(QLatin1Char('/')))
        QDir().mkpath(pasta.filePath(quindor));
    else if (!quindor.isEmpty())
        toca(pasta.filePath(quindor));
    Programa p(pasta.path());
    const bool oferecido = depois[0];
    // When the window is first shown: all four, or none.
    for (QAction* a : p.menu().alterarLayout)
        QCOMPARE(a->isVisible(), oferecido);
    QCOMPARE(p.menu().separadorAlterar->isVisible(), oferecido);
    Cotacao c;
    c.itensDoLote = itensDoLote;
    // `j` holds the UTF-8 bytes that c.julgamento points into, so it must live until p.abre has
    // written the file.
    const QByteArray j = julgamento.toUtf8();
    c.julgamento = j.constData();
    QVERIFY(p.abre(c, pasta.path()));
    for (int i = 0; i < 4; ++i)
        QCOMPARE(p.menu().alterarLayout[i]->isVisible(), depois[i]);
}

void TestAlterarLayout::savedDesignPrintsUntilTheFileIsGone() {
    QTemporaryDir pasta;
    toca(pasta.filePath(QStringLiteral("quindor9")));
    const QString arquivo = pasta.filePath(QStringLiteral("PRENDAL.LAY1"));
    {
        Programa p(pasta.path());
        QVERIFY(p.abre(Cotacao{}, pasta.path()));
        int aberto = 0;
        // Stands in for the designer: it receives the layout number and the current layout, and
        // returns the edited report.
        p.menu().desenhaLayout = [&](int n, const printing::Report& layout) {
            ++aberto;
            // QCOMPARE returns from its enclosing function on failure, so it is wrapped in a void
            // lambda; this hook itself returns a report.
            [&] { QCOMPARE(n, 1); }();
            return renomeiaEmpresa(layout, QStringLiteral("Razão Social"));
        };
        // The save question is answered yes.
        p.dialogs.answers = {true};
        p.menu().alterarLayout[0]->trigger();
        QCOMPARE(aberto, 1);
        QCOMPARE(p.dialogs.log, (std::vector<testkit::Message>{{"ask", kPergunta}}));
        // The question is asked with yes as its default.
        QCOMPARE(p.dialogs.defaults, std::vector<bool>{true});
        // Beside the program, which is its own here; the design as it is in memory.
        QVERIFY(QFile::exists(arquivo));
        std::unique_ptr<printing::Report> lido;
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The saved file is read back and must parse as a template.
        QVERIFY(printing::templateFromJson(f.readAll(), lido));
        QCOMPARE(legenda(*lido, 2), QStringLiteral("Razão Social"));
        QVERIFY(p.imprime(1).contains(QStringLiteral("Razão Social")));
        // Layout 2 is untouched.
        QVERIFY(p.imprime(2).contains(QStringLiteral("Nome da Empresa")));
    }
    {
        // The next start reads the file at the print.
        Programa p(pasta.path());
        QVERIFY(p.abre(Cotacao{}, pasta.path()));
        const QString texto = p.imprime(1);
        QVERIFY(texto.contains(QStringLiteral("Razão Social")));
        QVERIFY(!texto.contains(QStringLiteral("Nome da Empresa")));
    }
    // The file is removed between starts.
    QVERIFY(QFile::remove(arquivo));
    {
        // Without the file, the built-in layout again.
        Programa p(pasta.path());
        QVERIFY(p.abre(Cotacao{}, pasta.path()));
        QVERIFY(p.imprime(1).contains(QStringLiteral("Nome da Empresa")));
        // The start without the file shows no message.
        QVERIFY(p.dialogs.log.empty());
    }
}

void TestAlterarLayout::answeringNoKeepsTheDesignForTheRun_data() {
    QTest::addColumn<bool>("arquivo");
    QTest::addColumn<QString>("impresso");
    QTest::newRow("no template file") << false << "Razão Social";
    // A template file is loaded again by every print.
    QTest::newRow("template file") << true << "Denominação";
}

void TestAlterarLayout::answeringNoKeepsTheDesignForTheRun() {
    QFETCH(bool, arquivo);
    QFETCH(QString, impresso);
    QTemporaryDir pasta;
    toca(pasta.filePath(QStringLiteral("quindor9")));
    const QString path = pasta.filePath(QStringLiteral("PRENDAL.LAY1"));
    QByteArray antes;
    // A template file with "Denominação" is written before the program starts.
    if (arquivo) {
        antes = printing::templateToJson(
            *renomeiaEmpresa(*printing::buildLayout(1), QStringLiteral("Denominação")));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(antes) == antes.size());
    }
    Programa p(pasta.path());
    QVERIFY(p.abre(Cotacao{}, pasta.path()));
    QString visto;
    p.menu().desenhaLayout = [&](int, const printing::Report& layout) {
        // The designer opens on the template's design when there is one.
        visto = legenda(layout, 2);
        return renomeiaEmpresa(layout, QStringLiteral("Razão Social"));
    };
    // The save question is answered no.
    p.dialogs.answers = {false};
    p.menu().alterarLayout[0]->trigger();
    QCOMPARE(visto, arquivo ? QStringLiteral("Denominação") : QStringLiteral("Nome da Empresa"));
    QCOMPARE(p.dialogs.texts("ask"), std::vector<std::string>{kPergunta});
    // Answering no neither creates a file nor changes an existing one.
    QCOMPARE(QFile::exists(path), arquivo);
    if (arquivo) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), antes);
    }
    // filter matches "LAY" anywhere in a name, case-sensitively.
    QCOMPARE(QDir(pasta.path()).entryList(QDir::Files).filter(QStringLiteral("LAY")).size(),
             arquivo ? 1 : 0);
    const QString texto = p.imprime(1);
    QVERIFY2(texto.contains(impresso), qPrintable(texto));
    // Only the save question was logged: the print added no message.
    QCOMPARE(p.dialogs.log.size(), size_t(1));
}

void TestAlterarLayout::brokenTemplateOpensNoDesigner() {
    QTemporaryDir pasta;
    toca(pasta.filePath(QStringLiteral("quindor9")));
    const QString path = pasta.filePath(QStringLiteral("PRENDAL.LAY2"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The format version 9 is above the highest one this program reads, 1.
        f.write("{\"format\": \"PRENDAL.LAY\", \"version\": 9, \"report\": {}}");
    }
    Programa p(pasta.path());
    QVERIFY(p.abre(Cotacao{}, pasta.path()));
    bool aberto = false;
    p.menu().desenhaLayout = [&](int, const printing::Report& layout) {
        aberto = true;
        return printing::cloneReport(layout);
    };
    p.menu().alterarLayout[1]->trigger();
    // The designer is never reached.
    QVERIFY(!aberto);
    const QString esperado =
        QStringLiteral(
            "O modelo de layout \"%1\" não pode ser usado: foi gravado por uma versão "
            "mais nova do programa (formato 9; esta versão lê até o formato 1).\n"
            "Corrija ou exclua o arquivo; sem ele, vale o layout do programa.")
            .arg(path);
    QCOMPARE(p.dialogs.log, (std::vector<testkit::Message>{{"error", esperado.toStdString()}}));
    // The print stops the same way, with nothing previewed.
    p.dialogs.clear();
    p.imprime(2);
    QVERIFY(p.impressos.empty());
    QCOMPARE(p.dialogs.texts("error"), std::vector<std::string>{esperado.toStdString()});
}

void TestAlterarLayout::installedProgramSavesInTheUserFolder() {
    // Installed: <prefix>/bin with <prefix>/share/prendal/exemplos beside it. Even where the
    // person may write into bin (root), the templates go to the user's data folder.
    QTemporaryDir prefixo;
    const QString bin = prefixo.filePath(QStringLiteral("bin"));
    // Builds the installed folder layout described above, with quindor9 in bin.
    QDir().mkpath(prefixo.filePath(QStringLiteral("share/prendal/exemplos")));
    toca(bin + QStringLiteral("/quindor9"));
    const QString usuario = dados_.filePath(QStringLiteral("prendal"));
    // The user's folder does not exist yet, so the save has to create it.
    QVERIFY(!QFileInfo::exists(usuario));
    Programa p(bin);
    QVERIFY(p.abre(Cotacao{}, prefixo.path()));
    p.menu().desenhaLayout = [](int, const printing::Report& layout) {
        return renomeiaEmpresa(layout, QStringLiteral("Empresa"));
    };
    p.dialogs.answers = {true};
    p.menu().alterarLayout[1]->trigger();
    QVERIFY(QFile::exists(usuario + QStringLiteral("/PRENDAL.LAY2")));
    QVERIFY(!QFile::exists(bin + QStringLiteral("/PRENDAL.LAY2")));
    QCOMPARE(p.dialogs.texts("ask").size(), size_t(1));
    // The second layout's print uses the design saved in the user folder.
    QVERIFY(p.imprime(2).contains(QStringLiteral("Empresa")));

    // A template the installation put beside the program still comes first: saying so.
    const QByteArray doPrograma = printing::templateToJson(*printing::buildLayout(2));
    {
        QFile f(bin + QStringLiteral("/PRENDAL.LAY2"));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(doPrograma) == doPrograma.size());
    }
    p.dialogs.clear();
    p.dialogs.answers = {true};
    p.menu().alterarLayout[1]->trigger();
    QCOMPARE(p.dialogs.texts("information"),
             std::vector<std::string>{
                 QStringLiteral("O layout foi salvo em \"%1\", mas o modelo \"%2\", ao lado do "
                                "programa, continua sendo o usado nas impressões. Exclua-o para "
                                "imprimir com o layout salvo.")
                     .arg(usuario + QStringLiteral("/PRENDAL.LAY2"),
                          bin + QStringLiteral("/PRENDAL.LAY2"))
                     .toStdString()});
}

void TestAlterarLayout::failedSaveKeepsTheDesignInMemory() {
    QTemporaryDir pasta;
    toca(pasta.filePath(QStringLiteral("quindor9")));
    Programa p(pasta.path());
    QVERIFY(p.abre(Cotacao{}, pasta.path()));
    p.menu().desenhaLayout = [](int, const printing::Report& layout) {
        return renomeiaEmpresa(layout, QStringLiteral("Razão Social"));
    };
    // Writes through the window's file system now fail.
    p.fs.failWrite = true;
    p.dialogs.answers = {true};
    p.menu().alterarLayout[0]->trigger();
    const std::vector<std::string> erros = p.dialogs.texts("error");
    QCOMPARE(erros.size(), size_t(1));
    const QString esperado =
        QStringLiteral("O layout não foi salvo em \"%1\".\nNão foi possível gravar o arquivo \"")
            .arg(pasta.filePath(QStringLiteral("PRENDAL.LAY1")));
    // Only the start of the error is checked; the text after the opening quote is not compared.
    QVERIFY2(QString::fromStdString(erros[0]).startsWith(esperado), erros[0].c_str());
    QVERIFY(!QFile::exists(pasta.filePath(QStringLiteral("PRENDAL.LAY1"))));
    p.fs.failWrite = false;
    // After the failed save, the design still prints for the rest of the run.
    QVERIFY(p.imprime(1).contains(QStringLiteral("Razão Social")));
}

void TestAlterarLayout::designerFromTheMenu() {
    // The designer window itself, modal over the main window, driven by the keyboard.
    QTemporaryDir pasta;
    toca(pasta.filePath(QStringLiteral("quindor9")));
    Programa p(pasta.path());
    QVERIFY(p.abre(Cotacao{}, pasta.path()));
    double antes = -1;
    bool visto = false;
    // No desenhaLayout hook is set here, so the real designer opens. This timer runs inside its
    // modal loop; if the modal widget is not the designer, it returns and `visto` stays false.
    QTimer::singleShot(0, [&] {
        auto* d =
            qobject_cast<printing::designer::LayoutDesigner*>(QApplication::activeModalWidget());
        if (!d) return;
        visto = true;
        printing::designer::DesignCanvas& c = d->canvas();
        printing::Report& r = d->document().report();
        // Element 3 of band 0; the last check reads this same element back as lbDesc.
        const printing::designer::ElementRef desc{&r, 0, {3}};
        antes = r.bands[0].elements[3].y;
        QTest::mouseClick(&c, Qt::LeftButton, {}, c.elementRect(desc).center().toPoint());
        // Shift+Down moves the selected element down by one unit, as the final check expects.
        QTest::keyClick(&c, Qt::Key_Down, Qt::ShiftModifier);
        janela::salvaImagem(*d, QStringLiteral("alterar-layout-1"));
        // Closing the designer raises the save question, which is answered yes below, so the file
        // gets written.
        d->action(QStringLiteral("close"))->trigger();
    });
    p.dialogs.answers = {true};
    p.menu().alterarLayout[0]->trigger();
    QVERIFY(visto);
    QCOMPARE(p.dialogs.texts("ask"), std::vector<std::string>{kPergunta});
    std::unique_ptr<printing::Report> lido;
    QFile f(pasta.filePath(QStringLiteral("PRENDAL.LAY1")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(printing::templateFromJson(f.readAll(), lido));
    QCOMPARE(lido->find(QStringLiteral("lbDesc"))->y, antes + 1);
}

QTEST_MAIN(TestAlterarLayout)
#include "test_alterar_layout.moc"
