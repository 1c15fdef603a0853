// prendal-cli quote export and quote import: the sheet written, filled, imported and confirmed into
// a chosen return file with the quotation file kept; a spreadsheet with rows that would be left
// out, or a confirmation that would ask, writes nothing and ends with an error.

#include <QtTest>

#include <fstream>

#include "planilha/exporta.h"
#include "planilhas.h"

using namespace testkit;

namespace {

// The exit code of the prendal-cli run, with its standard output and standard error decoded as
// UTF-8.
struct Run {
    int code;
    QString out, err;
};

// Runs the tool from the build tree with "quote" put before `args`, and waits up to 60 seconds for
// it to finish.
Run cli(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(PRENDAL_BUILD_DIR) + "/tools/prendal-cli", QStringList{"quote"} + args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Reads the file as raw bytes, so the quotation can be compared byte for byte before and after an
// import.
std::string le(const std::string& caminho) {
    std::ifstream in(caminho, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes over the file in binary mode, replacing the exported sheet with its filled copy.
void grava(const std::string& caminho, const std::string& bytes) {
    std::ofstream(caminho, std::ios::binary) << bytes;
}

// Lists only files, sorted by name, so a test can assert that the tool wrote nothing beyond the
// expected files.
QStringList nomes(const TempDir& dir) {
    return QDir(QString::fromStdString(dir.dir().string())).entryList(QDir::Files, QDir::Name);
}

}  // namespace

class TestCliPlanilha : public QObject {
    Q_OBJECT

  private slots:
    // Runs export and then import through the command line tool, and checks that the prices go
    // into the return file chosen with --out while the quotation file is left as it was.
    void exportaPreencheImporta() {
        TempDir dir;
        Core c;
        planilhas::abre(c, dir, planilhas::Caso::Preco);
        const std::string cotacao = dir.path("cotacao.xml");
        const std::string original = le(cotacao);

        const std::string xlsx = dir.path("itens.xlsx");
        Run r = cli({"export", QString::fromStdString(cotacao), QString::fromStdString(xlsx)});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Export prints the path of the sheet it wrote.
        QCOMPARE(r.out.trimmed(), QString::fromStdString(xlsx));
        const std::string exportada = le(xlsx);
        const auto ref = [&](int item, const char* campo) {
            return planilhas::referencia(c.p, exportada, item, 0, campo);
        };
        // Fills item 1 with 12.5 and "ACME" and item 3 with 2.0; item 1's QTD of 2 makes the TOTAL
        // of 25 checked after reopening.
        grava(xlsx, arquivos::preencheXlsx(exportada, "Itens",
                                           {{ref(1, "VALOR"), 12.5},
                                            {ref(1, "OBS"), std::string("ACME")},
                                            {ref(3, "VALOR"), 2.0}}));

        const std::string retorno = dir.path("saida.xml");
        r = cli({"import", QString::fromStdString(cotacao), QString::fromStdString(xlsx), "--out",
                 QString::fromStdString(retorno)});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The change is reported with comma decimals, and the last line printed is the return
        // file's path.
        QVERIFY2(r.out.contains(QStringLiteral("Item 1, Valor Unitário: 0,00 -> 12,50")),
                 qPrintable(r.out));
        QVERIFY(r.out.endsWith(QString::fromStdString(retorno) + "\n"));
        QCOMPARE(le(cotacao), original);
        QCOMPARE(nomes(dir), (QStringList{"cotacao.xml", "itens.xlsx", "saida.xml"}));

        // The return file is loaded into a fresh Core, so the checks see what was written to disk
        // and not the tool's memory.
        Core volta;
        QVERIFY(volta.p.abreArquivo(retorno));
        dataset::Table& itens = volta.p.cdsItens();
        itens.first();
        QCOMPARE(num(itens, "VALOR"), 12.5);
        QCOMPARE(num(itens, "TOTAL"), 25.0);
        QCOMPARE(text(itens, "OBS"), std::string("ACME"));
        itens.last();
        QCOMPARE(num(itens, "VALOR"), 2.0);
        QVERIFY(!text(volta.p.cdsFornec(), "DTPREENCHE").empty());
    }

    // Three failures: text in item 1's price cell, a brand flag of "Perguntar" with a price but no
    // brand, and a file that is not a spreadsheet.
    void recusaSemGravar_data() {
        QTest::addColumn<QString>("celula");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("texto no preço")
            << "texto"
            << ""
            << "Linha 2, coluna Valor Unitário: \"doze\" não é um número.";
        QTest::newRow("marca perguntada")
            << ""
            << "Perguntar"
            << "Item 1: Não foi informado a marca do produto para o item!";
        QTest::newRow("planilha que não é planilha")
            << "lixo"
            << ""
            << "não pode ser importada: a planilha não tem a coluna \"Item\"";
    }

    void recusaSemGravar() {
        QFETCH(QString, celula);
        QFETCH(QString, flag);
        QFETCH(QString, mensagem);
        TempDir dir;
        Core c;
        planilhas::abre(c, dir, planilhas::Caso::Preco, flag.toUtf8().constData());
        const std::string cotacao = dir.path("cotacao.xml");
        const std::string original = le(cotacao);
        const std::string xlsx = dir.path("itens.xlsx");
        const std::string exportada = planilha::planilhaXlsx(c.p);
        const std::string ref = planilhas::referencia(c.p, exportada, 1, 0, "VALOR");
        // "lixo" writes three bytes that are not a spreadsheet; otherwise item 1's price cell gets
        // the text "doze" or the number 3.0.
        grava(xlsx, celula == "lixo"
                        ? std::string("\x01\x02\x03", 3)
                        : arquivos::preencheXlsx(
                              exportada, "Itens",
                              {{ref, celula == "texto" ? arquivos::Valor(std::string("doze"))
                                                       : arquivos::Valor(3.0)}}));
        const Run r = cli({"import", QString::fromStdString(cotacao), QString::fromStdString(xlsx),
                           "--out", QString::fromStdString(dir.path("saida.xml"))});
        // A refused import exits with code 1, leaves cotacao.xml unchanged and creates no
        // saida.xml.
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(mensagem), qPrintable(r.err));
        QCOMPARE(le(cotacao), original);
        QCOMPARE(nomes(dir), (QStringList{"cotacao.xml", "itens.xlsx"}));
    }
};

QTEST_GUILESS_MAIN(TestCliPlanilha)
#include "test_cli.moc"
