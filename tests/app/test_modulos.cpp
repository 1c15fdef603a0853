// The program's modules. The spreadsheet layer as the program has it, loaded at the first use of
// the "P&lanilha" menu: through the built module, on the window's own quotation, the export and
// the import do what the layer linked in does (the same cells written, the same preview, the rows
// stored in the window's tables as unsaved changes), and a file that is no spreadsheet ends in
// the error the window catches. For both modules (the report engine's is tried on a print in
// test_abrir_imprimir.cpp): where the program looks for them, and a module that cannot be loaded
// named in its message.

#include <QDir>
#include <QFile>
#include <QTest>
#include <fstream>

#include "app/impressora.h"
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

class TestModulos : public QObject {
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
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("oQue");
        QTest::addColumn<QByteArray>("conteudo");  // empty: no file at all
        const QByteArray naoBiblioteca("isto não é uma biblioteca\n");
        QTest::newRow("print, missing") << QStringLiteral("libprendal_impressao.so")
                                        << QStringLiteral("impressão") << QByteArray();
        QTest::newRow("print, not a library") << QStringLiteral("libprendal_impressao.so")
                                              << QStringLiteral("impressão") << naoBiblioteca;
        QTest::newRow("spreadsheets, missing") << QStringLiteral("libprendal_planilhas.so")
                                               << QStringLiteral("planilhas") << QByteArray();
        QTest::newRow("spreadsheets, not a library") << QStringLiteral("libprendal_planilhas.so")
                                                     << QStringLiteral("planilhas") << naoBiblioteca;
    }
    void moduloQueNaoCarrega() {
        QFETCH(QString, arquivo);
        QFETCH(QString, oQue);
        QFETCH(QByteArray, conteudo);
        testkit::TempDir pasta;
        const QString caminho = QString::fromStdString(pasta.path(arquivo.toStdString()));
        if (!conteudo.isEmpty()) {
            QFile f(caminho);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(conteudo);
        }
        QString erro;
        try {
            if (oQue == QStringLiteral("planilhas"))
                app::criaPlanilhasDoModulo(caminho);
            else
                app::criaImpressoraDoModulo(caminho);
        } catch (const std::runtime_error& e) {
            erro = QString::fromStdString(e.what());
        }
        const QString inicio =
            QStringLiteral("Não foi possível carregar o módulo de %1 %2.\r").arg(oQue, caminho);
        QVERIFY2(erro.startsWith(inicio) && erro.size() > inicio.size(), qPrintable(erro));
    }

    // Beside the program in a build; under the library folder of an installation otherwise.
    void ondeOProgramaProcuraOModulo_data() {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("oQue");
        QTest::newRow("print") << QStringLiteral("libprendal_impressao.so")
                               << QStringLiteral("impressão");
        QTest::newRow("spreadsheets") << QStringLiteral("libprendal_planilhas.so")
                                      << QStringLiteral("planilhas");
    }
    void ondeOProgramaProcuraOModulo() {
        QFETCH(QString, arquivo);
        QFETCH(QString, oQue);
        const auto procura = [&](const QString& bin) {
            return oQue == QStringLiteral("planilhas") ? app::caminhoModuloPlanilhas(bin)
                                                      : app::caminhoModuloImpressao(bin);
        };
        testkit::TempDir pasta;
        const QString bin = QString::fromStdString(pasta.dir().string());
        const QString instalado =
            QDir::cleanPath(bin + QStringLiteral("/" PRENDAL_MODULOS_FROM_BIN "/") + arquivo);
        QCOMPARE(procura(bin), instalado);
        QVERIFY(QDir().mkpath(QFileInfo(instalado).path()));
        QFile(instalado).open(QIODevice::WriteOnly);
        QCOMPARE(procura(bin), instalado);
        const QString aoLado = bin + QLatin1Char('/') + arquivo;
        QFile(aoLado).open(QIODevice::WriteOnly);
        QCOMPARE(procura(bin), aoLado);
    }
};

QTEST_MAIN(TestModulos)
#include "test_modulos.moc"
