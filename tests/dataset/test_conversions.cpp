// What a field stores for what it is given: field type x given value -> stored value or the
// refusal in Portuguese; the one rule that completes short years; the texts of stored values.

#include <QtTest>

#include <limits>

#include "dataset/conversions.h"
#include "dataset/datetext.h"
#include "dataset/table.h"

using namespace dataset;

namespace {

constexpr int kYear = 2026;

// "integer4", "unsigned1", "string3", "float", "date"...: a field named after its first letter.
FieldDef fieldOf(const QString& type) {
    const std::string t = type.toStdString();
    const std::string name(1, static_cast<char>(std::toupper(t[0])));
    const auto sized = [&](FieldType ft, int size) {
        FieldDef f = FieldDef::of(name, ft);
        f.size = size;
        return f;
    };
    if (t.rfind("integer", 0) == 0) return sized(FieldType::Integer, std::stoi(t.substr(7)));
    if (t.rfind("unsigned", 0) == 0) return sized(FieldType::Unsigned, std::stoi(t.substr(8)));
    if (t.rfind("string", 0) == 0) return FieldDef::string(name, std::stoi(t.substr(6)));
    if (t.rfind("widestring", 0) == 0) return sized(FieldType::WideString, std::stoi(t.substr(10)));
    if (t == "float") return FieldDef::of(name, FieldType::Float);
    if (t == "boolean") return FieldDef::of(name, FieldType::Boolean);
    if (t == "date") return FieldDef::of(name, FieldType::Date);
    if (t == "time") return FieldDef::of(name, FieldType::Time);
    if (t == "datetime") return FieldDef::of(name, FieldType::DateTime);
    if (t == "memo") return FieldDef::of(name, FieldType::Memo);
    throw std::runtime_error("unknown type " + t);
}

// The value `given` of kind `kind` ("text", "float", "integer"), stored into `def`.
Value convert(const FieldDef& def, const QString& kind, const QString& given) {
    if (kind == "text") return fromText(def, given.toStdString(), kYear);
    if (kind == "integer") return fromInteger(def, given.toLongLong());
    if (given == "nan") return fromFloat(def, std::numeric_limits<double>::quiet_NaN());
    if (given == "inf") return fromFloat(def, std::numeric_limits<double>::infinity());
    return fromFloat(def, given.toDouble());
}

}  // namespace

class TestConversions : public QObject {
    Q_OBJECT

  private slots:
    // `stored` is the stored value's text ("" for null), or "!" and the refusal.
    void storedValue_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");
        // Dates: one rule for short years, whoever assigns the text.
        QTest::newRow("date, two-digit year") << "date"
                                              << "text"
                                              << "01/02/25"
                                              << "01/02/2025";
        QTest::newRow("date, one digit each") << "date"
                                              << "text"
                                              << "7/3/7"
                                              << "07/03/2027";
        QTest::newRow("date, three-digit year") << "date"
                                                << "text"
                                                << "1/1/123"
                                                << "01/01/2123";
        QTest::newRow("date, year 25 written whole") << "date"
                                                     << "text"
                                                     << "01/02/0025"
                                                     << "01/02/0025";
        QTest::newRow("date, blanks around") << "date"
                                             << "text"
                                             << " 01/02/2025 "
                                             << "01/02/2025";
        QTest::newRow("date, blank") << "date"
                                     << "text"
                                     << "   "
                                     << "";
        QTest::newRow("date, no such day") << "date"
                                           << "text"
                                           << "31/02/2025"
                                           << "!'31/02/2025' não é uma data válida (campo D)";
        QTest::newRow("date, other separator") << "date"
                                               << "text"
                                               << "01-02-2025"
                                               << "!'01-02-2025' não é uma data válida (campo D)";
        QTest::newRow("date, trailing text") << "date"
                                             << "text"
                                             << "01/02/2025x"
                                             << "!'01/02/2025x' não é uma data válida (campo D)";
        QTest::newRow("date from a day count") << "date"
                                               << "float"
                                               << "45000.75"
                                               << "15/03/2023";
        QTest::newRow("date from 1e300") << "date"
                                         << "float"
                                         << "1e300"
                                         << "!'1E300' não é uma data válida (campo D)";
        QTest::newRow("date from not a number")
            << "date"
            << "float"
            << "nan"
            << "!'NaN' não é um valor numérico válido (campo D)";
        QTest::newRow("date after year 9999") << "date"
                                              << "integer"
                                              << "2958466"
                                              << "!'2958466' não é uma data válida (campo D)";
        QTest::newRow("date before year 1") << "date"
                                            << "integer"
                                            << "-693594"
                                            << "!'-693594' não é uma data válida (campo D)";
        // Times and date-times.
        QTest::newRow("time") << "time"
                              << "text"
                              << "13:45"
                              << "13:45:00";
        QTest::newRow("time, no such hour") << "time"
                                            << "text"
                                            << "24:00"
                                            << "!'24:00' não é uma hora válida (campo T)";
        QTest::newRow("time from a day fraction") << "time"
                                                  << "float"
                                                  << "1.5"
                                                  << "12:00:00";
        QTest::newRow("time past a day") << "time"
                                         << "integer"
                                         << "86400000"
                                         << "!'86400000' não é uma hora válida (campo T)";
        QTest::newRow("date and time") << "datetime"
                                       << "text"
                                       << "01/02/25 13:45:10"
                                       << "01/02/2025 13:45:10";
        QTest::newRow("date and time from 1e300")
            << "datetime"
            << "float"
            << "1e300"
            << "!'1E300' não é uma data e hora válida (campo D)";
        // Integers keep to their width.
        QTest::newRow("integer") << "integer4"
                                 << "text"
                                 << "+12"
                                 << "12";
        QTest::newRow("integer, fraction typed")
            << "integer4"
            << "text"
            << "1,5"
            << "!'1,5' não é um número inteiro válido (campo I)";
        QTest::newRow("integer, too wide")
            << "integer4"
            << "text"
            << "2147483648"
            << "!'2147483648' não é um número inteiro que caiba no campo (campo I)";
        QTest::newRow("integer from a float, half away from zero") << "integer4"
                                                                   << "float"
                                                                   << "-2.5"
                                                                   << "-3";
        QTest::newRow("integer from 1e20") << "integer4"
                                           << "float"
                                           << "1e20"
                                           << "!'1E20' não é um número inteiro válido (campo I)";
        QTest::newRow("small integer, too wide")
            << "integer2"
            << "integer"
            << "40000"
            << "!'40000' não é um número inteiro que caiba no campo (campo I)";
        QTest::newRow("byte") << "unsigned1"
                              << "integer"
                              << "255"
                              << "255";
        QTest::newRow("byte, negative")
            << "unsigned1"
            << "integer"
            << "-1"
            << "!'-1' não é um número inteiro que caiba no campo (campo U)";
        // Floats are finite.
        QTest::newRow("float, Brazilian text") << "float"
                                               << "text"
                                               << "1.234,5"
                                               << "1234,5";
        QTest::newRow("float, not a number typed")
            << "float"
            << "text"
            << "abc"
            << "!'abc' não é um valor numérico válido (campo F)";
        QTest::newRow("float, infinity") << "float"
                                         << "float"
                                         << "inf"
                                         << "!'Infinito' não é um valor numérico válido (campo F)";
        // Booleans and text.
        QTest::newRow("boolean, Sim") << "boolean"
                                      << "text"
                                      << "Sim"
                                      << "True";
        QTest::newRow("boolean, other word") << "boolean"
                                             << "text"
                                             << "talvez"
                                             << "!'talvez' não é um valor lógico válido (campo B)";
        QTest::newRow("string cut by characters") << "string3"
                                                  << "text"
                                                  << "Ação!"
                                                  << "Açã";
        QTest::newRow("string keeps blanks") << "string3"
                                             << "text"
                                             << "  "
                                             << "  ";
        QTest::newRow("string from a float") << "string5"
                                             << "float"
                                             << "2.5"
                                             << "2,5";
        QTest::newRow("string from not a number")
            << "string5"
            << "float"
            << "nan"
            << "!'NaN' não é um valor numérico válido (campo S)";
        QTest::newRow("wide string cut by characters") << "widestring3"
                                                       << "text"
                                                       << "Ωmega"
                                                       << "Ωme";
    }
    void storedValue() {
        QFETCH(QString, type);
        QFETCH(QString, kind);
        QFETCH(QString, given);
        QFETCH(QString, stored);
        const FieldDef def = fieldOf(type);
        QString result;
        try {
            result = QString::fromStdString(valueText(def, convert(def, kind, given)));
        } catch (const DatasetError& e) {
            result = "!" + QString::fromUtf8(e.what());
        }
        QCOMPARE(result, stored);
    }

    // A refused value leaves the field as it was.
    void refusalLeavesTheField() {
        Table t;
        t.createDataSet({FieldDef::of("D", FieldType::Date)});
        t.append();
        t["D"].setDate(45000);
        QVERIFY_THROWS_EXCEPTION(DatasetError, t["D"].setFloat(1e300));
        QCOMPARE(t["D"].asDate(), 45000);
    }

    void completeYear_data() {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<int>("overCentury");
        QTest::addColumn<int>("year");
        QTest::newRow("two digits") << "25" << 0 << 2025;
        QTest::newRow("two digits, no window") << "99" << 0 << 2099;
        QTest::newRow("two digits above the window") << "99" << 50 << 1999;
        QTest::newRow("two digits below the window") << "49" << 50 << 2049;
        QTest::newRow("one digit above the window") << "7" << 5 << 1927;
        QTest::newRow("three digits ignore the window") << "123" << 50 << 2123;
        QTest::newRow("four digits") << "0025" << 50 << 25;
        QTest::newRow("none") << "" << 0 << 0;
    }
    void completeYear() {
        QFETCH(QString, digits);
        QFETCH(int, overCentury);
        QFETCH(int, year);
        QCOMPARE(dataset::completeYear(digits.toStdString(), kYear, overCentury), year);
    }

    // The date edit's completion of what was typed.
    void completeDate_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("overCentury");
        QTest::addColumn<QString>("completed");
        QTest::newRow("whole") << "05/03/2024" << 0 << "05/03/2024";
        QTest::newRow("short year") << "5/3/24" << 0 << "05/03/2024";
        QTest::newRow("no year") << "31/02" << 0 << "31/02/0000";
        QTest::newRow("mask blanks") << "__/02/2023" << 0 << "00/02/2023";
        QTest::newRow("previous century") << "1/1/99" << 50 << "01/01/1999";
    }
    void completeDate() {
        QFETCH(QString, typed);
        QFETCH(int, overCentury);
        QFETCH(QString, completed);
        QCOMPARE(QString::fromStdString(
                     dataset::completeDate(typed.toStdString(), '/', kYear, overCentury)),
                 completed);
    }

    void texts_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("edit");
        QTest::newRow("money") << "float"
                               << "#,0.00###"
                               << "1234.5"
                               << "1.234,50"
                               << "1234,5";
        QTest::newRow("tiny amount") << "float"
                                     << "#,0.00###"
                                     << "0.000001"
                                     << "0,00"
                                     << "0,000001";
        QTest::newRow("integer with a format") << "integer4"
                                               << "#,0"
                                               << "1234"
                                               << "1.234"
                                               << "1234";
        QTest::newRow("memo shows its first line") << "memo"
                                                   << ""
                                                   << "linha 1\r\nlinha 2"
                                                   << "linha 1"
                                                   << "linha 1";
        QTest::newRow("date") << "date"
                              << ""
                              << "01/02/2025"
                              << "01/02/2025"
                              << "01/02/2025";
    }
    void texts() {
        QFETCH(QString, type);
        QFETCH(QString, format);
        QFETCH(QString, given);
        QFETCH(QString, display);
        QFETCH(QString, edit);
        FieldDef def = fieldOf(type);
        def.displayFormat = format.toStdString();
        const Value v = type == "float" ? fromFloat(def, given.toDouble())
                                        : fromText(def, given.toStdString(), kYear);
        QCOMPARE(QString::fromStdString(displayText(def, v)), display);
        QCOMPARE(QString::fromStdString(editText(def, v)), edit);
    }
};

QTEST_GUILESS_MAIN(TestConversions)
#include "test_conversions.moc"
