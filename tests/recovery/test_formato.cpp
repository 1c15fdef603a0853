// The journal's file form: every kind of value comes back as written, a write cut short at any
// byte (a power cut) loses only the change it carried, and damage anywhere else makes the whole
// journal unreadable instead of half applied.

#include <QtTest>

#include <cmath>

#include "recovery/format.h"

using namespace recovery;
using dataset::Value;

namespace {

// Fills a Record with the fixed date 46000 and a time that defaults to 36000000. Callers then
// spell out only the kind, table, key and fields, and those are moved in.
Record registro(Kind kind, TableId table, std::vector<FieldValue> key,
                std::vector<FieldValue> fields, int32_t time = 36000000) {
    Record r;
    r.kind = kind;
    r.table = table;
    r.when = {46000, time};
    r.key = std::move(key);
    r.fields = std::move(fields);
    return r;
}

// Shared by every test. The path has non-ASCII characters and the identity's second number does
// not fit in 32 bits, so the header round trip covers both.
const Header kHeader{"/tmp/cotações/proposta.xml", {123456, 1765000000123456789}};

// A journal of three changes, and the offsets at which each one ends.
std::string tresRegistros(std::vector<size_t>* fins = nullptr) {
    // fins gets four offsets: the end of the header, then the end of each record. A cut at fins[1]
    // therefore leaves exactly one complete record.
    std::string bytes = encodeHeader(kHeader);
    if (fins) fins->push_back(bytes.size());
    // The three records have different shapes: a two-field key with mixed value kinds, no key, and
    // neither key nor fields. This gives frames of different lengths.
    const Record rs[] = {
        registro(Kind::Post, TableId::Itens,
                 {{"ITEMORC", Value::integer(12)}, {"ITEM", Value::integer(7)}},
                 {{"VALOR", Value::floating(10.5)}, {"OBS", Value::text("MARCA \xC7")}}),
        registro(Kind::Assign, TableId::Fornec, {}, {{"CEP", Value::text("01000-000")}}),
        registro(Kind::Merge, TableId::ItensDoLote, {}, {}),
    };
    // Appending one record at a time lets each frame's end offset be taken right after it is
    // written.
    for (const Record& r : rs) {
        appendRecord(bytes, r);
        if (fins) fins->push_back(bytes.size());
    }
    return bytes;
}

bool mesmoValor(const Value& a, const Value& b) {
    if (a.kind() == dataset::ValueKind::Float && b.kind() == dataset::ValueKind::Float)
        return std::signbit(a.asFloat()) == std::signbit(b.asFloat()) && a == b;
    return a == b;
}

}  // namespace

class TestFormato : public QObject {
    Q_OBJECT
  private slots:
    // Each record must come back with the same kind, table, date, time and key and field lists, in
    // the order written.
    void everyValueComesBackAsWritten() {
        // One field per value kind, each at an edge. The integer is -(2^53 + 1), which a double
        // cannot hold exactly. 0.1 + 0.2 has no short decimal form. The text holds a NUL byte and
        // is built with an explicit length of 6. The long text is 5000 bytes, and the bytes
        // include 0x00 and 0xFF.
        const std::vector<FieldValue> campos = {
            {"NULO", Value()},
            {"INTEIRO", Value::integer(-9007199254740993LL)},
            {"REAL", Value::floating(0.1 + 0.2)},
            {"ZERO_NEGATIVO", Value::floating(-0.0)},
            {"GRANDE", Value::floating(1e300)},
            {"LOGICO", Value::boolean(true)},
            {"DATA", Value::date(-693593)},
            {"HORA", Value::time(86399999)},
            {"DATA_HORA", Value::dateTime(46000.75)},
            {"TEXTO", Value::text(std::string("A\0B\xE7\xE3o", 6))},
            {"TEXTO_LONGO", Value::text(std::string(5000, 'x'))},
            {"BYTES", Value::bytes(std::string("\x00\xFF\x80", 3))},
        };
        std::string bytes = encodeHeader(kHeader);
        // One record of each Kind. The last has time 86399999, one below the 86400000 milliseconds
        // in a day.
        const Record kinds[] = {
            registro(Kind::Post, TableId::ItensDoLote,
                     {{"ITEMP", Value::integer(3)}, {"ITEM", Value::integer(1)}}, campos),
            registro(Kind::Assign, TableId::Fornec, {}, {{"NOME", Value::text("X")}}),
            registro(Kind::Cancel, TableId::Fornec, {}, {}),
            registro(Kind::Delete, TableId::ItensDoLote, {{"ITEMP", Value::integer(3)}}, {}),
            registro(Kind::Merge, TableId::ItensDoLote, {}, {}),
            registro(Kind::CancelAll, TableId::Itens, {}, {}, 86399999),
        };
        for (const Record& r : kinds)
            appendRecord(bytes, r);

        const ParseResult p = parseJournal(bytes);
        // On failure, QVERIFY2 prints the parser's own message.
        QVERIFY2(!p.error, p.error ? p.error->c_str() : "");
        QVERIFY(!p.empty);
        QVERIFY(!p.journal.tornTail);
        QCOMPARE(p.journal.header.path, kHeader.path);
        QVERIFY(p.journal.header.identity == kHeader.identity);
        QCOMPARE(p.journal.records.size(), std::size(kinds));
        for (size_t i = 0; i < std::size(kinds); ++i) {
            const Record& a = kinds[i];
            const Record& b = p.journal.records[i];
            QCOMPARE(b.kind, a.kind);
            QCOMPARE(b.table, a.table);
            QCOMPARE(b.when.date, a.when.date);
            QCOMPARE(b.when.time, a.when.time);
            QCOMPARE(b.key.size(), a.key.size());
            QCOMPARE(b.fields.size(), a.fields.size());
            for (size_t k = 0; k < a.key.size(); ++k) {
                QCOMPARE(b.key[k].field, a.key[k].field);
                QVERIFY(mesmoValor(b.key[k].value, a.key[k].value));
            }
            for (size_t k = 0; k < a.fields.size(); ++k) {
                QCOMPARE(b.fields[k].field, a.fields[k].field);
                QVERIFY2(mesmoValor(b.fields[k].value, a.fields[k].value),
                         a.fields[k].field.c_str());
            }
        }
    }

    // A power cut can stop the last write at any byte: what came before is all there, the cut
    // change is left out, and nothing is reported as damage.
    void aWriteCutAtAnyByteLosesOnlyItsChange() {
        std::vector<size_t> fins;
        const std::string bytes = tresRegistros(&fins);
        // n runs from the empty prefix up to the whole file, so every possible cut point is tried.
        for (size_t n = 0; n <= bytes.size(); ++n) {
            const ParseResult p = parseJournal(std::string_view(bytes).substr(0, n));
            QVERIFY2(!p.error, qPrintable(QString("cut at %1: %2")
                                              .arg(n)
                                              .arg(QString::fromStdString(p.error.value_or("")))));
            // Counts the records whose end offset in fins[1..3] is at or before n. With n =
            // fins[2], two records are complete; with n = fins[2] + 1, still two, but the third is
            // now torn.
            size_t completos = 0;
            while (completos + 1 < fins.size() && fins[completos + 1] <= n)
                ++completos;
            // Before the header is whole, the parse must say empty, not report an error.
            if (n < fins[0]) {
                QVERIFY2(p.empty, qPrintable(QString("cut at %1").arg(n)));
                continue;
            }
            QCOMPARE(p.journal.records.size(), completos);
            // A cut exactly on a boundary (the header end included) leaves nothing torn; any other
            // cut point must set tornTail.
            const bool noLimite = std::find(fins.begin(), fins.end(), n) != fins.end();
            QCOMPARE(p.journal.tornTail, !noLimite);
        }
    }

    // The file grew before its data reached the disk: the tail reads as zeros.
    void zerosAfterTheLastChangeAreACutWrite() {
        // A file that grew but whose tail is zeros: all three records are kept and the zeros count
        // as a torn tail.
        const std::string bytes = tresRegistros() + std::string(700, '\0');
        const ParseResult p = parseJournal(bytes);
        QVERIFY(!p.error);
        QCOMPARE(p.journal.records.size(), size_t(3));
        QVERIFY(p.journal.tornTail);
        // A file of only zeros reads as empty, not as damage.
        QVERIFY(parseJournal(std::string(40, '\0')).empty);
    }

    // A file shorter than the magic is a journal cut short only when it starts as one.
    void aShortFileIsEmptyOnlyWhenItStartsAsAJournal_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("vazio");
        // Rows that the row names give as nothing, part of the magic, or zeros must read as empty;
        // the other rows must be rejected with the fixed message.
        QTest::newRow("nothing") << QByteArray() << true;
        QTest::newRow("part of the magic") << QByteArray("PREN") << true;
        QTest::newRow("zeros") << QByteArray(5, '\0') << true;
        QTest::newRow("something else") << QByteArray("PRX") << false;
        QTest::newRow("magic, then not") << QByteArray("PRENDALX") << false;
    }
    void aShortFileIsEmptyOnlyWhenItStartsAsAJournal() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, vazio);
        // The explicit length keeps bytes past any NUL, which the zero row needs.
        const ParseResult p = parseJournal(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        QCOMPARE(p.empty, vazio);
        // Here empty and error must never both hold, and one of them always does.
        QCOMPARE(p.error.has_value(), !vazio);
        if (p.error)
            QCOMPARE(QString::fromStdString(*p.error), QString("não é um registro de recuperação"));
    }

    void damageMakesTheJournalUnreadable_data() {
        // posicao is a byte offset into tresRegistros(), xorMask flips bits there, and motivo must
        // appear in the error text.
        QTest::addColumn<int>("posicao");  // from the end when negative
        QTest::addColumn<int>("xorMask");
        QTest::addColumn<QString>("motivo");
        std::vector<size_t> fins;
        tresRegistros(&fins);
        // Offsets taken from fins follow the header's real length. primeiro is where the first
        // frame starts and segundo is where the first record ends.
        const int primeiro = static_cast<int>(fins[0]);
        const int segundo = static_cast<int>(fins[1]);
        QTest::newRow("magic") << 0 << 0x20 << "não é um registro de recuperação";
        QTest::newRow("newer format") << 8 << 0x01 << "formato 0, que esta versão";
        QTest::newRow("header length") << 12 << 0x01 << "o cabeçalho está danificado";
        QTest::newRow("header content") << primeiro - 3 << 0x01 << "o cabeçalho está danificado";
        // A frame starts with its length followed by the length's complement, as the hand-built
        // frame below shows. Flipping a bit of the length makes the two disagree.
        QTest::newRow("a length") << primeiro << 0x04 << "o tamanho de um registro";
        // segundo - 2 lies in the first record's payload. More records follow it, so it cannot
        // pass for a torn tail.
        QTest::newRow("a change before the last")
            << segundo - 2 << 0x01 << "a soma de verificação de um registro não confere";
        // primeiro + 8 skips the length and its complement, landing on the first byte of the
        // frame's CRC.
        QTest::newRow("the checksum of a change before the last")
            << primeiro + 8 << 0x01 << "a soma de verificação de um registro não confere";
    }
    void damageMakesTheJournalUnreadable() {
        QFETCH(int, posicao);
        QFETCH(int, xorMask);
        QFETCH(QString, motivo);
        std::string bytes = tresRegistros();
        bytes[static_cast<size_t>(posicao)] ^= static_cast<char>(xorMask);
        const ParseResult p = parseJournal(bytes);
        QVERIFY(p.error);
        QVERIFY2(QString::fromStdString(*p.error).contains(motivo), p.error->c_str());
        QVERIFY(p.journal.records.empty() || p.error);
    }

    // The last change's checksum failing is the cut write it most likely is; the same damage
    // followed by more data is damage.
    void aBadLastChangeIsACutWriteButNotInTheMiddle() {
        std::string bytes = tresRegistros();
        // The final byte belongs to the third record, so its checksum fails. As the last frame, it
        // is dropped as torn and two records remain.
        bytes.back() ^= 0x01;
        ParseResult p = parseJournal(bytes);
        QVERIFY(!p.error);
        QCOMPARE(p.journal.records.size(), size_t(2));
        QVERIFY(p.journal.tornTail);

        // Once another record follows, the same mismatch sits mid-file and must be an error.
        appendRecord(bytes, registro(Kind::Merge, TableId::ItensDoLote, {}, {}));
        p = parseJournal(bytes);
        QVERIFY(p.error);
    }

    // A frame that checks but whose content does not decode is never half taken.
    void aChangeThatDoesNotDecodeIsDamage() {
        std::string bytes = encodeHeader(kHeader);
        // The payload starts with kind 0x09, which no Kind has. The frame around it is otherwise
        // valid, so only decoding can fail.
        std::string payload = "\x09\x01" + std::string(8, '\0');  // no such kind
        const uint32_t len = static_cast<uint32_t>(payload.size());
        const uint32_t crc = crc32(payload);
        // The length, its complement and the CRC are each written as four bytes, low byte first.
        for (uint32_t v : {len, ~len, crc})
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        bytes += payload;
        // A valid record after the bad one keeps the bad one from being read as a torn tail.
        appendRecord(bytes, registro(Kind::Merge, TableId::ItensDoLote, {}, {}));
        const ParseResult p = parseJournal(bytes);
        QVERIFY(p.error);
        QVERIFY(QString::fromStdString(*p.error).contains("um registro está danificado"));
    }

    void crcOfKnownText() {
        // Two fixed inputs with known CRC-32 values pin the algorithm, so any change to it shows
        // here.
        QCOMPARE(crc32("123456789"), 0xCBF43926u);
        QCOMPARE(crc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
        // Empty input gives 0.
        QCOMPARE(crc32(""), 0u);
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestFormato)
#include "test_formato.moc"
