// Brazilian display of numbers, dates and times, and numbers typed by a person.

#include <QtTest>

#include <cmath>
#include <limits>

#include "dataset/datetime.h"
#include "dataset/format.h"
#include "funcoes/formato.h"

// Output uses the Brazilian separators throughout: a dot for thousands and a comma for decimals.
class TestFormat : public QObject {
    Q_OBJECT

  private slots:
    void formatFloat_data();
    void formatFloat();
    void formataMoeda();
    void formatDate_data();
    void formatDate();
    void formatTime_data();
    void formatTime();
    void parseNumber_data();
    void parseNumber();
};

void TestFormat::formatFloat_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // The program's own patterns come from funcoes, so a change to any of them shows up in these
    // rows.
    const QString valor = QString::fromLatin1(funcoes::kFormatoValor);
    const QString qtd = QString::fromLatin1(funcoes::kFormatoQuantidade);
    const QString perc = QString::fromLatin1(funcoes::kFormatoPercentual);
    const QString lote = QString::fromLatin1(funcoes::kFormatoTotalLote);
    const QString moeda = QString::fromLatin1(funcoes::kFormatoMoeda);

    // For prices the decimals grow from two up to five only as far as the value needs: 1234.5 gets
    // a padded zero, and 0.123456 is rounded at the fifth decimal.
    QTest::newRow("price: at least two decimals") << valor << 1234.5 << "1.234,50";
    QTest::newRow("price: at most five decimals") << valor << 0.123456 << "0,12346";
    QTest::newRow("price: three decimals kept") << valor << 1234567.891 << "1.234.567,891";
    QTest::newRow("price: negative section") << valor << -1234.5 << "-1.234,50";
    QTest::newRow("price: zero") << valor << 0.0 << "0,00";
    // A negative value that rounds to zero is shown without its minus.
    QTest::newRow("price: negative that shows as zero") << valor << -0.000001 << "0,00";
    QTest::newRow("quantity: whole, no separator") << qtd << 10.0 << "10";
    QTest::newRow("quantity: thousands") << qtd << 1000.0 << "1.000";
    QTest::newRow("quantity: one decimal") << qtd << 2.5 << "2,5";
    // 0.000004 rounds to zero at the fifth decimal, and the quantity pattern then shows a bare 0.
    QTest::newRow("quantity: below the fifth decimal") << qtd << 0.000004 << "0";
    QTest::newRow("quantity: negative") << qtd << -0.25 << "-0,25";
    QTest::newRow("percentage: at most two") << perc << 33.3333 << "33,33";
    // 0.125 is exact in binary, so it is a true half and rounds away from zero.
    QTest::newRow("percentage: exact half") << perc << 0.125 << "0,13";
    QTest::newRow("percentage: stored above the half") << perc << 12.345 << "12,35";
    QTest::newRow("lot total: exactly two") << lote << 7.0 << "7,00";
    // 2.675 and 1.005 are stored just below their halves, so both round down, unlike 12.345 above,
    // which is stored just above its half.
    QTest::newRow("lot total: stored below the half") << lote << 2.675 << "2,67";
    QTest::newRow("lot total: 1.005 is stored below") << lote << 1.005 << "1,00";
    // The lot total pattern has one section, so the minus comes with the value; money instead puts
    // the minus before the symbol.
    QTest::newRow("lot total: single section minus") << lote << -1234.567 << "-1.234,57";
    QTest::newRow("lot total: huge") << lote << 1e20 << "100.000.000.000.000.000.000,00";
    QTest::newRow("money") << moeda << 1021.0 << "R$ 1.021,00";
    QTest::newRow("money: zero") << moeda << 0.0 << "R$ 0,00";
    QTest::newRow("money: minus before the symbol") << moeda << -5.0 << "-R$ 5,00";
    QTest::newRow("money: millions") << moeda << 1234567.899 << "R$ 1.234.567,90";
    // 999.995 is stored as 999.99500000000000454..., so it rounds up into a new group.
    QTest::newRow("money: carry into thousands") << moeda << 999.995 << "R$ 1.000,00";
    // Quoted text is copied as written after the number.
    QTest::newRow("quoted suffix") << "0.00' kg'" << 1.5 << "1,50 kg";
    // A third section replaces the whole output when the value is zero.
    QTest::newRow("zero section") << "#,0.00;-#,0.00;\"zero\"" << 0.0 << "zero";
    // With only '#' before the point, 0.5 loses its leading zero.
    QTest::newRow("no integer placeholder zero") << "#.##" << 0.5 << ",5";
    QTest::newRow("minimum integer digits") << "000" << 7.0 << "007";
    // With no pattern the shortest text is used: 0.1 + 0.2 shows as 0,3 even though its double is
    // not exactly 0.3, and neither grouping nor trailing zeros appear.
    QTest::newRow("no pattern: short") << QString() << 0.1 + 0.2 << "0,3";
    QTest::newRow("no pattern: no grouping") << QString() << 1234.5 << "1234,5";
    QTest::newRow("no pattern: negative whole") << QString() << -2.0 << "-2";
    QTest::newRow("no pattern: zero") << QString() << 0.0 << "0";
    QTest::newRow("no pattern: small stays fixed") << QString() << 0.00001 << "0,00001";
    // Very small and very large values switch to an exponent written with E, still with the
    // decimal comma.
    QTest::newRow("no pattern: tiny is scientific") << QString() << 1.5e-7 << "1,5E-7";
    QTest::newRow("no pattern: huge is scientific") << QString() << 1e20 << "1E20";
    // NaN and the infinities give an empty string.
    QTest::newRow("not a number") << valor << std::numeric_limits<double>::quiet_NaN() << "";
    QTest::newRow("minus infinity") << valor << -std::numeric_limits<double>::infinity() << "";
}

void TestFormat::formatFloat() {
    QFETCH(QString, pattern);
    QFETCH(double, value);
    QFETCH(QString, expected);
    const std::string p = pattern.toStdString();
    QCOMPARE(QString::fromStdString(dataset::formatFloat(p, value)), expected);
    // The two formatters must agree on every row.
    QCOMPARE(QString::fromStdString(funcoes::FormatFloat(p, value)), expected);
}

void TestFormat::formataMoeda() {
    QCOMPARE(QString::fromStdString(funcoes::FormataMoeda(1021)), QStringLiteral("R$ 1.021,00"));
    // -0.004 rounds to zero, and zero is shown without a minus.
    QCOMPARE(QString::fromStdString(funcoes::FormataMoeda(-0.004)), QStringLiteral("R$ 0,00"));
}

void TestFormat::formatDate_data() {
    QTest::addColumn<int>("dayCount");
    QTest::addColumn<QString>("expected");
    QTest::newRow("day zero") << 0 << "30/12/1899";
    // 45351 is 29/02/2024, so 45356, five days later, is 05/03/2024.
    QTest::newRow("a fill date") << 45356 << "05/03/2024";
    QTest::newRow("leap day") << 45351 << "29/02/2024";
    QTest::newRow("first day of year 1") << dataset::kEmptyDate + 1 << "01/01/0001";
    // kEmptyDate shows as empty text, while the day after it is 01/01/0001.
    QTest::newRow("the date edit's empty date") << dataset::kEmptyDate << "";
}

void TestFormat::formatDate() {
    QFETCH(int, dayCount);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(dataset::formatDate(dayCount)), expected);
}

void TestFormat::formatTime_data() {
    QTest::addColumn<int>("msecs");
    QTest::addColumn<QString>("expected");
    QTest::newRow("midnight") << 0 << "00:00:00";
    // 45296789 ms is 12 h (43200000 ms), 34 min (2040000 ms) and 56 s (56000 ms), plus 789 ms that
    // are dropped.
    QTest::newRow("milliseconds are cut, not rounded") << 45296789 << "12:34:56";
    QTest::newRow("last millisecond of the day") << dataset::kMsecsPerDay - 1 << "23:59:59";
    // Times are taken modulo a day, so kMsecsPerDay shows as midnight and -1000 as one second
    // before it.
    QTest::newRow("a whole day wraps") << dataset::kMsecsPerDay << "00:00:00";
    QTest::newRow("negative wraps into the day") << -1000 << "23:59:59";
}

void TestFormat::formatTime() {
    QFETCH(int, msecs);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(dataset::formatTime(msecs)), expected);
}

void TestFormat::parseNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("expected");

    // Dots and the comma are read as Brazilian separators; a lone dot with no comma counts as a
    // decimal point, but two or more dots group thousands.
    QTest::newRow("decimal comma") << "1234,56" << true << 1234.56;
    QTest::newRow("thousands dots and comma") << "1.234.567,89" << true << 1234567.89;
    QTest::newRow("decimal point") << "1234.56" << true << 1234.56;
    QTest::newRow("one dot is a decimal point") << "1.234" << true << 1.234;
    QTest::newRow("several dots group thousands") << "1.234.567" << true << 1234567.0;
    QTest::newRow("negative") << "-2,5" << true << -2.5;
    QTest::newRow("plus sign") << "+3" << true << 3.0;
    QTest::newRow("blanks around") << "  7 " << true << 7.0;
    QTest::newRow("no integer digits") << ",5" << true << 0.5;
    QTest::newRow("nothing after the comma") << "5," << true << 5.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("only blanks") << "   " << false << 0.0;
    QTest::newRow("only a comma") << "," << false << 0.0;
    QTest::newRow("letters") << "abc" << false << 0.0;
    QTest::newRow("two commas") << "1,2,3" << false << 0.0;
    // Once dots group, each group after the first must have three digits, so 12.34,5 and 1.23.456
    // are refused.
    QTest::newRow("bad grouping") << "12.34,5" << false << 0.0;
    QTest::newRow("group of two after a dot") << "1.23.456" << false << 0.0;
    // A comma followed by a dot is refused rather than read in the English way.
    QTest::newRow("english grouping") << "1,234.56" << false << 0.0;
    QTest::newRow("two signs") << "--1" << false << 0.0;
    // Only digits, one sign, one separator pattern and blanks at the ends are accepted; exponents,
    // symbols, inner blanks and words such as inf are refused.
    QTest::newRow("exponent") << "1e5" << false << 0.0;
    QTest::newRow("currency symbol") << "R$ 5" << false << 0.0;
    QTest::newRow("blank inside") << "1 000" << false << 0.0;
    QTest::newRow("infinity") << "inf" << false << 0.0;
    // A 1 followed by 400 zeros is beyond the range of a double and is refused.
    QTest::newRow("too large") << ("1" + QString(400, u'0')) << false << 0.0;
}

void TestFormat::parseNumber() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, expected);
    // -99 is a value that no accepted row produces.
    double out = -99;
    QCOMPARE(dataset::parseNumber(text.toStdString(), out), ok);
    QCOMPARE(out, ok ? expected : -99.0);  // a refused text leaves the output alone
}

QTEST_GUILESS_MAIN(TestFormat)
#include "test_format.moc"
