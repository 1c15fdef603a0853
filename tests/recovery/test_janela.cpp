// The journal in the real window. A child process of this test runs the program's window, types
// prices, brands, a lot window's values and registration data into it as a person would, and says
// on its output what each change stored; the test kills it with SIGKILL at chosen moments, then
// opens the same quotation in a window of its own: every change stored more than a second before
// the kill is back, with the rules applied, and the close guard sees it. Also through the window:
// a changed file offered with the warning, a damaged journal kept aside, the journal gone after a
// confirmation, after leaving without saving and after a No, and two quotations with journals of
// their own.

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>

#include "../app/cotacoes.h"
#include "app/licpropostaitem.h"
#include "app/paginafornecedor.h"
#include "app/paginaitens.h"
#include "app/paginaproposta.h"
#include "app/tfprincipal.h"
#include "controls/dbgrid.h"
#include "dataset/conversions.h"
#include "recovery/disk.h"
#include "recovery/journal.h"
#include "testkit.h"

using testkit::F;
using testkit::I;
using testkit::S;
namespace fs = std::filesystem;

namespace {

const std::string kPergunta =
    "Foram encontradas alterações não salvas desta cotação, feitas em 09/12/2025 às 12:00. "
    "Deseja recuperá-las?";
const std::string kFechar = "Existem informações não salvas!! Deseja realmente sair sem salvar?";

// Five items priced by unit price.
std::string cotacaoItens(const std::string& path) {
    testkit::QuoteBuilder b;
    b.begin({{"TITULO", S("Pregão 12/2026 - material de escritório")},
             {"NOME", S("Prefeitura Municipal de Exemplo")},
             {"TIPO_JULGAMENTO", S("Menor Preço Global")}});
    b.supplier({{"CODIF", I(0)},
                {"NOME", S("PAPELARIA MODELO LTDA")},
                {"VALIDADE_PROPOSTA", S("30 DIAS")},
                {"RESPREENCHE", S("MARIA")}});
    for (int i = 1; i <= 5; ++i) {
        b.item({{"NUMORC", S("0012/2026")},
                {"ITEM", I(i)},
                {"ITEMORC", I(i)},
                {"CADPRO", S("PRD00" + std::to_string(i))},
                {"DESCRICAO", S("Produto " + std::to_string(i))},
                {"UNIDADE", S("UN")},
                {"QTD", F(i + 1)},
                {"VAMED1", F(10 * i)},
                {"VATOMED1", F(10 * i * (i + 1))},
                {"ITEM_LC147", S("N")}});
    }
    return b.write(path);
}

// Two lots priced item by item: lot 1 of two lot items, lot 2 of one.
std::string cotacaoLotes(const std::string& path) {
    testkit::QuoteBuilder b;
    b.begin({{"TITULO", S("Pregão 13/2026 - por lote")},
             {"NOME", S("Prefeitura Municipal de Exemplo")},
             {"TIPO_JULGAMENTO", S("Menor Preço por Lote")}});
    b.supplier({{"CODIF", I(0)}, {"NOME", S("PAPELARIA MODELO LTDA")}});
    for (int i = 1; i <= 2; ++i) {
        b.item({{"NUMORC", S("0013/2026")},
                {"ITEM", I(i)},
                {"ITEMORC", I(i)},
                {"CADPRO", S("L" + std::to_string(i))},
                {"DESCRICAO", S("LOTE " + std::to_string(i))},
                {"UNIDADE", S("LOTE")},
                {"QTD", F(i)},
                {"FLG_PRC_POR_ITEM", S("Sim")}});
    }
    const struct {
        int itemp, item;
        double quan;
    } itens[] = {{1, 1, 2}, {1, 2, 5}, {2, 1, 3}};
    for (const auto& l : itens) {
        b.lotItem({{"NUMLIC", I(13)},
                   {"SESSAO", I(1)},
                   {"CODIF", I(0)},
                   {"ITEMP", I(l.itemp)},
                   {"ITEM", I(l.item)},
                   {"CADPRO", S("S" + std::to_string(l.itemp) + std::to_string(l.item))},
                   {"DISC1", S("Sub-item " + std::to_string(l.item))},
                   {"UNID1", S("UN")},
                   {"QUAN", F(l.quan)}});
    }
    return b.write(path);
}

// ---------------------------------------------------------------- what both processes share

// A row found by its key, as "ITEMORC=3" or "ITEMP=1,ITEM=2"; -1 when none.
int linhaDe(dataset::Table& t, const QString& chave) {
    std::vector<std::pair<int, qint64>> partes;
    for (const QString& parte : chave.split(QLatin1Char(','))) {
        const QStringList kv = parte.split(QLatin1Char('='));
        partes.emplace_back(t.field(kv[0].toStdString()).index(), kv[1].toLongLong());
    }
    for (int i = 0; i < t.recordCount(); ++i) {
        bool igual = true;
        for (const auto& [f, v] : partes)
            igual = igual && t.valueAt(i, f).asInt() == v;
        if (igual) return i;
    }
    return -1;
}

dataset::Table& tabela(app::TFPrincipal& w, const QString& nome) {
    quotation::Proposta& p = w.proposta();
    if (nome == QLatin1String("cdsFornec")) return p.cdsFornec();
    if (nome == QLatin1String("cdsItensDoLote")) return p.cdsItensDoLote();
    return p.cdsItens();
}

// A field of a row as the journal's checks compare it. The lot items are read from all the rows
// the table holds, whatever lot it shows.
QString valorDe(app::TFPrincipal& w, const QString& tab, const QString& chave, const char* campo) {
    dataset::Table& t = tabela(w, tab);
    const dataset::Field& f = t.field(campo);
    if (tab == QLatin1String("cdsFornec"))
        return QString::fromStdString(dataset::valueText(f.def(), f.value()));
    if (tab == QLatin1String("cdsItensDoLote")) {
        const QStringList kv = chave.split(QLatin1Char(','));
        const int fItemp = t.field("ITEMP").index(), fItem = t.field("ITEM").index();
        for (const auto& r : t.store().rows()) {
            if (QStringLiteral("ITEMP=%1,ITEM=%2")
                    .arg(r->values[fItemp].asInt())
                    .arg(r->values[fItem].asInt()) == chave)
                return QString::fromStdString(dataset::valueText(f.def(), r->values[f.index()]));
        }
        return QStringLiteral("(sem linha)");
    }
    const int row = linhaDe(t, chave);
    if (row < 0) return QStringLiteral("(sem linha)");
    return QString::fromStdString(dataset::valueText(f.def(), t.valueAt(row, f.index())));
}

// ---------------------------------------------------------------- the child: a person typing

struct Falha : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void exige(bool ok, const std::string& o_que) {
    if (!ok) throw Falha(o_que);
}

// One line on the output, at once: the test reads it while this process keeps going.
void diz(const QString& linha) {
    std::fputs(linha.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// "G tabela chave campo=valor;campo=valor": what a change stored, as the table now holds it.
void guardou(app::TFPrincipal& w, const QString& tab, const QString& chave,
             std::initializer_list<const char*> campos) {
    QString linha = QStringLiteral("G\t%1\t%2").arg(tab, chave);
    for (const char* c : campos)
        linha += QStringLiteral("\t%1=%2").arg(QLatin1String(c), valorDe(w, tab, chave, c));
    diz(linha);
}

// Types `texto` into the cell of `campo` on the grid's current row and leaves it with Enter.
void digitaNaCelula(controls::DBGrid& g, const char* campo, const QString& texto) {
    g.setFocus();
    g.setSelectedIndex(controls::IndiceColuna(QLatin1String(campo), g));
    QTest::keyClicks(&g, texto.left(1));
    exige(g.editorOpen(), std::string("o editor da célula de ") + campo + " não abriu");
    QTest::keyClicks(QApplication::focusWidget(), texto.mid(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    for (int i = 0; i < 100 && g.editorOpen(); ++i)
        QTest::qWait(10);
    exige(!g.editorOpen(), std::string("o editor da célula de ") + campo + " não fechou");
}

// A row of the grid: made current, typed into, and stored as the person moving on stores it.
void digitaNaLinha(controls::DBGrid& g, const QString& chave,
                   const std::vector<std::pair<const char*, QString>>& celulas) {
    dataset::Table& t = *g.dataSet();
    const int row = linhaDe(t, chave);
    exige(row >= 0, "linha " + chave.toStdString() + " não encontrada");
    t.setRecNo(row + 1);
    for (const auto& [campo, texto] : celulas)
        digitaNaCelula(g, campo, texto);
    t.checkBrowseMode();
    exige(t.state() == dataset::TableState::Browse, "a linha não foi gravada");
}

void digitaNoEdit(QWidget* edit, const QString& texto) {
    edit->setFocus(Qt::TabFocusReason);
    if (auto* l = qobject_cast<QLineEdit*>(edit)) l->selectAll();
    janela::teclas(edit, texto);
    QTest::keyClick(edit, Qt::Key_Tab);
}

// Runs `acao` in the lot window of the item row `itemorc`, shown modally by its double click.
void noLote(app::TFPrincipal& w, int itemorc,
            const std::function<void(app::TfrmLicPropostaItem&)>& acao) {
    QTimer vigia;
    vigia.setInterval(10);
    bool feito = false;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        app::TfrmLicPropostaItem* f = w.frmLicPropostaItem();
        if (feito || !f || !f->isVisible()) return;
        feito = true;
        vigia.stop();
        f->activateWindow();
        QApplication::setActiveWindow(f);
        QTest::qWaitForWindowActive(f);
        acao(*f);
    });
    vigia.start();
    controls::DBGrid& g = *w.tsItem->GridEmpenho;
    dataset::Table& t = *g.dataSet();
    const int row = linhaDe(t, QStringLiteral("ITEMORC=%1").arg(itemorc));
    const QPoint celula =
        g.visualRect(g.model()->index(row, controls::IndiceColuna(QStringLiteral("DESCRICAO"), g)))
            .center();
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, celula);
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, celula);
    exige(feito, "a janela do lote não apareceu");
}

// The scenarios the child plays; between two steps it waits `pausa` milliseconds. "FIM" at the
// end; then it waits to be killed.
void itens(app::TFPrincipal& w, int pausa) {
    controls::DBGrid& g = *w.tsItem->GridEmpenho;
    const auto item = [&](int n, std::vector<std::pair<const char*, QString>> celulas) {
        const QString chave = QStringLiteral("ITEMORC=%1").arg(n);
        digitaNaLinha(g, chave, celulas);
        guardou(w, QStringLiteral("cdsItens"), chave, {"VALOR", "TOTAL", "OBS"});
        QTest::qWait(pausa);
    };
    item(1, {{"VALOR", QStringLiteral("12,34")}, {"OBS", QStringLiteral("Acme")}});
    item(2, {{"VALOR", QStringLiteral("7,5")}});
    item(3, {{"VALOR", QStringLiteral("100")}, {"OBS", QStringLiteral("Tabajara")}});
    item(4, {{"VALOR", QStringLiteral("2,25")}});
    item(2, {{"VALOR", QStringLiteral("8")}});  // typed again: the last one stays

    // The registration page: each edit is stored as it is left.
    QTest::keyClick(&w, Qt::Key_F6);
    diz(QStringLiteral("PAGINA"));
    app::PaginaFornecedor& c = *w.pgFornecedor;
    const QString fornec = QStringLiteral("cdsFornec");
    digitaNoEdit(c.EditContato, QStringLiteral("joão da silva"));
    guardou(w, fornec, QString(), {"CONTATO"});
    QTest::qWait(pausa);
    digitaNoEdit(c.EditTelefone, QStringLiteral("(11) 3333-4444"));
    guardou(w, fornec, QString(), {"TELEF"});
    QTest::qWait(pausa);
    QTest::keyClick(&w, Qt::Key_F7);
    diz(QStringLiteral("PAGINA"));
    digitaNoEdit(w.pgProposta->edValidadeProposta, QStringLiteral("60 dias"));
    guardou(w, fornec, QString(), {"VALIDADE_PROPOSTA"});
    QTest::qWait(pausa);
    QTest::keyClick(&w, Qt::Key_F5);
    diz(QStringLiteral("PAGINA"));
    item(5, {{"VALOR", QStringLiteral("9,99")}});
}

// Prices typed, then at once the close question or the print menu, where the child stays.
void eParaFechar(app::TFPrincipal& w, testkit::FakeDialogs& dialogs, bool imprimir) {
    controls::DBGrid& g = *w.tsItem->GridEmpenho;
    for (int n = 1; n <= 3; ++n) {
        const QString chave = QStringLiteral("ITEMORC=%1").arg(n);
        digitaNaLinha(g, chave, {{"VALOR", QString::number(n * 3)}});
        guardou(w, QStringLiteral("cdsItens"), chave, {"VALOR", "TOTAL"});
    }
    const auto espera = [] {
        diz(QStringLiteral("PARADO"));
        for (;;)
            QTest::qWait(1000);
    };
    if (imprimir) {
        QTest::mouseClick(w.BtnImprimir, Qt::LeftButton);
        espera();
    }
    dialogs.whileAsking = espera;
    w.close();
    throw Falha("a pergunta ao fechar não veio");
}

void lotes(app::TFPrincipal& w, bool confirma) {
    noLote(w, 1, [&](app::TfrmLicPropostaItem& f) {
        controls::DBGrid& g = *f.gridItem;
        const QString tab = QStringLiteral("cdsItensDoLote");
        for (const auto& [chave, preco] :
             {std::pair{QStringLiteral("ITEMP=1,ITEM=1"), QStringLiteral("3,5")},
              std::pair{QStringLiteral("ITEMP=1,ITEM=2"), QStringLiteral("1,2")}}) {
            digitaNaLinha(g, chave, {{"VAUN", preco}, {"MARCA", QStringLiteral("Bic")}});
            guardou(w, tab, chave, {"VAUN", "VATO", "MARCA"});
        }
        if (!confirma) {
            diz(QStringLiteral("FIM"));
            for (;;)
                QTest::qWait(1000);
        }
        QTest::mouseClick(f.BtnOk, Qt::LeftButton);
    });
    exige(!w.frmLicPropostaItem()->isVisible(), "a janela do lote ficou aberta");
    guardou(w, QStringLiteral("cdsItens"), QStringLiteral("ITEMORC=1"), {"VALOR", "TOTAL"});
}

int filho(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString cenario = QString::fromLocal8Bit(argv[2]);
    testkit::FakeDialogs dialogs;
    testkit::FixedClock clock;
    testkit::TempDir exe;
    app::AmbientePrincipal a;
    a.dialogs = &dialogs;
    a.clock = &clock;
    a.pastaExecutavel = QString::fromStdString(exe.dir().string());
    a.pastaRecuperacao = argv[3];
    app::TFPrincipal w(a);
    w.show();
    try {
        exige(QTest::qWaitForWindowActive(&w), "a janela não ficou ativa");
        for (int i = 4; i < argc; ++i) {
            exige(w.abreArquivo(QString::fromLocal8Bit(argv[i])),
                  "não abriu " + std::string(argv[i]));
            // The offscreen platform does not give the keyboard back after the load by itself.
            w.activateWindow();
            exige(QTest::qWaitForWindowActive(&w), "a janela não voltou a ficar ativa");
            diz(QStringLiteral("ABERTA\t%1").arg(i - 4));
            if (cenario == QLatin1String("itens")) itens(w, 0);
            if (cenario == QLatin1String("pausado")) itens(w, 250);
            if (cenario == QLatin1String("preco")) {
                const QString chave = QStringLiteral("ITEMORC=1");
                digitaNaLinha(*w.tsItem->GridEmpenho, chave,
                              {{"VALOR", QString::number(11 * (i - 3))}});
                guardou(w, QStringLiteral("cdsItens"), chave, {"VALOR", "TOTAL"});
            }
            if (cenario == QLatin1String("fechar")) eParaFechar(w, dialogs, false);
            if (cenario == QLatin1String("imprimir")) eParaFechar(w, dialogs, true);
            if (cenario == QLatin1String("lote")) lotes(w, true);
            if (cenario == QLatin1String("loteAberto")) lotes(w, false);
        }
        for (const auto& m : dialogs.log)
            diz(QStringLiteral("MENSAGEM\t%1").arg(QString::fromStdString(m.text)));
        diz(QStringLiteral("FIM"));
    } catch (const std::exception& e) {
        diz(QStringLiteral("ERRO\t%1").arg(QString::fromUtf8(e.what())));
        return 2;
    }
    for (;;)
        QTest::qWait(1000);
}

// ---------------------------------------------------------------- the test: kills and reopens

// The child process and what it said, with the moment each line arrived.
class Filho {
  public:
    struct Linha {
        qint64 quando;
        QStringList partes;
    };

    Filho(const QString& cenario, const std::string& pasta,
          const std::vector<std::string>& arquivos) {
        QStringList args{QStringLiteral("--filho"), cenario, QString::fromStdString(pasta)};
        for (const std::string& a : arquivos)
            args << QString::fromStdString(a);
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        relogio_.start();
        proc_.start(QCoreApplication::applicationFilePath(), args);
    }
    ~Filho() {
        if (proc_.state() != QProcess::NotRunning) mata();
    }

    // Waits for a line that starts with `prefixo` (the n-th one); false on a timeout or an error.
    bool espera(const QString& prefixo, int n = 1, int limiteMs = 60000) {
        QElapsedTimer t;
        t.start();
        for (;;) {
            int vistos = 0;
            for (const Linha& l : linhas_) {
                if (l.partes.value(0) == QLatin1String("ERRO")) {
                    qWarning() << "child:" << l.partes;
                    return false;
                }
                if (l.partes.value(0) == prefixo && ++vistos == n) return true;
            }
            if (t.elapsed() > limiteMs || proc_.state() == QProcess::NotRunning) {
                for (const Linha& l : linhas_)
                    qWarning() << "child:" << l.partes;
                return false;
            }
            proc_.waitForReadyRead(50);
            le();
        }
    }

    // SIGKILL: nothing of the program runs after it.
    void mata() {
        le();
        morte_ = relogio_.elapsed();
        proc_.kill();
        proc_.waitForFinished(10000);
        le();
    }

    // When the kill was sent, and when the n-th line starting with `prefixo` arrived.
    qint64 morte() const { return morte_; }
    qint64 quando(const QString& prefixo, int n = 1) const {
        for (const Linha& l : linhas_) {
            if (l.partes.value(0) == prefixo && --n == 0) return l.quando;
        }
        return -1;
    }

    // For each field stored before `limite` (its line arrived then; the line is written after
    // the change, so the change is older still): the value it held then, and after it the values
    // later changes gave it, any of which may be back too.
    using Valores = std::map<std::tuple<QString, QString, QString>, QStringList>;
    Valores guardadoAntes(qint64 limite) const {
        Valores out;
        for (const Linha& l : linhas_) {
            if (l.partes.value(0) != QLatin1String("G")) continue;
            for (int i = 3; i < l.partes.size(); ++i) {
                const qsizetype eq = l.partes[i].indexOf(QLatin1Char('='));
                const auto onde = std::tuple{l.partes[1], l.partes[2], l.partes[i].left(eq)};
                const QString valor = l.partes[i].mid(eq + 1);
                if (l.quando < limite)
                    out[onde] = QStringList{valor};
                else if (auto it = out.find(onde); it != out.end())
                    it->second << valor;
            }
        }
        return out;
    }
    int quantas(const QString& prefixo) const {
        int n = 0;
        for (const Linha& l : linhas_)
            n += l.partes.value(0) == prefixo;
        return n;
    }

  private:
    void le() {
        while (proc_.canReadLine()) {
            QString s = QString::fromUtf8(proc_.readLine());
            s.chop(1);
            linhas_.push_back({relogio_.elapsed(), s.split(QLatin1Char('\t'))});
        }
    }

    QProcess proc_;
    QElapsedTimer relogio_;
    std::vector<Linha> linhas_;
    qint64 morte_ = 0;
};

// The window a person opens after the crash.
struct Janela {
    testkit::FakeDialogs dialogs;
    testkit::FixedClock clock;
    testkit::TempDir exe;
    std::unique_ptr<app::TFPrincipal> w;

    explicit Janela(const std::string& pasta) {
        app::AmbientePrincipal a;
        a.dialogs = &dialogs;
        a.clock = &clock;
        a.pastaExecutavel = QString::fromStdString(exe.dir().string());
        a.pastaRecuperacao = pasta;
        w = std::make_unique<app::TFPrincipal>(a);
        w->show();
    }
    app::TFPrincipal* operator->() { return w.get(); }
};

std::string le(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

QString grava(QWidget& w, const QString& nome) {
    const QString dir = QStringLiteral(PRENDAL_BUILD_DIR "/screenshots/recovery");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + nome + QStringLiteral(".png");
    QCoreApplication::sendPostedEvents();
    w.grab().save(path);
    return path;
}

}  // namespace

class TestJanelaRecuperacao : public QObject {
    Q_OBJECT
    testkit::TempDir dir_;
    std::string pasta_;

    // Every change the child stored before `limite` (by default a second before the kill) is
    // shown by the window now.
    void confereGuardado(Janela& j, const Filho& f, qint64 limite = -1) {
        const auto guardado = f.guardadoAntes(limite < 0 ? f.morte() - 1000 : limite);
        for (const auto& [onde, valores] : guardado) {
            const auto& [tab, chave, campo] = onde;
            const QString agora = valorDe(*j.w, tab, chave, campo.toLatin1().constData());
            QVERIFY2(valores.contains(agora),
                     qPrintable(
                         QStringLiteral("%1 %2 %3: %4, esperado %5")
                             .arg(tab, chave, campo, agora, valores.join(QLatin1String(" ou ")))));
        }
    }

    // The child runs `cenario` to its end, its writer is given more than a turn to put it on the
    // disk by itself, and it is killed.
    bool terminaEMata(const QString& cenario, const std::vector<std::string>& arquivos) {
        Filho f(cenario, pasta_, arquivos);
        if (!f.espera(QStringLiteral("FIM"))) return false;
        QTest::qWait(1300);
        f.mata();
        return true;
    }

  private slots:
    void init() { pasta_ = dir_.path("recuperacao-" + std::to_string(std::rand())); }

    void changesStoredBeforeTheKillComeBack_data() {
        QTest::addColumn<QString>("cenario");
        QTest::addColumn<QString>("apos");  // the line after which the child is killed
        QTest::addColumn<int>("ocorrencia");
        QTest::addColumn<int>("esperaMs");  // from that line to the kill
        // Back are the changes stored a second before the kill, or all those stored before that
        // line when it says the page was switched (written at once).
        QTest::addColumn<bool>("ateALinha");
        QTest::addColumn<int>("minimo");  // at least this many stored lines are checked
        QTest::newRow("all typed, then idle") << "itens"
                                              << "FIM" << 1 << 1300 << false << 9;
        QTest::newRow("in the middle of typing") << "pausado"
                                                 << "G" << 3 << 1200 << false << 3;
        QTest::newRow("just after a page switch") << "itens"
                                                  << "PAGINA" << 1 << 300 << true << 5;
        // Written and synced before the close question and before the print menu: nothing is
        // left to the writer's next turn.
        QTest::newRow("while the close question waits") << "fechar"
                                                        << "PARADO" << 1 << 50 << true << 3;
        QTest::newRow("with the print menu open") << "imprimir"
                                                  << "PARADO" << 1 << 50 << true << 3;
        QTest::newRow("after the lot window's OK") << "lote"
                                                   << "FIM" << 1 << 1300 << false << 3;
        QTest::newRow("lot window still open") << "loteAberto"
                                               << "FIM" << 1 << 1300 << false << 2;
    }
    void changesStoredBeforeTheKillComeBack() {
        QFETCH(QString, cenario);
        QFETCH(QString, apos);
        QFETCH(int, ocorrencia);
        QFETCH(int, esperaMs);
        QFETCH(bool, ateALinha);
        QFETCH(int, minimo);
        const bool lote = cenario.startsWith(QLatin1String("lote"));
        const std::string path = lote ? cotacaoLotes(dir_.path(cenario.toStdString() + ".xml"))
                                      : cotacaoItens(dir_.path(cenario.toStdString() + ".xml"));
        Filho f(cenario, pasta_, {path});
        QVERIFY(f.espera(apos, ocorrencia));
        QTest::qWait(esperaMs);
        f.mata();
        const qint64 limite = ateALinha ? f.quando(apos, ocorrencia) : f.morte() - 1000;
        const auto guardado = f.guardadoAntes(limite);
        QVERIFY2(int(guardado.size()) >= minimo, qPrintable(QString::number(guardado.size())));

        Janela j(pasta_);
        j.dialogs.answers = {true};
        QVERIFY(j->abreArquivo(QString::fromStdString(path)));
        QCOMPARE(j.dialogs.texts("ask"), std::vector<std::string>{kPergunta});
        QCOMPARE(j.dialogs.defaults, std::vector<bool>{true});
        QCOMPARE(j.dialogs.log.size(), size_t(1));  // nothing refused
        confereGuardado(j, f, limite);
        grava(*j.w,
              QStringLiteral("recuperada-") + QString::fromLatin1(QTest::currentDataTag())
                                                  .replace(QLatin1Char(' '), QLatin1Char('-')));

        // The close guard sees the recovered changes, and a No keeps them and the journal.
        j.dialogs.clear();
        j.dialogs.answers = {false};
        QVERIFY(!j->close());
        QCOMPARE(j.dialogs.texts("ask"), std::vector<std::string>{kFechar});
        const std::string diario = recovery::journalPath(pasta_, path);
        QVERIFY(fs::exists(diario));

        // Leaving without saving lets go of it; nothing is offered at the next open.
        j.dialogs.clear();
        j.dialogs.answers = {true};
        QVERIFY(j->close());
        QVERIFY(!fs::exists(diario));
        Janela k(pasta_);
        QVERIFY(k->abreArquivo(QString::fromStdString(path)));
        QVERIFY(k.dialogs.log.empty());
    }

    // Recovered, then confirmed: the return file holds the changes, and the journal is gone.
    void confirmingRemovesTheJournal() {
        const std::string path = cotacaoItens(dir_.path("confirmar.xml"));
        Filho f(QStringLiteral("itens"), pasta_, {path});
        QVERIFY(f.espera(QStringLiteral("FIM")));
        QTest::qWait(1300);
        f.mata();
        const std::string diario = recovery::journalPath(pasta_, path);
        QVERIFY(fs::exists(diario));

        Janela j(pasta_);
        j.dialogs.answers = {true};
        QVERIFY(j->abreArquivo(QString::fromStdString(path)));
        QTest::mouseClick(j->BtnOk, Qt::LeftButton);
        QCOMPARE(j.dialogs.texts("information"),
                 std::vector<std::string>{"Arquivo salvo com sucesso!"});
        QVERIFY(!fs::exists(diario));
        const std::string retorno = dir_.path("RET_CONFIRMAR.XML");
        QVERIFY(!fs::exists(recovery::journalPath(pasta_, retorno)));
        j.dialogs.clear();
        QVERIFY(j->close());  // nothing pending
        QVERIFY(j.dialogs.log.empty());

        Janela k(pasta_);
        QVERIFY(k->abreArquivo(QString::fromStdString(retorno)));
        QVERIFY(k.dialogs.log.empty());
        confereGuardado(k, f);
    }

    // The file changed after the changes were made: offered with the warning, No by default; a
    // No discards the journal and applies nothing.
    void aChangedFileIsOfferedWithTheWarning() {
        const std::string path = cotacaoItens(dir_.path("mudou.xml"));
        QVERIFY(terminaEMata(QStringLiteral("itens"), {path}));
        // Saved again by the entity's system, say: another modification time.
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::hours(1));
        Janela j(pasta_);
        j.dialogs.answers = {false};
        QVERIFY(j->abreArquivo(QString::fromStdString(path)));
        QCOMPARE(j.dialogs.texts("ask"), std::vector<std::string>{recovery::perguntaRecuperacao(
                                             {46000, 12 * 3600 * 1000}, true)});
        QVERIFY(j.dialogs.log[0].text.find("o arquivo da cotação foi modificado") !=
                std::string::npos);
        QCOMPARE(j.dialogs.defaults, std::vector<bool>{false});
        QVERIFY(!j->proposta().alteracoesPendentes());
        QVERIFY(!fs::exists(recovery::journalPath(pasta_, path)));
        j.dialogs.clear();
        QVERIFY(j->close());
        QVERIFY(j.dialogs.log.empty());
    }

    // A journal damaged on the disk: nothing of it applied, kept aside under another name, told.
    void aDamagedJournalIsKeptAside() {
        const std::string path = cotacaoItens(dir_.path("danificado.xml"));
        QVERIFY(terminaEMata(QStringLiteral("itens"), {path}));
        const std::string diario = recovery::journalPath(pasta_, path);
        std::string bytes = le(diario);
        QVERIFY(bytes.size() > 200);
        bytes[bytes.size() / 2] ^= 0x5A;
        std::ofstream(diario, std::ios::binary | std::ios::trunc) << bytes;

        Janela j(pasta_);
        QVERIFY(j->abreArquivo(QString::fromStdString(path)));
        QVERIFY(j.dialogs.texts("ask").empty());
        QCOMPARE(j.dialogs.texts("warning").size(), size_t(1));
        const std::string aviso = j.dialogs.texts("warning")[0];
        QVERIFY2(aviso.starts_with("O registro de recuperação desta cotação não pôde ser lido ("),
                 aviso.c_str());
        const std::string aParte = diario + ".ilegivel-20251209-120000";
        QVERIFY2(
            aviso.ends_with("Ele foi guardado à parte, sem que nada dele fosse aplicado, em \"" +
                            aParte + "\"."),
            aviso.c_str());
        QCOMPARE(le(aParte), bytes);
        QVERIFY(!j->proposta().alteracoesPendentes());
    }

    // Two quotations opened one after the other in one run: each gets its own changes back.
    void twoQuotationsKeepSeparateJournals() {
        const std::string a = cotacaoItens(dir_.path("primeira.xml"));
        const std::string b = cotacaoItens(dir_.path("segunda.xml"));
        QVERIFY(terminaEMata(QStringLiteral("preco"), {a, b}));
        QVERIFY(recovery::journalPath(pasta_, a) != recovery::journalPath(pasta_, b));
        for (const auto& [path, preco] : {std::pair{a, 11.0}, std::pair{b, 22.0}}) {
            Janela j(pasta_);
            j.dialogs.answers = {true};
            QVERIFY(j->abreArquivo(QString::fromStdString(path)));
            QCOMPARE(j.dialogs.texts("ask"), std::vector<std::string>{kPergunta});
            dataset::Field& valor = j->proposta().cdsItens().field("VALOR");
            QCOMPARE(
                valorDe(*j.w, QStringLiteral("cdsItens"), QStringLiteral("ITEMORC=1"), "VALOR"),
                QString::fromStdString(dataset::valueText(valor.def(), F(preco))));
        }
    }
};

int main(int argc, char** argv) {
    if (argc >= 4 && std::string_view(argv[1]) == "--filho") return filho(argc, argv);
    QApplication app(argc, argv);
    TestJanelaRecuperacao t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_janela.moc"
