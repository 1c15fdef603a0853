// Check digits of the CNPJ, numeric and alphanumeric.

#include <QtTest>

#include "funcoes/validacnpj.h"

// Each row that validaCnpj_data adds runs validaCnpj once. The row's text goes through
// funcoes::ValidaCNPJ, and the result must equal the row's expected flag.
class TestValidaCnpj : public QObject {
    Q_OBJECT

  private slots:
    void validaCnpj_data();
    void validaCnpj();
};

void TestValidaCnpj::validaCnpj_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("numeric") << "11222333000181" << true;
    QTest::newRow("another numeric") << "60746948000112" << true;
    QTest::newRow("wrong second digit") << "11222333000180" << false;
    QTest::newRow("wrong first digit") << "11222333000171" << false;
    // Every weighted sum is 0 here, so both remainders are 0, both check digits come out 0 and the
    // row passes.
    QTest::newRow("fourteen zeros pass") << "00000000000000" << true;
    // A remainder of 0 or 1 makes the check digit 0, not 11 or 10.
    QTest::newRow("check digits from remainder 0") << "11111111000000" << true;
    // Twelve ones give 58, and 58 mod 11 = 3, so the first digit is 11 - 3 = 8. The second sum is
    // 62 + 8·2 = 78, and 78 mod 11 = 1, so the second digit is 0.
    QTest::newRow("second digit from remainder 1") << "11111111111180" << true;
    QTest::newRow("remainder 1 is not digit 10") << "11111111111181" << false;
    // Letters carry values of their own in the weighted sums, so twelve A's cannot stand for
    // zeros.
    QTest::newRow("alphanumeric") << "12ABC34501DE35" << true;
    QTest::newRow("alphanumeric, wrong digit") << "12ABC34501DE36" << false;
    QTest::newRow("all letters") << "ZZZZZZZZZZZZ62" << true;
    QTest::newRow("letters are not zero") << "AAAAAAAAAAAA00" << false;
    QTest::newRow("letters checked as upper case only") << "12abc34501de35" << false;
    QTest::newRow("letter as check digit") << "12ABC34501DEA5" << false;
    // Separators are not stripped, so the formatted form fails.
    QTest::newRow("punctuation is not read past") << "11.222.333/0001-81" << false;
    QTest::newRow("thirteen characters") << "1122233300018" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank inside") << "11222 33000181" << false;
    // Anything after the fourteenth character is ignored.
    QTest::newRow("only the first fourteen are read") << "11222333000181XYZ" << true;
}

void TestValidaCnpj::validaCnpj() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(funcoes::ValidaCNPJ(text.toStdString()), valid);
}

QTEST_GUILESS_MAIN(TestValidaCnpj)
#include "test_validacnpj.moc"
