// Text in Windows-1252, cut to the field's size by characters, and the day-count calendar.

#include <QtTest>

#include "dataset/codepage.h"
#include "dataset/datetime.h"
#include "dataset/table.h"

using namespace dataset;

// The field tests each build their own Table with createDataSet, add a record with append (or
// reopen it with edit), set fields, post, and read back through the same field accessors.
class TestText : public QObject {
    Q_OBJECT
  private slots:
    // Each row pairs the typed text and field size with the Windows-1252 bytes stored and the text
    // read back; the size counts characters, and each accented letter is stored as one byte.
    void storedAsWindows1252_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("accents") << "Atualização" << 20 << QByteArray("Atualiza\xe7\xe3o")
                                 << "Atualização";
        // "ÇÃOÉ" is seven bytes in UTF-8, so a cut at three bytes would split the Ã; a size of 3
        // keeps the three characters ÇÃO and drops the É.
        QTest::newRow("cut by characters") << "ÇÃOÉ" << 3 << QByteArray("\xc7\xc3O") << "ÇÃO";
        QTest::newRow("euro and quotes")
            << "€ “x”" << 10 << QByteArray("\x80 \x93x\x94") << "€ “x”";
        // Each character outside the code page becomes a single '?', the four-byte emoji included,
        // and that '?' is also what is read back.
        QTest::newRow("outside the code page")
            << "Ωmega 😀" << 10 << QByteArray("?mega ?") << "?mega ?";
        QTest::newRow("exact size") << "ABCDEFGH" << 8 << QByteArray("ABCDEFGH") << "ABCDEFGH";
    }
    void storedAsWindows1252() {
        QFETCH(QString, typed);
        QFETCH(int, size);
        QFETCH(QByteArray, stored);
        QFETCH(QString, readBack);
        Table t;
        t.createDataSet({FieldDef::string("S", size)});
        t.append();
        t["S"].setString(typed.toStdString());
        t.post();
        // asRawText gives the stored bytes as they are, while asString converts them back to UTF-8
        // for the second check.
        QCOMPARE(QByteArray::fromStdString(std::string(t["S"].asRawText())), stored);
        QCOMPARE(QString::fromStdString(t["S"].asString()), readBack);
    }

    // UTF-8 and UTF-16 as the packet forms carry wide text: what cannot be converted becomes
    // U+FFFD, everything else comes back as it was.
    void utf16RoundTrip_data() {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<QByteArray>("back");
        QTest::newRow("accents") << QByteArray("Atualização") << QByteArray("Atualização");
        QTest::newRow("outside the basic plane") << QByteArray("x😀y") << QByteArray("x😀y");
        QTest::newRow("cut sequence") << QByteArray("a\xC3") << QByteArray("a\xEF\xBF\xBD");
        QTest::newRow("bad continuation")
            << QByteArray("\xC3" "A") << QByteArray("\xEF\xBF\xBD" "A");
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF")
                                        << QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD");
        QTest::newRow("encoded surrogate")
            << QByteArray("\xED\xA0\x80")
            << QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    }
    void utf16RoundTrip() {
        QFETCH(QByteArray, utf8);
        QFETCH(QByteArray, back);
        // The text goes to UTF-16LE and back; each bad byte yields one replacement here, so the
        // overlong pair gives two and the encoded surrogate three.
        const std::string units = utf8ToUtf16le(utf8.toStdString());
        QCOMPARE(QByteArray::fromStdString(utf16leToUtf8(units)), back);
        // A lone surrogate in UTF-16 becomes U+FFFD too.
        QCOMPARE(QByteArray::fromStdString(utf16leToUtf8(std::string("\x00\xD8", 2))),
                 QByteArray("\xEF\xBF\xBD"));
    }

    void rawTextIsCutToo() {
        Table t;
        t.createDataSet({FieldDef::string("LOTE", 8), FieldDef::of("M", FieldType::Memo)});
        t.append();
        // The memo field is given no size, and all 1500 characters survive the post, while LOTE
        // keeps only its first 8.
        const std::string longText(1500, 'x');
        t["LOTE"].setRawText("LOTE 01 - materiais");
        t["M"].setRawText(longText);
        t.post();
        // Cut at 8 characters, "LOTE 01 - materiais" keeps its trailing space; the result is not
        // trimmed.
        QCOMPARE(t["LOTE"].asString(), std::string("LOTE 01 "));
        QCOMPARE(t["M"].asString().size(), size_t(1500));
        t.edit();
        // An empty string leaves the field null rather than holding an empty value.
        t["LOTE"].setString("");
        t.post();
        QVERIFY(t["LOTE"].isNull());
    }

    void dayCounts_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("count");
        // Day counts start at 30/12/1899 as 0, so 1/1/1900 is 2; earlier days go negative, down to
        // -693593 for 1/1/0001.
        QTest::newRow("day zero") << 1899 << 12 << 30 << 0;
        QTest::newRow("first of 1900") << 1900 << 1 << 1 << 2;
        QTest::newRow("leap day 2024") << 2024 << 2 << 29 << 45351;
        QTest::newRow("year one") << 1 << 1 << 1 << -693593;
        QTest::newRow("before day zero") << 1899 << 12 << 29 << -1;
    }
    void dayCounts() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(int, count);
        // Each row is checked both ways: encodeDate gives the count, and decodeDate rebuilds the
        // same year, month and day from it.
        QCOMPARE(encodeDate(year, month, day), count);
        const auto c = decodeDate(count);
        QCOMPARE(c.year, year);
        QCOMPARE(c.month, month);
        QCOMPARE(c.day, day);
    }

    void datesAndTimesThroughFields() {
        Table t;
        t.createDataSet({FieldDef::of("D", FieldType::Date), FieldDef::of("H", FieldType::Time)});
        t.append();
        // The text is read day first, so "05/03/2024" is 5 March 2024.
        t["D"].setString("05/03/2024");
        t["H"].setString("14:30:05");
        t.post();
        QCOMPARE(t["D"].asDate(), encodeDate(2024, 3, 5));
        QCOMPARE(t["D"].asString(), std::string("05/03/2024"));
        QCOMPARE(t["H"].asTime(), encodeTime(14, 30, 5));
        QCOMPARE(dayOfWeek(encodeDate(2024, 3, 5)), 3);  // a Tuesday
        // kEmptyDate is the count of the day just before 1/1/0001.
        QCOMPARE(kEmptyDate, encodeDate(1, 1, 1) - 1);
        t.edit();
        // 31/02/2024 does not exist, so setString throws DatasetError, and the field keeps 5
        // March.
        QVERIFY_THROWS_EXCEPTION(DatasetError, t["D"].setString("31/02/2024"));
        QCOMPARE(t["D"].asDate(), encodeDate(2024, 3, 5));
    }
};

QTEST_GUILESS_MAIN(TestText)
#include "test_text.moc"
