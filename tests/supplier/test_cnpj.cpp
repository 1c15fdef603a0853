// The CNPJ edit: what entering and leaving it do to its text.

#include <QtTest>

#include "supplier/cnpj.h"

using supplier::SaidaCnpj;

// Registers SaidaCnpj with Qt's meta-type system, which addColumn<SaidaCnpj> and QFETCH(SaidaCnpj,
// ...) need in order to hold it as test data.
Q_DECLARE_METATYPE(SaidaCnpj)

class TestCnpj : public QObject {
    Q_OBJECT

  private slots:
    void paraEdicao_data();
    void paraEdicao();
    void aoSair_data();
    void aoSair();
    void reenteringAStoredCnpjGivesItBack_data();
    void reenteringAStoredCnpjGivesItBack();
};

// The expected text is the stored CNPJ with every character that is not a letter or digit dropped
// and letters upper-cased. No length is enforced at this step, as the eight-character
// blank-and-symbol row shows.
void TestCnpj::paraEdicao_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("offered");
    QTest::newRow("punctuation removed") << "11.222.333/0001-81"
                                         << "11222333000181";
    QTest::newRow("letters upper-cased") << "12.abc.345/01de-35"
                                         << "12ABC34501DE35";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("blanks and symbols dropped") << " 11 222*333 "
                                                << "11222333";
}

void TestCnpj::paraEdicao() {
    QFETCH(QString, stored);
    QFETCH(QString, offered);
    QCOMPARE(QString::fromStdString(supplier::cnpjParaEdicao(stored.toStdString())), offered);
}

// Each row gives the typed text, the outcome expected on leaving the edit and the text the field
// should then hold, which is empty whenever the outcome is not Aceito.
void TestCnpj::aoSair_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<SaidaCnpj>("saida");
    QTest::addColumn<QString>("field");

    QTest::newRow("valid digits") << "11222333000181" << SaidaCnpj::Aceito << "11.222.333/0001-81";
    QTest::newRow("wrong last digit") << "11222333000180" << SaidaCnpj::Recusado << "";
    QTest::newRow("thirteen digits") << "1122233300018" << SaidaCnpj::Recusado << "";
    // One extra digit refuses the whole entry instead of trimming it to fourteen.
    QTest::newRow("fifteen digits are not cut") << "112223330001810" << SaidaCnpj::Recusado << "";
    QTest::newRow("fourteen zeros")
        << "00000000000000" << SaidaCnpj::Aceito << "00.000.000/0000-00";
    // Only empty or all-blank text counts as Vazio; punctuation alone, two rows down, is refused
    // rather than treated as empty.
    QTest::newRow("nothing typed") << "" << SaidaCnpj::Vazio << "";
    QTest::newRow("only blanks") << "   " << SaidaCnpj::Vazio << "";
    QTest::newRow("only punctuation") << "../-" << SaidaCnpj::Recusado << "";
    // Letters are accepted in the leading positions and come back upper-cased, but the
    // letter-as-check-digit row shows that the final position must be a digit.
    QTest::newRow("alphanumeric") << "12ABC34501DE35" << SaidaCnpj::Aceito << "12.ABC.345/01DE-35";
    QTest::newRow("alphanumeric typed in lower case")
        << "12abc34501de35" << SaidaCnpj::Aceito << "12.ABC.345/01DE-35";
    QTest::newRow("letter as check digit") << "12ABC34501DE3A" << SaidaCnpj::Recusado << "";
    QTest::newRow("already formatted")
        << "11.222.333/0001-81" << SaidaCnpj::Aceito << "11.222.333/0001-81";
    QTest::newRow("blanks around")
        << " 11222333000181 " << SaidaCnpj::Aceito << "11.222.333/0001-81";
}

void TestCnpj::aoSair() {
    QFETCH(QString, typed);
    QFETCH(SaidaCnpj, saida);
    QFETCH(QString, field);
    const auto result = supplier::cnpjAoSair(typed.toStdString());
    QCOMPARE(result.saida, saida);
    QCOMPARE(QString::fromStdString(result.texto), field);
}

void TestCnpj::reenteringAStoredCnpjGivesItBack_data() {
    QTest::addColumn<QString>("stored");
    QTest::newRow("numeric") << "11.222.333/0001-81";
    QTest::newRow("alphanumeric") << "12.ABC.345/01DE-35";
}

// For a stored value, what paraEdicao offers must be exactly fourteen characters. Left as is, it
// must be accepted and formatted back to the same stored text.
void TestCnpj::reenteringAStoredCnpjGivesItBack() {
    QFETCH(QString, stored);
    const std::string offered = supplier::cnpjParaEdicao(stored.toStdString());
    QCOMPARE(offered.size(), size_t{14});
    const auto result = supplier::cnpjAoSair(offered);
    QCOMPARE(result.saida, SaidaCnpj::Aceito);
    QCOMPARE(QString::fromStdString(result.texto), stored);
}

QTEST_GUILESS_MAIN(TestCnpj)
#include "test_cnpj.moc"
