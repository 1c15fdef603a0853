// Rounding of prices and totals: 18 significant digits first, then half away from zero.

#include <QtTest>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "funcoes/arredonda.h"
#include "funcoes/decimal.h"

Q_DECLARE_METATYPE(long double)

namespace {
long double parse(const QByteArray& text) {
    long double v = 0;
    const auto res = std::from_chars(text.constData(), text.constData() + text.size(), v);
    if (res.ec != std::errc()) qFatal("bad expected value %s", text.constData());
    return v;
}

// The rounding written the slow, obvious way: the library's 18 significant digits as text, cut
// with string operations. The program's own way avoids the library for speed.
std::string referencia(int decimals, long double value) {
    char buf[64];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 17);
    const std::string sci(buf, res.ptr);
    const int exponent = std::stoi(sci.substr(sci.find('e') + 1));
    const std::string digits = sci.substr(0, 1) + sci.substr(2, 17);
    const std::string sign = std::signbit(value) ? "-" : "";
    if (exponent >= 18) return sign + sci;
    // Lay the digits out as a plain decimal with plenty of zeros on both sides, then cut.
    const int lead = 40;
    std::string plain = std::string(lead, '0') + digits + std::string(60, '0');
    const int point = lead + exponent + 1;  // index where the integer part ends
    std::string kept = plain.substr(0, point + decimals);
    if (plain[point + decimals] >= '5') {
        int i = static_cast<int>(kept.size()) - 1;
        while (kept[i] == '9')
            kept[i--] = '0';
        ++kept[i];
    }
    std::string integer = kept.substr(0, point);
    integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size() - 1));
    const std::string fraction = kept.substr(point);
    const bool zero = integer == "0" && fraction.find_first_not_of('0') == std::string::npos;
    return (zero ? "" : sign) + integer + (decimals > 0 ? "." + fraction : "");
}

// Values of every magnitude a quotation can hold, with many of them at or next to a half.
std::vector<long double> amostra() {
    std::mt19937_64 gen(20260713);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 19), price(1, 99999999), qty(1, 50000);
    std::vector<long double> values;
    for (int i = 0; i < 6000; ++i) {
        values.push_back(mantissa(gen) * std::pow(10.0L, exponent(gen)));
        // A unit price of five decimals times a quantity, or a total over a quantity.
        const long double unit = static_cast<double>(price(gen) / 100000.0L);
        values.push_back(unit * qty(gen));
        values.push_back(static_cast<double>(unit * 1000) / qty(gen));
        // Halves of the fifth and second decimal, and the extended values around them.
        const long double half = (price(gen) + 0.5L) / (i % 2 ? 100000 : 100);
        values.push_back(half);
        values.push_back(std::nextafter(half, 0.0L));
        values.push_back(std::nextafter(half, 1e30L));
        values.push_back(static_cast<double>(half));
        values.push_back(-values[values.size() - 3]);
    }
    return values;
}
}  // namespace

class TestArredonda : public QObject {
    Q_OBJECT

  private slots:
    void arredonda_data();
    void arredonda();
    void resultIsNeverNegativeZero();
    void decimalsAboveEighteenActAsEighteen();
    void nonFiniteValuesComeBackUnchanged();
    void textoFixo_data();
    void textoFixo();
    void agreesWithTheSlowWayOverManyValues();
};

void TestArredonda::arredonda_data() {
    QTest::addColumn<int>("decimals");
    QTest::addColumn<long double>("value");
    QTest::addColumn<QByteArray>("expected");  // the decimal the result must be nearest to

    QTest::newRow("exact half rounds up") << 2 << 0.125L << QByteArray("0.13");
    QTest::newRow("five decimals, exact half") << 5 << 0.015625L << QByteArray("0.01563");
    QTest::newRow("negative half away from zero") << 5 << -0.015625L << QByteArray("-0.01563");
    // The double nearest 2.675 is 2.67499999999999982..., below the half.
    QTest::newRow("stored just below the half") << 2 << (long double)2.675 << QByteArray("2.67");
    QTest::newRow("whole value") << 5 << 1021.0L << QByteArray("1021");
    QTest::newRow("zero") << 5 << 0.0L << QByteArray("0");
    QTest::newRow("below the last decimal's half") << 5 << 0.000004L << QByteArray("0");
    QTest::newRow("at the last decimal's half") << 5 << 0.000005L << QByteArray("0.00001");
    // The values a total of 10 over a quantity of 3 goes through.
    QTest::newRow("quotient in extended") << 5 << 10.0L / 3 << QByteArray("3.33333");
    QTest::newRow("product back") << 5 << (long double)3.33333 * 3 << QByteArray("9.99999");
    // A 10 % discount on 100 over a quantity of 7.
    QTest::newRow("discounted total") << 5 << ((100.0L - 10) / 100) * 100 << QByteArray("90");
    QTest::newRow("unit price of the discount") << 5 << 90.0L / 7 << QByteArray("12.85714");
    QTest::newRow("total of that price")
        << 5 << (long double)12.85714 * 7 << QByteArray("89.99998");
    QTest::newRow("surcharge") << 5 << ((5.0L + 100) / 100) * 200 << QByteArray("210");
    QTest::newRow("two decimals of a lot total")
        << 2 << (long double)1234.565 << QByteArray("1234.57");
    // The largest extended below 0.5 is 0.4999999999999999999864..., which has 18 significant
    // digits 500000000000000000: the half then rounds away from zero.
    QTest::newRow("eighteen digits before the cut")
        << 0 << std::nextafter(0.5L, 0.0L) << QByteArray("1");
    // 19 significant digits ending in an exact 5: half to even at the eighteenth digit.
    QTest::newRow("half to even keeps an even digit")
        << 1 << 12345678901234567.25L << QByteArray("12345678901234567.2");
    QTest::newRow("half to even raises an odd digit")
        << 1 << 12345678901234567.75L << QByteArray("12345678901234567.8");
    // More than 18 integer digits: only 18 significant digits survive, whatever the decimals.
    QTest::newRow("scientific above 18 integer digits")
        << 2 << 123456789012345678912.0L << QByteArray("123456789012345679000");
    QTest::newRow("exactly 18 integer digits stay fixed")
        << 0 << 123456789012345678.4L << QByteArray("123456789012345678");
    QTest::newRow("negative scientific")
        << 5 << -1.0e25L / 3 << QByteArray("-3333333333333333330000000");
}

void TestArredonda::arredonda() {
    QFETCH(int, decimals);
    QFETCH(long double, value);
    QFETCH(QByteArray, expected);
    const long double result = funcoes::Arredonda(static_cast<uint8_t>(decimals), value);
    QCOMPARE(result, parse(expected));
    // What a float field stores.
    QCOMPARE(static_cast<double>(result), std::stod(expected.toStdString()));
}

void TestArredonda::resultIsNeverNegativeZero() {
    const long double r = funcoes::Arredonda(2, -0.001L);
    QCOMPARE(r, 0.0L);
    QVERIFY(!std::signbit(r));
    QVERIFY(!std::signbit(funcoes::Arredonda(5, -0.0L)));
}

void TestArredonda::decimalsAboveEighteenActAsEighteen() {
    const long double third = 1.0L / 3;
    QCOMPARE(funcoes::Arredonda(200, third), funcoes::Arredonda(18, third));
    QCOMPARE(funcoes::Arredonda(18, third), parse("0.333333333333333333"));
}

void TestArredonda::nonFiniteValuesComeBackUnchanged() {
    const long double inf = std::numeric_limits<long double>::infinity();
    QCOMPARE(funcoes::Arredonda(5, inf), inf);
    QCOMPARE(funcoes::Arredonda(5, -inf), -inf);
    QVERIFY(std::isnan(funcoes::Arredonda(5, std::numeric_limits<long double>::quiet_NaN())));
}

void TestArredonda::textoFixo_data() {
    QTest::addColumn<int>("decimals");
    QTest::addColumn<long double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("pads the decimals") << 2 << 1021.0L << QStringLiteral("1021.00");
    QTest::newRow("no decimals, no separator") << 0 << 2.5L << QStringLiteral("3");
    QTest::newRow("leading zero kept") << 5 << 0.015625L << QStringLiteral("0.01563");
    QTest::newRow("no minus on zero") << 2 << -0.004L << QStringLiteral("0.00");
    QTest::newRow("negative") << 2 << -1234.565L << QStringLiteral("-1234.57");
    QTest::newRow("carry into a new digit") << 2 << 999.995L << QStringLiteral("1000.00");
    QTest::newRow("scientific") << 2 << 1.0e20L << QStringLiteral("1.00000000000000000e+20");
    QTest::newRow("not a number") << 2 << std::numeric_limits<long double>::quiet_NaN()
                                  << QStringLiteral("NAN");
    QTest::newRow("minus infinity")
        << 2 << -std::numeric_limits<long double>::infinity() << QStringLiteral("-INF");
}

void TestArredonda::textoFixo() {
    QFETCH(int, decimals);
    QFETCH(long double, value);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(funcoes::TextoFixo(value, static_cast<uint8_t>(decimals))),
             expected);
}

void TestArredonda::agreesWithTheSlowWayOverManyValues() {
    int checked = 0;
    for (const long double value : amostra()) {
        for (const int decimals : {0, 2, 5, 10}) {
            const std::string expected = referencia(decimals, value);
            const std::string text = funcoes::TextoFixo(value, static_cast<uint8_t>(decimals));
            if (text != expected) {
                QFAIL(qPrintable(QStringLiteral("TextoFixo(%1, %2) gave %3, expected %4")
                                     .arg(static_cast<double>(value), 0, 'g', 21)
                                     .arg(decimals)
                                     .arg(QString::fromStdString(text))
                                     .arg(QString::fromStdString(expected))));
            }
            const long double rounded = funcoes::Arredonda(static_cast<uint8_t>(decimals), value);
            if (rounded != parse(QByteArray::fromStdString(expected))) {
                QFAIL(qPrintable(QStringLiteral("Arredonda(%1, %2) differs from %3")
                                     .arg(decimals)
                                     .arg(static_cast<double>(value), 0, 'g', 21)
                                     .arg(QString::fromStdString(expected))));
            }
            ++checked;
        }
    }
    QVERIFY(checked > 100000);
}

QTEST_GUILESS_MAIN(TestArredonda)
#include "test_arredonda.moc"
