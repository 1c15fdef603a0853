// Packets of our own: a quotation in both forms, the exact layout the library writes, lenient
// reading of XML, change logs in XML, and malformed input of every kind.

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#include "datapacket/datapacket.h"
#include "datapacket/dump.h"
#include "packet_test_util.h"

using datapacket::Form;
using datapacket::PacketError;
using dataset::FieldDef;
using dataset::FieldType;
using dataset::Layout;
using dataset::RowStatus;
using dataset::RowStore;
using dataset::Value;

Q_DECLARE_METATYPE(datapacket::Form)
Q_DECLARE_METATYPE(std::string)

namespace {

// Fixture directory built at compile time by pasting the source-root macro in front of a relative
// path; the quotation fixtures sit here, with fuzzer findings under its crashes subdirectory.
const char* kFixtures = PRENDAL_SOURCE_DIR "/tests/datapacket/fixtures";
// Prefix that expectInvalid and fuzzFindingsStayFixed require at the start of every PacketError
// message; the specific reason must appear after it.
const char* kInvalid = "Arquivo inválido ou corrompido: ";

// Little-endian byte building for hand-made packets.
struct Bytes {
    // Plain std::string, so embedded NUL bytes such as those in "Text\0" stay part of the packet.
    std::string s;
    Bytes& u8(int v) {
        s.push_back(static_cast<char>(v));
        return *this;
    }
    // Low byte first: u16(0x1234) appends 0x34 then 0x12.
    Bytes& u16(int v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    // Low half first, so u32 is four bytes, least significant first, built from two u16 calls.
    Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& f64(double d) {
        uint64_t b;
        // memcpy copies the double's bit pattern into an integer without breaking aliasing rules;
        // the low 32 bits are then written before the high 32.
        std::memcpy(&b, &d, 8);
        return u32(static_cast<uint32_t>(b)).u32(static_cast<uint32_t>(b >> 32));
    }
    Bytes& str(std::string_view t) {
        s.append(t);
        return *this;
    }
    // One length byte and then the text, the form used for field and property names.
    Bytes& name(std::string_view t) { return u8(static_cast<int>(t.size())).str(t); }
};

// The master/detail example of the file notes: every scalar type this program writes, a memo,
// a nested table placed last.
std::shared_ptr<RowStore> masterDetail() {
    // Only ID is marked required; the nested ITENS column is last, so in both the binary and XML
    // forms it comes after every scalar column.
    dataset::Schema fields = {FieldDef::of("ID", FieldType::Integer, true),
                              FieldDef::string("NOME", 60),
                              FieldDef::of("DATA", FieldType::Date),
                              FieldDef::of("HORA", FieldType::Time),
                              FieldDef::of("VALOR", FieldType::Float),
                              FieldDef::of("OBS", FieldType::Memo),
                              FieldDef::nested("ITENS", {FieldDef::of("SEQ", FieldType::Integer),
                                                         FieldDef::string("DESCR", 40)})};
    auto rows = std::make_shared<RowStore>(Layout::make(fields));
    // newValues returns a row sized to the layout; the nested slot v[6] already holds a child
    // RowStore, which the loop fills through asNested.
    auto v = rows->newValues();
    v[0] = Value::integer(1);
    v[1] = Value::text("Jo");
    v[2] = Value::date(45322);     // 2024-01-31
    // 52200000 ms = 14 × 3600000 + 30 × 60000.
    v[3] = Value::time(52200000);  // 14:30
    v[4] = Value::floating(12.5);
    v[5] = Value::text("linha 1\r\nlinha 2");
    // Two child rows, SEQ 1 with DESCR "a" and SEQ 2 with DESCR "b", matching the two ROWITENS
    // elements in kMasterDetailXml and the two child rows in masterDetailBinary.
    for (int i = 1; i <= 2; ++i) {
        auto c = v[6].asNested()->newValues();
        c[0] = Value::integer(i);
        c[1] = Value::text(i == 1 ? "a" : "b");
        v[6].asNested()->appendRaw(std::move(c));
    }
    rows->appendRaw(std::move(v));
    return rows;
}

// Hand-built copy of what writeBinary must produce for masterDetail(). writesWhatTheLibraryWrites
// compares the two byte for byte, so every word here is part of the expected layout.
std::string masterDetailBinary() {
    Bytes meta;
    // Each descriptor is a name, a u32 type word, a u16 attribute word, a u16 property count and
    // then the properties. ID is the only field with 4 in the attribute word, and it is the only
    // required field.
    meta.name("ID").u32(0x00010004).u16(4).u16(0);
    // NOME has one property, WIDTH, holding 60 in two bytes, the width given to FieldDef::string.
    meta.name("NOME").u32(0x00490001).u16(0).u16(1).name("WIDTH").u32(0x00020002).u16(60);
    meta.name("DATA").u32(0x00060004).u16(0).u16(0);
    meta.name("HORA").u32(0x00070004).u16(0).u16(0);
    meta.name("VALOR").u32(0x00040008).u16(0).u16(0);
    // The memo's single SUBTYPE property has a length of 5 and its value includes the trailing
    // NUL.
    meta.name("OBS")
        .u32(0x004B0004)
        .u16(0)
        .u16(1)
        .name("SUBTYPE")
        .u32(0x00490002)
        .u16(5)
        .str(std::string("Text\0", 5));
    // The low part of this nested descriptor is 2, the number of child descriptors (SEQ, DESCR)
    // that follow it. The "nesting loop" row checks that this count is bounded.
    meta.name("ITENS").u32(0x050E0002).u16(0).u16(0);
    meta.name("SEQ").u32(0x00010004).u16(0).u16(0);
    meta.name("DESCR").u32(0x00490001).u16(0).u16(1).name("WIDTH").u32(0x00020002).u16(40);
    // One parameter count per table: the first for ITENS and the second for the top level, both
    // empty.
    meta.u16(0).u16(0);
    Bytes b;
    // Header: signature, version word, a word, header size 24, 9 columns (7 top-level plus 2
    // nested), 1 row, a word, and finally the data offset, which is the 24-byte header plus the
    // metadata.
    b.u32(0xBDE01996).u16(2).u16(0).u32(24).u16(9).u32(1).u32(3).u16(24 + meta.s.size());
    b.str(meta.s);
    // Row status and two null-bitmap bytes, all zero because no field is null. Then ID, NOME with
    // a 1-byte length, the date shifted by 693594 from the Value's day number, the time in ms and
    // the float's 8 bytes.
    b.u8(0).u8(0).u8(0).u32(1).name("Jo").u32(45322 + 693594).u32(52200000).f64(12.5);
    // The memo uses a 4-byte length: "linha 1" (7) + CR LF (2) + "linha 2" (7) = 16.
    b.u32(16).str("linha 1\r\nlinha 2");
    b.u32(2);
    // Each child row is a status byte, a single bitmap byte for its two fields, SEQ, and DESCR
    // with a 1-byte length.
    b.u8(0).u8(0).u32(1).name("a");
    b.u8(0).u8(0).u32(2).name("b");
    return b.s;
}

// Exact expected writeXml output, compared as a whole string, so the two spaces after the
// declaration matter. It also fixes how each value is written: the date as YYYYMMDD, the time as
// HH:MM:SSmmm, and memo CR LF as &#013;&#010;.
const char* kMasterDetailXml =
    "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
    "<FIELD attrname=\"ID\" fieldtype=\"i4\" required=\"true\"/><FIELD attrname=\"NOME\" "
    "fieldtype=\"string\" WIDTH=\"60\"/><FIELD attrname=\"DATA\" fieldtype=\"date\"/><FIELD "
    "attrname=\"HORA\" fieldtype=\"time\"/><FIELD attrname=\"VALOR\" fieldtype=\"r8\"/><FIELD "
    "attrname=\"OBS\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/><FIELD attrname=\"ITENS\" "
    "fieldtype=\"nested\"><FIELDS><FIELD attrname=\"SEQ\" fieldtype=\"i4\"/><FIELD "
    "attrname=\"DESCR\" fieldtype=\"string\" WIDTH=\"40\"/></FIELDS><PARAMS/></FIELD></FIELDS>"
    "<PARAMS/></METADATA><ROWDATA><ROW ID=\"1\" NOME=\"Jo\" DATA=\"20240131\" HORA=\"14:30:00000\" "
    "VALOR=\"12.5\" OBS=\"linha 1&#013;&#010;linha 2\"><ITENS><ROWITENS SEQ=\"1\" DESCR=\"a\"/>"
    "<ROWITENS SEQ=\"2\" DESCR=\"b\"/></ITENS></ROW></ROWDATA></DATAPACKET>";

// A small packet for the malformed-input table: ID, NOME and a nested table with one row.
std::string small() {
    // In this packet's row the status byte is at the data offset and the bitmap byte at +1. ID
    // fills +2 to +5, NOME's length byte is at +6, "abc" fills +7 to +9 and the nested row count
    // starts at +10. The malformed-input rows patch these offsets.
    dataset::Schema fields = {FieldDef::of("ID", FieldType::Integer), FieldDef::string("NOME", 10),
                              FieldDef::nested("ITENS", {FieldDef::of("SEQ", FieldType::Integer)})};
    auto rows = std::make_shared<RowStore>(Layout::make(fields));
    auto v = rows->newValues();
    v[0] = Value::integer(7);
    v[1] = Value::text("abc");
    auto c = v[2].asNested()->newValues();
    c[0] = Value::integer(1);
    v[2].asNested()->appendRaw(std::move(c));
    rows->appendRaw(std::move(v));
    // Written by the library itself rather than by hand, so the patched rows follow whatever the
    // writer produces.
    return datapacket::writeBinary(*rows);
}

// Overwrites with.size() bytes starting at `at`. The result keeps the packet's length unless the
// patch runs past the end.
std::string patched(std::string bytes, size_t at, std::string_view with) {
    bytes.replace(at, with.size(), with);
    return bytes;
}

// Reads the little-endian u16 at bytes 22–23, the last word of the 24-byte header, which gives
// where row data begins.
size_t dataOffset(const std::string& b) {
    return static_cast<unsigned char>(b[22]) | (static_cast<unsigned char>(b[23]) << 8);
}

// Four little-endian bytes, used for patching row counts and sizes.
std::string le32(uint32_t v) {
    return Bytes().u32(v).s;
}

// A one-level binary packet with the given descriptors, parameters and rows.
std::string handBinary(int columns, uint32_t rowCount, const std::string& meta,
                       const std::string& rows) {
    Bytes b;
    // Version 1, header size 24, and the data-offset word written as 0. The rows are appended
    // directly after meta, and meta must end with the table's parameter count.
    b.u32(0xBDE01996).u16(1).u16(0).u32(24).u16(columns).u32(rowCount).u32(1).u16(0);
    return b.s + meta + rows;
}

// Opening of a hand-written XML packet up to the first FIELD, shared by the XML tests and the
// malformed-input rows.
const char* kXmlHead =
    "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";

// The read must throw PacketError, and its message must begin with kInvalid and contain fragment.
// Any other exception type escapes the helper.
void expectInvalid(const std::string& bytes, const QString& fragment) {
    try {
        auto p = datapacket::read(bytes);
        // QFAIL returns from this helper only; callers that loop check QTest::currentTestFailed
        // themselves.
        QFAIL("no error");
    } catch (const PacketError& e) {
        QString what = QString::fromUtf8(e.what());
        // The message is decoded as UTF-8 because it contains accented Portuguese text.
        QVERIFY2(what.startsWith(QString::fromUtf8(kInvalid)), qPrintable(what));
        QVERIFY2(what.contains(fragment), qPrintable(what));
    }
}

}  // namespace

class TestPacket : public QObject {
    Q_OBJECT

  private slots:
    // Every data-driven test here runs once per form, binary and XML.
    void quotationRoundTrips_data() {
        QTest::addColumn<Form>("form");
        QTest::newRow("binary") << Form::Binary;
        QTest::newRow("xml") << Form::Xml;
    }
    void quotationRoundTrips() {
        QFETCH(Form, form);
        auto original = packettest::quotation();
        // write picks the form from its argument; read then detects the form from the bytes, and
        // packet.form reports what was detected.
        std::string bytes = datapacket::write(*original, form);
        auto packet = datapacket::read(bytes);
        QCOMPARE(packet.form, form);
        QVERIFY(!packet.hadChangeLog);
        packettest::CompareOptions byName;
        byName.byName = true;
        // The XML form keeps 16 digits, as the library writes it: 0.1 * 3 comes back as 0.3.
        byName.floatsAt16Digits = form == Form::Xml;
        // Tables are compared by column name because the two forms order the columns differently,
        // as checked below.
        QCOMPARE(packettest::difference(*original, *packet.rows, byName), QString());

        // The binary form keeps the fields in their order, as the library writes a table's
        // fields; the XML form writes nested tables after all scalar columns, in their own order.
        const Layout& layout = packet.rows->layout();
        QStringList names;
        for (const auto& f : layout.fields)
            names << QString::fromStdString(f.name);
        // The leading seven scalars come first in both forms, so the fixed indices 4 and 5 used
        // below name the same column either way. Nested columns are looked up with indexOf because
        // their position depends on the form.
        const QString scalars = "TITULO,CNPJ,NOME,ENDERECO,CONTATO,AGRUPA_PRENDAL,TIPO_JULGAMENTO";
        const QString nested = "DADOSFORNEC,ITENSPRENDAL,ITENSDOLOTE";
        const QString after = "OBRA,CHAMADAPUB,LEI_12232_10";
        QCOMPARE(names.join(','), form == Form::Binary ? scalars + "," + nested + "," + after
                                                       : scalars + "," + after + "," + nested);

        // Accented Windows-1252 text, memo line breaks and tabs, times with milliseconds.
        const auto& header = *packet.rows->rows()[0];
        // asBytes on an empty value gives an empty view, while isNull on the next column is true:
        // the two states must survive the round trip separately.
        QCOMPARE(header.values[4].asBytes(), std::string_view(""));  // empty, not null
        QVERIFY(header.values[5].isNull());
        const RowStore& items = *header.values[layout.indexOf("ITENSPRENDAL")].asNested();
        QCOMPARE(
            items.rows()[0]->values[6].asBytes(),
            std::string_view("Atualiza\xE7\xE3o do cat\xE1logo:\r\nlinha 2\tcom tabula\xE7\xE3o "
                             "e barra \\ final"));
        QVERIFY(items.rows()[1]->values[6].isNull());
        const RowStore& supplier = *header.values[layout.indexOf("DADOSFORNEC")].asNested();
        // 52205250 ms = 14:30:05.250, so the milliseconds must survive both forms.
        QCOMPARE(supplier.rows()[0]->values[22].asTime(), 52205250);
        QCOMPARE(supplier.rows()[0]->values[21].asDate(), 45292);
        const RowStore& lots = *header.values[layout.indexOf("ITENSDOLOTE")].asNested();
        QVERIFY(lots.layout().fields[0].required);
        // A tiny negative exponent that the 16-digit XML text must still reproduce exactly.
        QCOMPARE(lots.rows()[1]->values[9].asFloat(), -2.5e-7);
        // Read back and written again gives the same bytes.
        QVERIFY(datapacket::write(*packet.rows, form) == bytes);
    }

    // The committed fixtures are what the writers produce; a change of layout shows here.
    // PRENDAL_WRITE_FIXTURES=1 rewrites them.
    void quotationFixturesAreStable_data() { quotationRoundTrips_data(); }
    // With PRENDAL_WRITE_FIXTURES set, the file is rewritten before the comparison, so the check
    // then passes trivially. Without it, any change in the writer's bytes fails here.
    void quotationFixturesAreStable() {
        QFETCH(Form, form);
        QString path =
            QString(kFixtures) + (form == Form::Binary ? "/quotation.cds" : "/quotation.xml");
        std::string bytes = datapacket::write(*packettest::quotation(), form);
        if (qEnvironmentVariableIsSet("PRENDAL_WRITE_FIXTURES"))
            packettest::writeBytes(path, bytes);
        QVERIFY(packettest::readBytes(path) == bytes);
    }

    // Binary and XML output of masterDetail() must equal the hand-built references exactly; both
    // references must also read back into the original tables.
    void writesWhatTheLibraryWrites() {
        auto rows = masterDetail();
        std::string binary = datapacket::writeBinary(*rows);
        std::string expected = masterDetailBinary();
        // Comparing hex strings separated by spaces makes a failure show the first differing byte
        // rather than an opaque binary mismatch.
        QCOMPARE(QByteArray::fromStdString(binary).toHex(' '),
                 QByteArray::fromStdString(expected).toHex(' '));
        QCOMPARE(QString::fromStdString(datapacket::writeXml(*rows)), QString(kMasterDetailXml));
        // And both read into the same tables.
        auto a = datapacket::read(expected);
        auto b = datapacket::read(kMasterDetailXml);
        QCOMPARE(packettest::difference(*a.rows, *rows), QString());
        QCOMPARE(packettest::difference(*b.rows, *rows), QString());
    }

    // Edge cases of the writer: the boundary between 1-byte and 2-byte string lengths, an empty
    // string against an empty memo, and a blob containing NUL and 0xFF.
    void writerQuirks() {
        dataset::Schema fields = {FieldDef::string("CURTO", 253), FieldDef::string("LONGO", 254),
                                  FieldDef::of("MEMO", FieldType::Memo),
                                  FieldDef::of("DADOS", FieldType::Blob)};
        auto rows = std::make_shared<RowStore>(Layout::make(fields));
        auto v = rows->newValues();
        v[0] = Value::text("");
        // The value is longer than the declared width of 254; all 300 bytes are still written, as
        // the length 0x012C checked below shows.
        v[1] = Value::text(std::string(300, 'x'));
        v[2] = Value::text("");  // an empty memo is stored as null
        v[3] = Value::bytes(std::string("\0\1\2\xFF", 4));
        rows->appendRaw(std::move(v));
        std::string b = datapacket::writeBinary(*rows);
        // Width 253 keeps the 1-byte length prefix, 254 needs 2 bytes.
        QVERIFY(b.find(std::string("\5CURTO\1\0\x49\0", 10)) != std::string::npos);
        QVERIFY(b.find(std::string("\5LONGO\2\0\x49\0", 10)) != std::string::npos);
        // Row: status, bitmap (MEMO null), "" as length 1 + NUL, then 300 bytes with 2-byte length.
        std::string row = b.substr(dataOffset(b));
        // Status 0, then bitmap 0x10: the MEMO field is third, and with two bits per field its
        // state lands at bit 4. Then "" written as length 1 followed by a single NUL.
        QCOMPARE(row.substr(0, 4), std::string("\0\x10\1\0", 4));
        // 0x2C + 0x01 × 256 = 300, the little-endian 2-byte length of LONGO.
        QCOMPARE(row.substr(4, 2), std::string("\x2C\x01", 2));
        auto back = datapacket::read(b);
        QCOMPARE(back.rows->rows()[0]->values[0].asBytes(), std::string_view(""));
        // The empty memo comes back null, while the empty string in column 0 stays empty.
        QVERIFY(back.rows->rows()[0]->values[2].isNull());
        std::string xml = datapacket::writeXml(*rows);
        QVERIFY(xml.find("CURTO=\"\" LONGO=\"xxx") != std::string::npos);
        // Base64 of the four blob bytes 00 01 02 FF.
        QVERIFY(xml.find("DADOS=\"AAEC/w==\"") != std::string::npos);
        QVERIFY(xml.find("SUBTYPE=\"Binary\"") != std::string::npos);
    }

    // What the notes describe only from the library's source is read leniently: any element
    // name for nested rows, scalars after a nested column (as attribute or child element), any
    // float text, a declared UTF-8 encoding, entities of every kind.
    void readsXmlLeniently() {
        // Declares UTF-8, so the accented literal in this source is converted to Windows-1252
        // bytes. NOME and VALOR come after the nested ITENS column; in the first row they are
        // given as child elements, in the second as attributes.
        std::string xml =
            std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n") +
            "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"ID\" "
            "fieldtype=\"i4\"/>"
            "<FIELD attrname=\"ITENS\" fieldtype=\"nested\"><FIELDS><FIELD attrname=\"SEQ\" "
            "fieldtype=\"i4\"/><FIELD attrname=\"DESCR\" fieldtype=\"string\" "
            "WIDTH=\"40\"/></FIELDS>"
            "<PARAMS/></FIELD><FIELD attrname=\"NOME\" fieldtype=\"string\" WIDTH=\"20\"/>"
            "<FIELD attrname=\"VALOR\" fieldtype=\"r8\"/><FIELD attrname=\"OK\" "
            "fieldtype=\"boolean\"/>"
            "</FIELDS><PARAMS LCID=\"1046\"/></METADATA><ROWDATA>"
            "<ROW ID=\"1\"><ITENS><ROWITENS SEQ=\"1\" DESCR=\"Atualização\"/><Item SEQ=\"2\" "
            "DESCR=\"&#233;&#xE7;&lt;&amp;\"/></ITENS><NOME>Jos&#233;</NOME><VALOR>1E-5</VALOR></"
            "ROW>"
            "<ROW ID=\"2\" NOME=\"\" VALOR=\" 0x1p3\" OK=\"true\"><ITENS/></ROW>"
            "<ROW ID=\"3\" VALOR=\"-1.5e+300\" OK=\"F\"/></ROWDATA></DATAPACKET>";
        // The second nested row uses the element name Item rather than ROWITENS and is still read.
        auto p = datapacket::read(xml);
        QCOMPARE(p.form, Form::Xml);
        const auto& rows = p.rows->rows();
        QCOMPARE(rows.size(), size_t(3));
        const RowStore& items = *rows[0]->values[1].asNested();
        QCOMPARE(items.rows().size(), size_t(2));
        QCOMPARE(items.rows()[0]->values[1].asBytes(), std::string_view("Atualiza\xE7\xE3o"));
        // &#233; and &#xE7; become the single Windows-1252 bytes E9 and E7; &lt; and &amp; become
        // < and &.
        QCOMPARE(items.rows()[1]->values[1].asBytes(), std::string_view("\xE9\xE7<&"));
        QCOMPARE(rows[0]->values[2].asBytes(), std::string_view("Jos\xE9"));
        QCOMPARE(rows[0]->values[3].asFloat(), 1e-5);
        QCOMPARE(rows[1]->values[2].asBytes(), std::string_view(""));
        // " 0x1p3" is a hexadecimal float with leading whitespace: 1 × 2³ = 8.
        QCOMPARE(rows[1]->values[3].asFloat(), 8.0);
        QCOMPARE(rows[1]->values[4].asBool(), true);
        QVERIFY(rows[1]->values[1].asNested()->rows().empty());
        QCOMPARE(rows[2]->values[3].asFloat(), -1.5e300);
        QCOMPARE(rows[2]->values[4].asBool(), false);
        // Row 3 omits NOME entirely, so it is null, whereas row 2 had NOME="" and is empty.
        QVERIFY(rows[2]->values[2].isNull());

        // Without a declaration the same high bytes are Windows-1252 already.
        std::string ansi = std::string(kXmlHead) +
                           "<FIELD attrname=\"N\" fieldtype=\"string\" WIDTH=\"20\"/></FIELDS>"
                           "<PARAMS/></METADATA><ROWDATA><ROW N=\"S\xE3o Jos\xE9\"/></ROWDATA>"
                           "</DATAPACKET>";
        // With no encoding declared, the bytes E3 and E9 are taken as Windows-1252 unchanged.
        auto q = datapacket::read(ansi);
        QCOMPARE(q.rows->rows()[0]->values[0].asBytes(), std::string_view("S\xE3o Jos\xE9"));
        // And it is written back with the raw bytes and no declaration.
        QVERIFY(datapacket::writeXml(*q.rows).find("N=\"S\xE3o Jos\xE9\"") != std::string::npos);
    }

    // A change log in XML: RowState, unchanged = absent attribute in a modified row.
    void xmlChangeLogReadsAsCurrentView() {
        // CHANGE_LOG is read in threes, with rows numbered from 1. Row 3 (RowState 8) replaces row
        // 2, row 4 is deleted (2), row 5 is inserted (4), and row 6 is inserted and then deleted
        // (6). Row 6 therefore disappears.
        std::string xml =
            std::string(kXmlHead) +
            "<FIELD attrname=\"ID\" fieldtype=\"i4\"/><FIELD attrname=\"NOME\" "
            "fieldtype=\"string\" WIDTH=\"20\"/></FIELDS><PARAMS CHANGE_LOG=\"3 2 8 4 0 2 "
            "5 0 4 6 0 4 6 0 2\"/></METADATA><ROWDATA>"
            "<ROW ID=\"1\" NOME=\"um\"/><ROW RowState=\"1\" ID=\"2\" NOME=\"dois\"/>"
            "<ROW RowState=\"8\" NOME=\"DOIS\"/><ROW RowState=\"2\" ID=\"4\" NOME=\"quatro\"/>"
            "<ROW RowState=\"4\" ID=\"5\" NOME=\"cinco\"/><ROW RowState=\"6\" ID=\"6\"/>"
            "</ROWDATA></DATAPACKET>";
        auto p = datapacket::read(xml);
        QVERIFY(p.hadChangeLog);
        const auto& rows = p.rows->rows();
        // Rows 1, 2 and 5 remain. Row 4 goes to deletedRows and row 6 is in neither list.
        QCOMPARE(rows.size(), size_t(3));
        QCOMPARE(rows[0]->values[0].asInt(), 1);
        QCOMPARE(rows[0]->status, RowStatus::Unmodified);
        // Row 3 gives no ID, so the ID is taken from row 2, the version it replaces; row 2's
        // values are kept as original.
        QCOMPARE(rows[1]->values[0].asInt(), 2);  // unchanged: from the version it replaces
        QCOMPARE(rows[1]->values[1].asBytes(), std::string_view("DOIS"));
        QCOMPARE(rows[1]->status, RowStatus::Modified);
        QVERIFY(rows[1]->original);
        QCOMPARE(rows[1]->original[1].asBytes(), std::string_view("dois"));
        QCOMPARE(rows[2]->values[0].asInt(), 5);
        QCOMPARE(rows[2]->status, RowStatus::Inserted);
        QCOMPARE(p.rows->deletedRows().size(), size_t(1));
        QCOMPARE(p.rows->deletedRows()[0]->values[0].asInt(), 4);
        // 3 = one modified row, one inserted row and one deleted row; the inserted-then-deleted
        // row counts for nothing.
        QCOMPARE(p.rows->pendingChanges(), 3);
        // Written without the log, and with every row as it is now.
        std::string out = datapacket::writeXml(*p.rows);
        QVERIFY(out.find("CHANGE_LOG") == std::string::npos);
        QVERIFY(out.find("RowState") == std::string::npos);
        // The modified row is written with the merged values and no RowState.
        QVERIFY(out.find("<ROW ID=\"2\" NOME=\"DOIS\"/>") != std::string::npos);
    }

    // A nested table with its own change log: LINK_FIELD numbers the child versions and goes
    // away with the log.
    void nestedChangeLogReadsAsCurrentView() {
        // The parent log "1 1 64" covers the only parent row. The child log "2 1 8 3 0 4" says
        // child 2 replaces child 1 and child 3 is inserted; LINK_FIELD numbers those three child
        // versions 1 to 3.
        std::string xml =
            std::string(kXmlHead) +
            "<FIELD attrname=\"ID\" fieldtype=\"i4\"/><FIELD attrname=\"ITENS\" "
            "fieldtype=\"nested\"><FIELDS><FIELD attrname=\"SEQ\" fieldtype=\"i4\"/><FIELD "
            "attrname=\"LINK_FIELD\" fieldtype=\"ui4\" hidden=\"true\" linkfield=\"true\"/>"
            "</FIELDS><PARAMS CHANGE_LOG=\"2 1 8 3 0 4\"/></FIELD></FIELDS><PARAMS "
            "CHANGE_LOG=\"1 1 64\"/></METADATA><ROWDATA><ROW RowState=\"64\" ID=\"1\"><ITENS>"
            "<ROWITENS RowState=\"1\" SEQ=\"10\" LINK_FIELD=\"1\"/><ROWITENS RowState=\"8\" "
            "SEQ=\"11\" LINK_FIELD=\"2\"/><ROWITENS RowState=\"4\" SEQ=\"12\" "
            "LINK_FIELD=\"3\"/></ITENS></ROW></ROWDATA></DATAPACKET>";
        auto p = datapacket::read(xml);
        QVERIFY(p.hadChangeLog);
        QCOMPARE(p.rows->rows().size(), size_t(1));
        const RowStore& items = *p.rows->rows()[0]->values[1].asNested();
        // The hidden LINK_FIELD column is dropped from the layout once the log is applied, leaving
        // only SEQ.
        QCOMPARE(items.layout().fields.size(), size_t(1));  // no LINK_FIELD
        QCOMPARE(items.rows().size(), size_t(2));
        // The current version of the modified child is 11; its original, 10, comes from version 1.
        QCOMPARE(items.rows()[0]->values[0].asInt(), 11);
        QCOMPARE(items.rows()[0]->status, RowStatus::Modified);
        QCOMPARE(items.rows()[0]->original[0].asInt(), 10);
        QCOMPARE(items.rows()[1]->values[0].asInt(), 12);
        QCOMPARE(items.rows()[1]->status, RowStatus::Inserted);
        // Only the two child changes count; the parent's RowState 64 adds none.
        QCOMPARE(p.rows->pendingChanges(), 2);
        // Writing binary drops both the log and the link column; reading the result back must give
        // the same current view.
        std::string binary = datapacket::writeBinary(*p.rows);
        QVERIFY(binary.find("LINK_FIELD") == std::string::npos);
        QVERIFY(binary.find("CHANGE_LOG") == std::string::npos);
        auto back = datapacket::read(binary);
        QCOMPARE(packettest::difference(*p.rows, *back.rows), QString());
    }

    // The form is chosen from the content: a BOM, whitespace and then "<?xml" mean XML, and the
    // .xml name of a binary file is ignored.
    void detectsTheFormFromTheContent() {
        QCOMPARE(datapacket::detectForm(masterDetailBinary()), Form::Binary);
        QCOMPARE(datapacket::detectForm(std::string("\xEF\xBB\xBF \r\n<?xml")), Form::Xml);
        auto p = datapacket::read(std::string("\xEF\xBB\xBF") + kMasterDetailXml);
        QCOMPARE(p.form, Form::Xml);
        QCOMPARE(packettest::difference(*p.rows, *masterDetail()), QString());
        QTemporaryDir dir;
        QString misnamed = dir.filePath("cotacao.xml");
        packettest::writeBytes(misnamed, masterDetailBinary());
        QCOMPARE(datapacket::readFile(misnamed.toStdString()).form, Form::Binary);
        try {
            // A missing file must also raise PacketError, with an open-failure message rather than
            // the kInvalid prefix.
            datapacket::readFile(dir.filePath("nao-existe.cds").toStdString());
            QFAIL("no error");
        } catch (const PacketError& e) {
            QVERIFY(QString::fromUtf8(e.what()).contains("Não foi possível abrir"));
        }
    }

    // dumpJson turns each type into readable text. Expected here: date as ISO day, time as
    // HH:MM:SS.mmm, datetime 45322.5 as noon, float with the shortest exact digits, blob in
    // base64, text converted from Windows-1252 to UTF-8, and the unset boolean as null.
    void dumpsTheLogicalContent() {
        dataset::Schema fields = {FieldDef::of("D", FieldType::Date),
                                  FieldDef::of("T", FieldType::Time),
                                  FieldDef::of("DT", FieldType::DateTime),
                                  FieldDef::of("F", FieldType::Float),
                                  FieldDef::of("B", FieldType::Blob),
                                  FieldDef::string("S", 5, true),
                                  FieldDef::of("L", FieldType::Boolean),
                                  FieldDef::nested("N", {FieldDef::of("I", FieldType::Integer)})};
        auto rows = std::make_shared<RowStore>(Layout::make(fields));
        auto v = rows->newValues();
        v[0] = Value::date(45322);
        // 3723004 ms = 1 h (3600000) + 2 min (120000) + 3 s (3000) + 4 ms, dumped as 01:02:03.004.
        v[1] = Value::time(3723004);
        v[2] = Value::dateTime(45322.5);
        // 0.1 + 0.2 is not exactly 0.3, so the dump must print 0.30000000000000004 rather than a
        // rounded value.
        v[3] = Value::floating(0.1 + 0.2);
        v[4] = Value::bytes("abc");
        // The Windows-1252 byte E3 appears in the JSON as UTF-8 C3 A3, and the quotes are escaped.
        v[5] = Value::text("S\xE3o \"x\"");
        auto c = v[7].asNested()->newValues();
        c[0] = Value::integer(-3);
        v[7].asNested()->appendRaw(std::move(c));
        rows->appendRaw(std::move(v));
        const char* expected =
            "{\"form\": \"binary\", \"fields\": [{\"name\": \"D\", \"type\": \"date\"}, "
            "{\"name\": \"T\", \"type\": \"time\"}, {\"name\": \"DT\", \"type\": \"datetime\"}, "
            "{\"name\": \"F\", \"type\": \"float\"}, {\"name\": \"B\", \"type\": \"blob\"}, "
            "{\"name\": \"S\", \"type\": \"string\", \"width\": 5, \"required\": true}, "
            "{\"name\": \"L\", \"type\": \"boolean\"}, {\"name\": \"N\", \"type\": \"nested\", "
            "\"fields\": [{\"name\": \"I\", \"type\": \"integer\"}]}], \"rows\": [\n  "
            "{\"D\": \"2024-01-31\", \"T\": \"01:02:03.004\", \"DT\": \"2024-01-31T12:00:00\", "
            "\"F\": 0.30000000000000004, \"B\": \"YWJj\", \"S\": \"S\xC3\xA3o \\\"x\\\"\", "
            "\"L\": null, \"N\": [{\"I\": -3}]}\n]}\n";
        QCOMPARE(QString::fromStdString(datapacket::dumpJson(*rows, Form::Binary)),
                 QString::fromUtf8(expected));
    }

    // Each row is input bytes plus a fragment that the PacketError message must contain after
    // kInvalid. The patched rows overwrite single header or row fields of small() at the offsets
    // given by the header layout and by dataOffset.
    void malformedInputIsAClearError_data() {
        QTest::addColumn<std::string>("bytes");
        QTest::addColumn<QString>("fragment");
        const std::string s = small();
        const size_t data = dataOffset(s);
        QTest::newRow("empty file") << std::string() << "arquivo vazio";
        QTest::newRow("not a packet") << std::string("PK\3\4 planilha") << "não é um pacote";
        // The right four bytes in the wrong order, so a nearly-right signature is still rejected.
        QTest::newRow("wrong signature") << patched(s, 0, "\x96\x19\xE0\xBE") << "não é um pacote";
        QTest::newRow("unknown version") << patched(s, 4, std::string("\x09\0", 2)) << "versão 9";
        // A header size of 100000, far past the end of the file.
        QTest::newRow("header size past the end") << patched(s, 8, le32(100000)) << "cabeçalho";
        // 200 columns against metadata for three.
        QTest::newRow("column count past the end")
            << patched(s, 12, std::string("\xC8\0", 2)) << "truncado";
        QTest::newRow("huge row count") << patched(s, 14, le32(0xFFFFFFFF)) << "truncado";
        // The data offset is moved to 32; the message reports that position.
        QTest::newRow("data offset elsewhere")
            << patched(s, 22, std::string("\x20\0", 2)) << "dados na posição 32";
        // NOME's length byte is raised to 255, more than the bytes that remain.
        QTest::newRow("string length past the end") << patched(s, data + 6, "\xFF") << "truncado";
        QTest::newRow("huge nested row count")
            << patched(s, data + 10, le32(0xFFFFFFFF)) << "truncado";
        // The bitmap byte at data+1 is set to 3, putting state 3 in the first field's two bits.
        QTest::newRow("field state 3")
            << patched(s, data + 1, "\x03") << "estado de campo inválido";
        QTest::newRow("trailing bytes") << s + "lixo"
                                        << "depois da última linha";
        // A nested column claiming more descendants than its level has left: the recursion
        // would otherwise walk into the parent's columns.
        QTest::newRow("nesting loop") << handBinary(2, 0,
                                                    Bytes()
                                                        .name("A")
                                                        .u32(0x050E0005)
                                                        .u16(0)
                                                        .u16(0)
                                                        .name("B")
                                                        .u32(0x00010004)
                                                        .u16(0)
                                                        .u16(0)
                                                        .u16(0)
                                                        .u16(0)
                                                        .s,
                                                    "")
                                      << "declara 5 colunas";
        // 40 nested levels, level i claiming 39 − i descendants, so every count is consistent and
        // only the depth can be rejected. Then 41 parameter counts: one per nested table plus the
        // top level.
        Bytes deep;
        for (int i = 0; i < 40; ++i)
            deep.name("N").u32(0x050E0000 | (39 - i)).u16(0).u16(0);
        for (int i = 0; i <= 40; ++i)
            deep.u16(0);
        QTest::newRow("nesting too deep") << handBinary(40, 0, deep.s, "") << "profundidade";
        // The top-level parameter count is 1, and DEFAULT_ORDER declares an array of 0x7FFFFFFF
        // entries with no bytes behind it.
        QTest::newRow("huge property array")
            << handBinary(
                   0, 0, Bytes().u16(1).name("DEFAULT_ORDER").u32(0x00820002).u32(0x7FFFFFFF).s, "")
            << "além do fim";
        QTest::newRow("unsupported column type")
            << handBinary(1, 0, Bytes().name("A").u32(0x00810004).u16(0).u16(0).u16(0).s, "")
            << "tipo não suportado";
        std::string dateMeta = Bytes().name("D").u32(0x00060004).u16(0).u16(0).u16(0).s;
        // Row bytes: status, bitmap, and day 0, which the reader's date shift places before year
        // 1.
        QTest::newRow("date before year 1")
            << handBinary(1, 1, dateMeta, Bytes().u8(0).u8(0).u32(0).s) << "data inválida";
        std::string timeMeta = Bytes().name("T").u32(0x00070004).u16(0).u16(0).u16(0).s;
        // 86400000 ms is exactly 24 h, one past the last valid time of day.
        QTest::newRow("time past midnight")
            << handBinary(1, 1, timeMeta, Bytes().u8(0).u8(0).u32(86400000).s) << "hora inválida";
        auto logMeta = [](std::vector<uint32_t> log) {
            Bytes b;
            b.name("I")
                .u32(0x00010004)
                .u16(0)
                .u16(0)
                .u16(1)
                .name("CHANGE_LOG")
                .u32(0x00820004)
                .u32(static_cast<uint32_t>(log.size()));
            for (uint32_t v : log)
                b.u32(v);
            return b.s;
        };
        // Two rows, each a status byte 8 and a bitmap byte 2 with no value bytes, for the log
        // below to refer to.
        std::string twoModified = Bytes().u8(8).u8(2).u8(8).u8(2).s;
        QTest::newRow("change log of 4 numbers")
            << handBinary(1, 0, logMeta({1, 0, 4, 2}), "") << "múltiplo de 3";
        // Row 1 replaces row 2 and row 2 replaces row 1, so following the versions would never
        // end.
        QTest::newRow("change log loop")
            << handBinary(1, 2, logMeta({1, 2, 8, 2, 1, 8}), twoModified) << "ciclo";

        // Prepends kXmlHead so each row only spells out its fields and rows.
        auto xml = [&](const char* fieldsAndRows) { return std::string(kXmlHead) + fieldsAndRows; };
        QTest::newRow("xml not well formed")
            << std::string("<DATAPACKET><METADATA>") << "XML malformado";
        QTest::newRow("xml of something else")
            << std::string("<html><body/></html>") << "DATAPACKET";
        QTest::newRow("xml without fields")
            << std::string("<DATAPACKET><METADATA/></DATAPACKET>") << "sem FIELDS";
        QTest::newRow("xml unknown field type")
            << xml("<FIELD attrname=\"A\" fieldtype=\"xyz\"/></FIELDS></METADATA></DATAPACKET>")
            << "tipo não suportado (xyz)";
        QTest::newRow("xml bad integer")
            << xml("<FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS></METADATA><ROWDATA><ROW "
                   "A=\"12x\"/></ROWDATA></DATAPACKET>")
            << "valor inválido \"12x\" no campo A (linha 1)";
        // The first ROW is empty and valid, so the error must name row 2, where month 13 appears.
        QTest::newRow("xml bad date")
            << xml("<FIELD attrname=\"A\" fieldtype=\"date\"/></FIELDS></METADATA><ROWDATA><ROW/>"
                   "<ROW A=\"20241301\"/></ROWDATA></DATAPACKET>")
            << "(linha 2)";
        QTest::newRow("xml bad time")
            << xml("<FIELD attrname=\"A\" fieldtype=\"time\"/></FIELDS></METADATA><ROWDATA><ROW "
                   "A=\"25:00:00000\"/></ROWDATA></DATAPACKET>")
            << "valor inválido";
        QTest::newRow("xml bad base64")
            << xml("<FIELD attrname=\"A\" fieldtype=\"bin.hex\"/></FIELDS></METADATA><ROWDATA><ROW "
                   "A=\"!!\"/></ROWDATA></DATAPACKET>")
            << "valor inválido";
        QTest::newRow("xml bad row state")
            << xml("<FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS></METADATA><ROWDATA><ROW "
                   "RowState=\"x\"/></ROWDATA></DATAPACKET>")
            << "RowState";
        // 40 nested FIELD levels, well-formed XML, so only the depth check can reject it.
        std::string deepXml = kXmlHead;
        for (int i = 0; i < 40; ++i)
            deepXml += "<FIELD attrname=\"N\" fieldtype=\"nested\"><FIELDS>";
        for (int i = 0; i < 40; ++i)
            deepXml += "</FIELDS></FIELD>";
        deepXml += "</FIELDS></METADATA></DATAPACKET>";
        QTest::newRow("xml nesting too deep") << deepXml << "profundidade";
    }
    void malformedInputIsAClearError() {
        QFETCH(std::string, bytes);
        QFETCH(QString, fragment);
        expectInvalid(bytes, fragment);
    }

    // Every proper prefix of a packet is an error that says where the file ended.
    void everyTruncationIsAClearError_data() {
        QTest::addColumn<std::string>("packet");
        QTest::newRow("small") << small();
        QTest::newRow("master-detail") << masterDetailBinary();
        QTest::newRow("quotation") << datapacket::writeBinary(*packettest::quotation(2, 2));
    }
    // Every prefix shorter than the whole packet must fail. Length 0 reports an empty file,
    // lengths 1 to 3 are too short for the 4-byte signature, and anything longer must say the file
    // was truncated.
    void everyTruncationIsAClearError() {
        QFETCH(std::string, packet);
        for (size_t n = 0; n < packet.size(); ++n) {
            expectInvalid(packet.substr(0, n), n == 0  ? "vazio"
                                               : n < 4 ? "não é um pacote"
                                                       : "truncado");
            // The QVERIFY failures inside expectInvalid only leave that helper, so the loop stops
            // here at the first failure and reports the prefix length.
            if (QTest::currentTestFailed()) {
                qWarning("prefix of %zu bytes", n);
                return;
            }
        }
        // The same packet in XML. Prefixes start at 1 because an empty input reports an empty file
        // rather than malformed XML, and the step of 7 keeps the count of reads down.
        std::string xml = datapacket::writeXml(*datapacket::read(packet).rows);
        for (size_t n = 1; n < xml.size(); n += 7) {
            expectInvalid(xml.substr(0, n), "XML malformado");
            if (QTest::currentTestFailed()) {
                qWarning("XML prefix of %zu bytes", n);
                return;
            }
        }
    }

    // Inputs the fuzzers found: each reads, or fails with the clear error; what reads must
    // write and read back in both forms.
    void fuzzFindingsStayFixed_data() {
        QTest::addColumn<QString>("path");
        // One data row per file in the crashes directory, named after the file.
        QDirIterator it(QString(kFixtures) + "/crashes", QDir::Files);
        while (it.hasNext()) {
            QString f = it.next();
            QTest::newRow(qPrintable(QFileInfo(f).fileName())) << f;
        }
    }
    void fuzzFindingsStayFixed() {
        QFETCH(QString, path);
        std::string bytes = packettest::readBytes(path);
        datapacket::Packet p;
        // A finding may either read or fail; a failure must still carry the kInvalid prefix.
        try {
            p = datapacket::read(bytes);
        } catch (const PacketError& e) {
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(QString::fromUtf8(kInvalid)), e.what());
            return;
        }
        // Whatever reads must survive a binary round trip unchanged.
        auto binary = datapacket::read(datapacket::writeBinary(*p.rows));
        QCOMPARE(packettest::difference(*p.rows, *binary.rows), QString());
        // Re-reading the XML form is not compared with the original; it may only fail with an
        // error mentioning the binary form, and any other PacketError message fails the test.
        try {
            datapacket::read(datapacket::writeXml(*p.rows));
        } catch (const PacketError& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains("forma binária"), e.what());
        }
    }
};

QTEST_GUILESS_MAIN(TestPacket)
#include "test_packet.moc"
