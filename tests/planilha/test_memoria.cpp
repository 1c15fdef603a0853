// Memory that runs out on the import's reading thread, while the window's thread tries the units
// of the rows already read: the import ends as any import that runs out of memory ends, with its
// message and the quotation as it was, never with the program gone. The allocations of this test
// program go through a counter of its own that a thread can turn into failures.

#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <thread>

#include "dataset/conversions.h"
#include "planilha/importa.h"
#include "planilhas.h"

using namespace testkit;
using planilhas::Caso;
using planilhas::Forma;

Q_DECLARE_METATYPE(Forma)

namespace {
// Set on a thread: every allocation it asks for from then on fails (with umaSo, only the next).
thread_local bool semMemoria = false;
std::atomic<bool> umaSo{false};
}  // namespace

void* operator new(std::size_t n) {
    if (semMemoria) {
        if (umaSo) semMemoria = false;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

std::atomic<int> linhasAntesDoFim{0};
// On the reading thread, before a row of the items sheet is handed over: the memory runs out a
// few rows in.
void lida(size_t) {
    if (--linhasAntesDoFim == 0) semMemoria = true;
}
double semCarga() {
    return 0;
}

std::string estado(quotation::Proposta& p) {
    std::string out;
    for (dataset::Table* t : {&p.cdsItens(), &p.cdsLotes()}) {
        out += t->name() + " na linha " + std::to_string(t->currentIndex()) + "\n";
        const dataset::Layout& l = t->layout();
        for (const auto& row : t->store().rows()) {
            out += std::to_string(int(row->status)) + ":";
            for (size_t i = 0; i < l.fields.size(); ++i)
                if (!l.nested[i] && !row->values[i].isNull())
                    out += dataset::valueText(l.fields[i], row->values[i]) + ";";
            out += "\n";
        }
    }
    return out;
}

// The reading thread reads rows into values itself once the window's thread is behind (two
// batches of 256 rows waiting); here the window's thread is held at the first unit it tries
// until the reading reaches row kFalha, and the one allocation of reading that row into values
// fails (its long text).
namespace atrasada {
constexpr size_t kFalha = 850;
constexpr int kLinhas = 1200;
std::atomic<bool> passou{false}, segurou{false};
void lida(size_t linha) {
    if (linha != kFalha) return;
    umaSo = true;
    semMemoria = true;
    passou = true;
}
void ensaiou() {
    if (segurou.exchange(true)) return;
    QDeadlineTimer prazo(10000);
    while (!passou && !prazo.hasExpired())
        QThread::usleep(100);
}
}  // namespace atrasada

}  // namespace

class TestMemoria : public QObject {
    Q_OBJECT
  private slots:
    void faltaNaLeitura_data();
    void faltaNaLeitura();
    void faltaAoLerUmaLinha_data();
    void faltaAoLerUmaLinha();
};

void TestMemoria::faltaNaLeitura_data() {
    QTest::addColumn<Forma>("forma");
    QTest::addColumn<int>("linhas");  // rows handed over before the memory runs out
    QTest::addColumn<bool>("umaVez");  // only one allocation fails: the reading itself goes on
    for (const auto& [nome, forma] : {std::pair{"xlsx", Forma::Xlsx}, std::pair{"ods", Forma::Ods}})
        for (const bool umaVez : {false, true}) {
            QTest::addRow("%s, na primeira linha%s", nome, umaVez ? ", uma vez" : "")
                << forma << 1 << umaVez;
            QTest::addRow("%s, na terceira linha%s", nome, umaVez ? ", uma vez" : "")
                << forma << 3 << umaVez;
        }
}

void TestMemoria::faltaNaLeitura() {
    QFETCH(Forma, forma);
    QFETCH(int, linhas);
    QFETCH(bool, umaVez);
    umaSo = umaVez;
    if (std::thread::hardware_concurrency() < 2) QSKIP("a máquina tem um só núcleo");
    Core c;
    TempDir dir;
    planilhas::abre(c, dir, Caso::Preco);
    const std::vector<std::string> arquivos = planilhas::preenchida(
        c.p, forma,
        {{1, 0, "VALOR", 7.5},
         {2, 0, "VALOR", 8.25},
         {3, 0, "VALOR", 9.0},
         // Texts too long to be kept without memory of their own: reading a row into values
         // asks for some.
         {1, 0, "OBS", std::string("ACME Indústria e Comércio de Papéis Ltda")},
         {2, 0, "OBS", std::string("Papelaria Central do Brasil, modelo escolar")},
         {3, 0, "OBS", std::string("Fábrica de Cadernos Reunidos, linha universitária")}});
    const std::string caminho = dir.path("planilha");
    { std::ofstream(caminho, std::ios::binary) << arquivos.at(0); }
    const std::string antes = estado(c.p);
    const std::string esperada =
        planilha::textoPrevia(planilha::importaPlanilha(c.p, caminho).previa());
    linhasAntesDoFim = linhas;
    planilha::ganchosDaAntecipacao.lida = lida;
    planilha::ganchosDaAntecipacao.carga = semCarga;
    std::string mensagem, previa;
    try {
        previa = planilha::textoPrevia(planilha::importaPlanilha(c.p, caminho).previa());
    } catch (const planilha::ErroPlanilha& e) {
        mensagem = e.what();
    }
    planilha::ganchosDaAntecipacao = {};
    QVERIFY2(linhasAntesDoFim <= 0, "a memória não chegou a faltar");
    // Out of memory before the file was read whole: the import's message. Only once it was read
    // (handing the last rows over): the plan made after the file, as without the failure.
    if (!mensagem.empty())
        QCOMPARE(QString::fromStdString(mensagem),
                 QString::fromStdString("A planilha \"" + caminho +
                                        "\" não pode ser importada: memória insuficiente."));
    else
        QCOMPARE(QString::fromStdString(previa), QString::fromStdString(esperada));
    QCOMPARE(QString::fromStdString(estado(c.p)), QString::fromStdString(antes));
}

void TestMemoria::faltaAoLerUmaLinha_data() {
    QTest::addColumn<Forma>("forma");
    QTest::newRow("xlsx") << Forma::Xlsx;
    QTest::newRow("ods") << Forma::Ods;
}

// A row the reading thread could not read into values, after hundreds were handed over: the
// rows matched so far are not the sheet, so nothing of them is used, and the plan is the one made
// after the file (no row missing from it).
void TestMemoria::faltaAoLerUmaLinha() {
    QFETCH(Forma, forma);
    if (std::thread::hardware_concurrency() < 2) QSKIP("a máquina tem um só núcleo");
    Core c;
    TempDir dir;
    planilhas::abre(c, dir, Caso::Preco);
    // Items 1 to 3, then rows of items the quotation does not have; every row with a text too
    // long to be kept without memory of its own.
    std::vector<std::vector<arquivos::Valor>> linhas = {
        {std::string("Item"), std::string("Valor Unitário"), std::string("Marca / Modelo")}};
    std::string xlsx = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Item</t></is></c>"
                       "<c r=\"B1\" t=\"inlineStr\"><is><t>Valor Unitário</t></is></c>"
                       "<c r=\"C1\" t=\"inlineStr\"><is><t>Marca / Modelo</t></is></c></row>";
    for (int i = 1; i <= atrasada::kLinhas; ++i) {
        const double item = i <= 3 ? i : 100 + i;
        const std::string marca = "Fábrica de Cadernos Reunidos, linha " + std::to_string(i);
        linhas.push_back({item, 1.25 + i % 7, marca});
        const std::string r = std::to_string(i + 1);
        xlsx += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + std::to_string(int(item)) +
                "</v></c><c r=\"B" + r + "\"><v>" + std::to_string(1.25 + i % 7) +
                "</v></c><c r=\"C" + r + "\" t=\"inlineStr\"><is><t>" + marca +
                "</t></is></c></row>";
    }
    const std::string caminho = dir.path("planilha");
    {
        std::ofstream(caminho, std::ios::binary)
            << (forma == Forma::Ods ? arquivos::ods({{"Itens", linhas}})
                                    : arquivos::xlsx(xlsx, "", "", "Itens"));
    }
    const std::string antes = estado(c.p);
    const std::string esperada =
        planilha::textoPrevia(planilha::importaPlanilha(c.p, caminho).previa());
    atrasada::passou = atrasada::segurou = false;
    planilha::ganchosDaAntecipacao.lida = atrasada::lida;
    planilha::ganchosDaAntecipacao.ensaiou = atrasada::ensaiou;
    planilha::ganchosDaAntecipacao.carga = semCarga;
    std::string previa;
    bool ensaiada = true;
    try {
        const planilha::Importacao imp = planilha::importaPlanilha(c.p, caminho);
        previa = planilha::textoPrevia(imp.previa());
        ensaiada = imp.ensaiadaEnquantoLida();
    } catch (const planilha::ErroPlanilha& e) {
        previa = e.what();
    }
    planilha::ganchosDaAntecipacao = {};
    QVERIFY2(atrasada::segurou, "nenhuma unidade foi ensaiada durante a leitura");
    QCOMPARE(QString::fromStdString(previa), QString::fromStdString(esperada));
    QVERIFY(!ensaiada);
    QCOMPARE(QString::fromStdString(estado(c.p)), QString::fromStdString(antes));
}

QTEST_APPLESS_MAIN(TestMemoria)
#include "test_memoria.moc"
