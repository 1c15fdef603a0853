// Amounts in words for the written proposal.

#include <QtTest>

#include <limits>

#include "printing/extenso.h"

using printing::TEvExtenso;

// Each slot ending in _data fills a table of rows. QtTest then runs the slot of the same name once
// per row, and that slot reads the columns back with QFETCH.
class TestExtenso : public QObject {
    Q_OBJECT

  private slots:
    void words_data();
    void words();
    void unitWordFollowsTheRoundedReais_data();
    void unitWordFollowsTheRoundedReais();
    void amountsWithoutWords_data();
    void amountsWithoutWords();
    void unwritableAmounts_data();
    void unwritableAmounts();
    void failedValueKeepsThePreviousOne();
    void currencyNames();
    void explicitNames();
};

// The rows cover "cem" against "cento" and teens, and how groups join: " e " before a last group
// below a hundred or a whole hundred, a comma otherwise. They also cover "de reais" after a round
// million or billion. Both ends are included: zero, and the first amount past twelve integer
// digits, which both give empty text.
void TestExtenso::words_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");

    // Zero writes no words at all, not "zero reais".
    QTest::newRow("0") << 0.0 << "";
    QTest::newRow("0.01") << 0.01 << "um centavo";
    QTest::newRow("0.10") << 0.10 << "dez centavos";
    QTest::newRow("0.15") << 0.15 << "quinze centavos";
    QTest::newRow("0.50") << 0.50 << "cinquenta centavos";
    QTest::newRow("1") << 1.0 << "um real";
    QTest::newRow("1.01") << 1.01 << "um real e um centavo";
    QTest::newRow("1.50") << 1.50 << "um real e cinquenta centavos";
    QTest::newRow("2") << 2.0 << "dois reais";
    QTest::newRow("21") << 21.0 << "vinte e um reais";
    QTest::newRow("100") << 100.0 << "cem reais";
    QTest::newRow("101") << 101.0 << "cento e um reais";
    QTest::newRow("110") << 110.0 << "cento e dez reais";
    QTest::newRow("115") << 115.0 << "cento e quinze reais";
    QTest::newRow("999") << 999.0 << "novecentos e noventa e nove reais";
    // The thousand keeps its "um", unlike the hundred, which is "cem" alone.
    QTest::newRow("1 000") << 1000.0 << "um mil reais";
    QTest::newRow("1 001") << 1001.0 << "um mil e um reais";
    QTest::newRow("1 100") << 1100.0 << "um mil e cem reais";
    QTest::newRow("1 234.56") << 1234.56
                              << "um mil, duzentos e trinta e quatro reais e cinquenta e seis "
                                 "centavos";
    QTest::newRow("100 000") << 100000.0 << "cem mil reais";
    QTest::newRow("101 000") << 101000.0 << "cento e um mil reais";
    QTest::newRow("123 456.78") << 123456.78
                                << "cento e vinte e três mil, quatrocentos e cinquenta e seis "
                                   "reais e setenta e oito centavos";
    // "de" comes in only when nothing below the million is written. 1 000 001 has a units group
    // after the million, so it reads "um milhão e um reais" with no "de".
    QTest::newRow("1 000 000") << 1000000.0 << "um milhão de reais";
    QTest::newRow("1 000 001") << 1000001.0 << "um milhão e um reais";
    QTest::newRow("1 000 300") << 1000300.0 << "um milhão e trezentos reais";
    // 350 is neither below a hundred nor a whole hundred, so it joins with a comma. Its own "e"
    // sits inside the group.
    QTest::newRow("1 000 350") << 1000350.0 << "um milhão, trezentos e cinquenta reais";
    QTest::newRow("1 001 000") << 1001000.0 << "um milhão e um mil reais";
    QTest::newRow("1 002 003") << 1002003.0 << "um milhão, dois mil e três reais";
    QTest::newRow("1 100 100") << 1100100.0 << "um milhão, cem mil e cem reais";
    QTest::newRow("1 200 000") << 1200000.0 << "um milhão e duzentos mil reais";
    // Cents after the million do not drop the "de": the reais part alone decides it.
    QTest::newRow("2 000 000.50") << 2000000.50 << "dois milhões de reais e cinquenta centavos";
    QTest::newRow("1 000 000 000") << 1000000000.0 << "um bilhão de reais";
    QTest::newRow("1 001 000 000") << 1001000000.0 << "um bilhão e um milhão de reais";
    QTest::newRow("1 001 000 005") << 1001000005.0 << "um bilhão, um milhão e cinco reais";
    QTest::newRow("1 250 000 000")
        << 1250000000.0 << "um bilhão, duzentos e cinquenta milhões de reais";
    // This is the largest writable amount, twelve nines and ninety-nine cents. Every group is
    // joined by a comma because each last group, 999, is not a whole hundred.
    QTest::newRow("999 999 999 999.99")
        << 999999999999.99
        << "novecentos e noventa e nove bilhões, novecentos e noventa e nove milhões, novecentos e "
           "noventa e nove mil, novecentos e noventa e nove reais e noventa e nove centavos";
    // One cent more than the row above gives empty text rather than an exception, as
    // amountsWithoutWords also checks.
    QTest::newRow("1 000 000 000 000") << 1e12 << "";
    // Teens only after a tens digit 1 with a units digit; 10 is "dez".
    QTest::newRow("17 010") << 17010.0 << "dezessete mil e dez reais";
    // A cent rounds half away from zero from the amount's 18 significant digits.
    QTest::newRow("half a cent") << 0.005 << "um centavo";
}

// Each row is checked through three entry points that must agree: SetValue then Text, GetExtenso
// on the same object, and the free function TavornelExtenso.
void TestExtenso::words() {
    QFETCH(double, amount);
    QFETCH(QString, text);
    TEvExtenso extenso;
    extenso.SetValue(amount);
    QCOMPARE(QString::fromStdString(extenso.Text()), text);
    QCOMPARE(QString::fromStdString(extenso.GetExtenso(amount)), text);
    QCOMPARE(QString::fromStdString(printing::TavornelExtenso(amount)), text);
}

// Rounding to cents comes first and the unit word is chosen after it. 1.999 rounds to 2,00, so it
// reads "dois reais" with no cents. 1.994 rounds to 1,99 and keeps the singular "real".
void TestExtenso::unitWordFollowsTheRoundedReais_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    // These amounts round up to a whole real; the words name what the figures show.
    QTest::newRow("0.999 shows 1,00") << 0.999 << "um real";
    QTest::newRow("1.999 shows 2,00") << 1.999 << "dois reais";
    QTest::newRow("1.994 stays below two") << 1.994 << "um real e noventa e nove centavos";
}

// Only the free function is checked for these rows.
void TestExtenso::unitWordFollowsTheRoundedReais() {
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(printing::TavornelExtenso(amount)), text);
}

// These amounts give empty text without throwing. 0.004 rounds to zero cents. -0.0 counts as zero,
// not as a negative amount. 999999999999.999 rounds up to 1e12, which is out of range.
void TestExtenso::amountsWithoutWords_data() {
    QTest::addColumn<double>("amount");
    QTest::newRow("below half a cent") << 0.004;
    QTest::newRow("negative zero") << -0.0;
    QTest::newRow("a trillion and more") << 5e15;
    QTest::newRow("rounds up to a trillion") << 999999999999.999;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
}

// Both calls are checked for an empty string and no exception.
void TestExtenso::amountsWithoutWords() {
    QFETCH(double, amount);
    TEvExtenso extenso;
    QCOMPARE(extenso.GetExtenso(amount), std::string());
    QCOMPARE(printing::TavornelExtenso(amount), std::string());
}

// Negative amounts and NaN cannot be written. -1e12 fails here while 1e12 gives empty text, so the
// sign is rejected whatever the size.
void TestExtenso::unwritableAmounts_data() {
    QTest::addColumn<double>("amount");
    QTest::newRow("-12.34") << -12.34;
    QTest::newRow("minus one cent") << -0.01;
    QTest::newRow("a sign past twelve digits") << -1e11;
    QTest::newRow("minus a trillion") << -1e12;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
}

// GetExtenso and SetValue throw ErroExtenso. TavornelExtenso catches the failure and returns a
// fixed message instead.
void TestExtenso::unwritableAmounts() {
    QFETCH(double, amount);
    TEvExtenso extenso;
    QVERIFY_THROWS_EXCEPTION(printing::ErroExtenso, extenso.GetExtenso(amount));
    QVERIFY_THROWS_EXCEPTION(printing::ErroExtenso, extenso.SetValue(amount));
    QCOMPARE(QString::fromStdString(printing::TavornelExtenso(amount)),
             QStringLiteral("Erro ao gerar o extenso!"));
}

// A SetValue that throws leaves the stored value and its text from the last good call. Value is
// compared as a long double.
void TestExtenso::failedValueKeepsThePreviousOne() {
    TEvExtenso extenso;
    extenso.SetValue(21);
    QVERIFY_THROWS_EXCEPTION(printing::ErroExtenso, extenso.SetValue(-5));
    QCOMPARE(extenso.Value(), 21.0L);
    QCOMPARE(QString::fromStdString(extenso.Text()), QStringLiteral("vinte e um reais"));
}

// The default names are four: the unit's singular and plural, then the hundredth's singular and
// plural.
void TestExtenso::currencyNames() {
    TEvExtenso extenso;
    QCOMPARE(extenso.Currency(),
             (std::vector<std::string>{"real", "reais", "centavo", "centavos"}));
    extenso.SetValue(2.5);
    // Two names replace the unit's; the hundredth keeps its names, and Text follows at once.
    extenso.SetCurrency({"dólar", "dólares"});
    QCOMPARE(QString::fromStdString(extenso.Text()),
             QStringLiteral("dois dólares e cinquenta centavos"));
    // 1.01 needs the singular of both the unit and the hundredth.
    extenso.SetValue(1.01);
    QCOMPARE(QString::fromStdString(extenso.Text()), QStringLiteral("um dólar e um centavo"));
    // Names past the fourth are ignored.
    extenso.SetCurrency({"euro", "euros", "cêntimo", "cêntimos", "sobra"});
    // The stored list is cut to four, so Currency reports four names after five were given.
    QCOMPARE(extenso.Currency().size(), size_t{4});
    QCOMPARE(QString::fromStdString(extenso.Text()), QStringLiteral("um euro e um cêntimo"));
    // The report function always uses the default names.
    QCOMPARE(QString::fromStdString(printing::TavornelExtenso(1.01)),
             QStringLiteral("um real e um centavo"));
}

// GetExtensoFmt takes the four names on each call, so it works on a const object without touching
// its currency list.
void TestExtenso::explicitNames() {
    const TEvExtenso extenso;
    QCOMPARE(QString::fromStdString(
                 extenso.GetExtensoFmt(1000000.02, "peso", "pesos", "centavo", "centavos")),
             QStringLiteral("um milhão de pesos e dois centavos"));
    // With zero cents the hundredth names never appear, so "c" and "cs" leave no trace in the
    // text.
    QCOMPARE(QString::fromStdString(extenso.GetExtensoFmt(1, "peso", "pesos", "c", "cs")),
             QStringLiteral("um peso"));
}

// The words test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestExtenso)
#include "test_extenso.moc"
