// The spreadsheet layer as the program has it: a module loaded at the first use of the
// "P&lanilha" menu. Through the built module, on the window's own quotation, the export and the
// import do what the layer linked in does (the same cells written, the same preview, the rows
// stored in the window's tables as unsaved changes), a file that is no spreadsheet ends in the
// error the window catches, and a module that cannot be loaded is named in its message.

#include <QDir>
#include <QFile>
#include <QTest>
#include <fstream>

#include "app/planilhas.h"
#include "cotacoes.h"
#include "planilha/exporta.h"
#include "planilha/importa.h"
#include "planilhas.h"
#include "prendal_paths.h"

using janela::Janela;

namespace {

std::string le(const std::string& caminho) {
    std::ifstream in(caminho, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every sheet's name and cells, one line a cell, as the reader takes them.
QStringList celulas(const std::string& xlsx) {
    QStringList out;
    for (const planilha::Folha& f : planilha::lePlanilha(xlsx).folhas) {
        out << QString::fromStdString("[" + f.nome + "]");
        for (size_t l = 0; l < f.linhas.size(); ++l)
            for (size_t c = 0; c < f.linhas[l].size(); ++c) {
                const planilha::Celula& x = f.linhas[l][c];
                out << QStringLiteral("%1%2 %3 %4 %5 %6")
                           .arg(QString::fromStdString(planilha::nomeColuna(c)))
                           .arg(l + 1)
                           .arg(int(x.tipo))
                           .arg(x.numero, 0, 'g', 17)
                           .arg(x.percentual)
                           .arg(QString::fromStdString(x.texto));
            }
    }
    return out;
}

// The value of `campo` in the row of item `item`.
dataset::Value doItem(quotation::Proposta& p, int item, const char* campo) {
    dataset::Table& t = p.cdsItens();
    const int fItem = t.field("ITEMORC").index(), f = t.field(campo).index();
    for (int i = 0; i < t.recordCount(); ++i)
        if (t.valueAt(i, fItem).asInt() == item) return t.valueAt(i, f);
    return dataset::Value::text("?");
}

std::unique_ptr<app::Planilhas> modulo() {
    return app::criaPlanilhasDoModulo(QStringLiteral(PRENDAL_MODULO_PLANILHAS));
}

}  // namespace

class TestPlanilhasModulo : public QObject {
    Q_OBJECT

  private slots:
    void exportaEImportaPeloModulo() {
        Janela j;
        QVERIFY(j->abreArquivo(QString::fromStdString(janela::escreve({}, j.exe.path("c.xml")))));
        quotation::Proposta& p = j->proposta();
        const std::unique_ptr<app::Planilhas> m = modulo();

        const std::string pelo = j.exe.path("modulo.xlsx"), ligado = j.exe.path("ligado.xlsx");
        const files::FileResult r = m->exporta(p, pelo);
        QVERIFY2(r.ok, r.error.c_str());
        QVERIFY(planilha::exportaPlanilha(p, ligado).ok);
        const QStringList escritas = celulas(le(pelo));
        QVERIFY(escritas.size() > 10);
        QCOMPARE(escritas, celulas(le(ligado)));

        const std::string xlsx = le(pelo);
        std::ofstream(pelo, std::ios::binary | std::ios::trunc) << arquivos::preencheXlsx(
            xlsx, "Itens",
            {{planilhas::referencia(p, xlsx, 1, 0, "VALOR"), 11.0},
             {planilhas::referencia(p, xlsx, 2, 0, "OBS"), std::string("HP")}});
        const std::string esperada = planilha::textoPrevia(planilha::importaPlanilha(p, pelo).previa());
        QVERIFY2(esperada.find("Item 1, Valor Unitário: 10,50 -> 11,00") != std::string::npos,
                 esperada.c_str());
        const std::unique_ptr<app::ImportacaoPlanilha> imp = m->importa(p, pelo);
        QVERIFY(imp->temAlteracoes());
        QCOMPARE(planilha::textoPrevia(imp->previa()), esperada);
        QVERIFY(!p.alteracoesPendentes());

        QCOMPARE(imp->aplica(p), 2);
        QCOMPARE(doItem(p, 1, "VALOR").asFloat(), 11.0);
        QCOMPARE(doItem(p, 1, "TOTAL").asFloat(), 22.0);
        QCOMPARE(doItem(p, 2, "OBS").asBytes(), std::string_view("HP"));
        QVERIFY(p.alteracoesPendentes());
        QVERIFY(j.dialogs.log.empty());
    }

    // The window tells the layer's own error: the module's is the same type, with the same text.
    void arquivoQueNaoEPlanilhaPeloModulo() {
        Janela j;
        QVERIFY(j->abreArquivo(QString::fromStdString(janela::escreve({}, j.exe.path("c.xml")))));
        const std::string caminho = j.exe.path("danificada.xlsx");
        std::ofstream(caminho, std::ios::binary) << "PK\x03\x04 x";
        QString ligado, pelo;
        try {
            planilha::importaPlanilha(j->proposta(), caminho);
        } catch (const planilha::ErroPlanilha& e) {
            ligado = QString::fromStdString(e.what());
        }
        try {
            modulo()->importa(j->proposta(), caminho);
        } catch (const planilha::ErroPlanilha& e) {
            pelo = QString::fromStdString(e.what());
        }
        QVERIFY(ligado.contains(QStringLiteral("danificado")));
        QCOMPARE(pelo, ligado);
    }

    void moduloQueNaoCarrega_data() {
        QTest::addColumn<QByteArray>("conteudo");  // empty: no file at all
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not a library") << QByteArray("isto não é uma biblioteca\n");
    }
    void moduloQueNaoCarrega() {
        QFETCH(QByteArray, conteudo);
        testkit::TempDir pasta;
        const QString caminho = QString::fromStdString(pasta.path("libprendal_planilhas.so"));
        if (!conteudo.isEmpty()) {
            QFile f(caminho);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(conteudo);
        }
        QString erro;
        try {
            app::criaPlanilhasDoModulo(caminho);
        } catch (const std::runtime_error& e) {
            erro = QString::fromStdString(e.what());
        }
        const QString inicio =
            QStringLiteral("Não foi possível carregar o módulo de planilhas %1.\r").arg(caminho);
        QVERIFY2(erro.startsWith(inicio) && erro.size() > inicio.size(), qPrintable(erro));
    }

    // Beside the program in a build; under the library folder of an installation otherwise.
    void ondeOProgramaProcuraOModulo() {
        testkit::TempDir pasta;
        const QString bin = QString::fromStdString(pasta.dir().string());
        const QString instalado = QDir::cleanPath(
            bin + QStringLiteral("/" PRENDAL_MODULOS_FROM_BIN "/libprendal_planilhas.so"));
        QCOMPARE(app::caminhoModuloPlanilhas(bin), instalado);
        QVERIFY(QDir().mkpath(QFileInfo(instalado).path()));
        QFile(instalado).open(QIODevice::WriteOnly);
        QCOMPARE(app::caminhoModuloPlanilhas(bin), instalado);
        const QString aoLado = bin + QStringLiteral("/libprendal_planilhas.so");
        QFile(aoLado).open(QIODevice::WriteOnly);
        QCOMPARE(app::caminhoModuloPlanilhas(bin), aoLado);
    }
};

QTEST_MAIN(TestPlanilhasModulo)
#include "test_planilhas_modulo.moc"
