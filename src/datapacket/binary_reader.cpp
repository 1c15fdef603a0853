// Reader of the binary form: a 24-byte header, the column descriptors of every level (nested
// levels inline, depth first), then the rows with nested rows inline in their parent row.
// Every count, length and offset is checked against the bytes that are left before it is used.

#include <cstring>

#include "datapacket/binary_io.h"
#include "datapacket/packet_internal.h"
#include "datapacket/reader_levels.h"

namespace datapacket::detail {

using dataset::FieldDef;
using dataset::FieldType;
using dataset::Property;
using dataset::RowStore;
using dataset::Value;

namespace {

// Upper bound for both the date check and the date-time check in `readValue`.
constexpr int32_t kLastDayNumber = 3652059;  // 9999-12-31

// How one column's values are read from a row. `planColumn` chooses it once per column from the
// type word.
enum class Decode : uint8_t {
    Signed,
    Unsigned,
    Bool,
    Double,
    Single,
    Date,
    Time,
    DateTime,
    SqlTimeStamp,
    Ansi,
    Wide,
    Memo,
    WideMemo,
    Blob,
    OpaqueFixed,
    OpaqueVarying,
    Nested,
    Structure,  // no value of its own; dropped
};

struct Level;

struct Column {
    std::string name;
    uint32_t word = 0;
    uint16_t attributes = 0;
    std::vector<Property> properties;
    Decode decode = Decode::OpaqueFixed;
    uint32_t size = 0;  // fixed size, or length-prefix size for varying values
    int field = -1;     // index in the level's layout; -1 when dropped
    // Set only for a nested column; points to the level that holds the nested table's columns.
    Level* child = nullptr;

    // All three must hold: the name, the link attribute and an unsigned integer decode.
    bool isLinkField() const {
        return name == "LINK_FIELD" && (attributes & kAttrLink) && decode == Decode::Unsigned;
    }
    bool holdsValue() const { return decode != Decode::Structure; }
    FieldDef definition() const;
};

struct Level : LevelBase<Column> {
    // Two state bits per column, four columns to a byte, so five columns need two bytes.
    int bitmapBytes = 0;
};

// The field definition of a kept column, from its type word, attributes and properties.
FieldDef Column::definition() const {
    FieldDef f;
    f.name = name;
    f.packetAttributes = attributes;
    f.required = attributes & kAttrRequired;
    f.properties = properties;
    switch (decode) {
        case Decode::Signed:
            f.type = FieldType::Integer;
            f.size = static_cast<int>(size);
            break;
        case Decode::Unsigned:
            f.type = FieldType::Unsigned;
            f.size = static_cast<int>(size);
            break;
        case Decode::Bool:
            f.type = FieldType::Boolean;
            break;
        case Decode::Double:
        case Decode::Single:
            f.type = FieldType::Float;
            break;
        case Decode::Date:
            f.type = FieldType::Date;
            break;
        case Decode::Time:
            f.type = FieldType::Time;
            break;
        case Decode::DateTime:
        case Decode::SqlTimeStamp:
            f.type = FieldType::DateTime;
            break;
        case Decode::Ansi:
            f.type = FieldType::String;
            f.size = widthOf(properties);
            break;
        case Decode::Wide:
            f.type = FieldType::WideString;
            f.size = widthOf(properties) / 2;
            break;
        case Decode::Memo:
            f.type = FieldType::Memo;
            break;
        case Decode::WideMemo:
            f.type = FieldType::WideMemo;
            break;
        case Decode::Blob:
            f.type = FieldType::Blob;
            break;
        case Decode::OpaqueFixed:
        case Decode::OpaqueVarying:
            f.type = FieldType::Opaque;
            break;
        case Decode::Nested:
            // The nested columns and the nested table's properties are added by the caller.
            f.type = FieldType::Nested;
            return f;
        case Decode::Structure:
            break;
    }
    // An opaque column always keeps its type word as a property. Any other column keeps it only
    // when the word derived from the definition would differ, so the writer can reproduce the word
    // that was read.
    if (f.type == FieldType::Opaque || derivedTypeWord(f) != word)
        f.properties.push_back(Property{std::string(kTypeWordProperty), word, {}});
    return f;
}

class BinaryReader : LevelReader<Level> {
  public:
    explicit BinaryReader(std::string_view data) : in_(data) {}

    Packet read() {
        // The whole fixed header is checked at once, so none of the reads that follow can fail
        // partway through it.
        in_.need(kHeaderSize, "cabeçalho");
        if (in_.u32() != kMagic) fail("assinatura do pacote binário não reconhecida");
        uint16_t major = in_.u16();
        in_.u16();  // minor
        uint32_t headerSize = in_.u32();
        uint16_t columnCount = in_.u16();
        uint32_t rowCount = in_.u32();
        uint32_t properties = in_.u32();
        uint16_t dataOffset = in_.u16();
        if (major < 1 || major > 3)
            fail("versão " + std::to_string(major) + " do formato binário não suportada");
        // A header larger than the fixed part is allowed: the seek below skips whatever extra
        // bytes it holds.
        if (headerSize < kHeaderSize || headerSize > in_.size())
            fail("tamanho de cabeçalho " + std::to_string(headerSize) + " fora do arquivo");
        in_.seek(headerSize);

        // The column count in the header covers the columns of every level, nested ones included.
        // It is used as the budget for the top level.
        Level* top = readLevel(columnCount, 0, "");
        // The offset is checked only when bit 2 of the flags is set and the offset is non-zero.
        // The writer sets that bit only when the offset fits in 16 bits.
        if ((properties & 2) && dataOffset != 0 && dataOffset != in_.pos())
            fail("o cabeçalho indica os dados na posição " + std::to_string(dataOffset) +
                 ", mas os metadados terminam na posição " + std::to_string(in_.pos()));

        Packet packet;
        packet.form = Form::Binary;
        // Layouts must exist before the row store is built on the top level's layout.
        buildLayouts(*top);
        packet.rows = std::make_shared<RowStore>(top->layout);
        for (uint32_t i = 0; i < rowCount; ++i) {
            // `row_` counts from 1 and is used only in error messages.
            row_ = i + 1;
            readRow(*top, *packet.rows);
        }
        // Bytes left after the declared rows are an error, not ignored.
        if (in_.pos() != in_.size())
            fail("há " + std::to_string(in_.size() - in_.pos()) +
                 " bytes depois da última linha (posição " + std::to_string(in_.pos()) + ")");
        finishChangeLogs(packet);
        return packet;
    }

  private:
    // The budget covers the columns of nested levels too. For example, with a budget of 5 and a
    // nested column first that declares 2 columns, 1 + 2 are consumed, and this level still reads
    // 2 more of its own.
    Level* readLevel(uint32_t budget, int depth, const std::string& name) {
        Level* level = addLevel(name, depth);
        uint32_t consumed = 0;
        while (consumed < budget) {
            Column c = readColumn();
            ++consumed;
            if (c.decode == Decode::Nested) {
                uint32_t k = sizeOf(c.word);
                if (k > budget - consumed)
                    fail("a tabela aninhada " + c.name + " declara " + std::to_string(k) +
                         " colunas, mais do que as " + std::to_string(budget - consumed) +
                         " que restam (posição " + std::to_string(in_.pos()) + ")");
                c.child = readLevel(k, depth + 1, c.name);
                consumed += k;
            }
            level->columns.push_back(std::move(c));
        }
        // A level's table parameters come right after its columns. For a nested level, that places
        // them in the middle of its parent's column list.
        level->params = readProperties(in_.u16("parâmetros da tabela"), "tabela");
        // Structure columns are counted too, because the row bitmap has a slot for every column in
        // the list.
        level->bitmapBytes = static_cast<int>((level->columns.size() + 3) / 4);
        return level;
    }

    Column readColumn() {
        Column c;
        // The position of the column's start is kept only for the error message about an
        // unsupported type.
        size_t at = in_.pos();
        uint8_t len = in_.u8("nome de coluna");
        c.name = std::string(in_.bytes(len, "nome de coluna"));
        c.word = in_.u32("tipo da coluna " + c.name);
        c.attributes = in_.u16("atributos da coluna " + c.name);
        c.properties = readProperties(in_.u16("propriedades da coluna " + c.name), c.name);
        planColumn(c, at);
        return c;
    }

    // The flags are checked in this order: embedded (must be nested), pseudo (must be a
    // structure), array (always rejected), then varying with a 1-, 2- or 4-byte length prefix. A
    // fixed column whose base and size match none of the pairs below stays `OpaqueFixed`. For
    // example, a signed column of 3 bytes is read as 3 raw bytes.
    void planColumn(Column& c, size_t at) {
        uint32_t base = baseOf(c.word), size = sizeOf(c.word);
        auto unsupported = [&] {
            fail("a coluna " + c.name + " tem um tipo não suportado (" + hex(c.word) +
                 ", posição " + std::to_string(at) + ")");
        };
        c.size = size;
        if (c.word & kEmbedded) {
            if (base != kNested) unsupported();
            c.decode = Decode::Nested;
            return;
        }
        if (c.word & kPseudo) {
            if (base != kAdt) unsupported();
            c.decode = Decode::Structure;
            return;
        }
        if (c.word & kArray) unsupported();
        if (c.word & kVarying) {
            if (size != 1 && size != 2 && size != 4) unsupported();
            if (base == kAnsi) {
                c.decode = Decode::Ansi;
            } else if (base == kWide) {
                c.decode = Decode::Wide;
            } else if (base == kBlob) {
                // Only the subtypes `Text` and `WideText` make a blob a memo. Any other subtype,
                // or none, stays a plain blob.
                std::string subtype = subtypeOf(c.properties);
                c.decode = subtype == "Text"       ? Decode::Memo
                           : subtype == "WideText" ? Decode::WideMemo
                                                   : Decode::Blob;
            } else {
                c.decode = Decode::OpaqueVarying;
            }
            return;
        }
        bool intSize = size == 1 || size == 2 || size == 4 || size == 8;
        c.decode = Decode::OpaqueFixed;
        if (base == kSigned && intSize) c.decode = Decode::Signed;
        if (base == kUnsigned && intSize) c.decode = Decode::Unsigned;
        if (base == kBool && (size == 1 || size == 2 || size == 4)) c.decode = Decode::Bool;
        if (base == kFloat && size == 8) c.decode = Decode::Double;
        if (base == kSingle && size == 4) c.decode = Decode::Single;
        if (base == kDate && size == 4) c.decode = Decode::Date;
        if (base == kTime && size == 4) c.decode = Decode::Time;
        if (base == kDateTime && size == 8) c.decode = Decode::DateTime;
        if (base == kSqlTimeStamp && size == 16) c.decode = Decode::SqlTimeStamp;
    }

    // A property's value is kept as the raw bytes after its kind, with any count or length prefix
    // included, so it can be written back unchanged.
    std::vector<Property> readProperties(uint16_t count, const std::string& owner) {
        std::vector<Property> props;
        for (uint16_t i = 0; i < count; ++i) {
            Property p;
            uint8_t len = in_.u8("propriedade de " + owner);
            p.name = std::string(in_.bytes(len, "propriedade de " + owner));
            p.kind = in_.u32("propriedade " + p.name);
            uint32_t size = sizeOf(p.kind);
            size_t start = in_.pos();
            std::string what = "valor da propriedade " + p.name + " de " + owner;
            if (p.kind & kArray) {
                uint32_t n = in_.u32(what);
                uint32_t element = size;
                if (p.kind & kVarying) fail("propriedade " + p.name + " de tipo não suportado");
                // Dividing the bytes left, instead of multiplying `n` by the element size, keeps
                // the check from overflowing. An element size of 0 skips the check and reads no
                // bytes.
                if (element != 0 && n > (in_.size() - in_.pos()) / element)
                    fail(what + " declara " + std::to_string(n) + " elementos, além do fim do " +
                         "arquivo (posição " + std::to_string(start) + ")");
                in_.bytes(static_cast<size_t>(n) * element, what);
            } else if (p.kind & kVarying) {
                if (size != 1 && size != 2 && size != 4)
                    fail("propriedade " + p.name + " de tipo não suportado");
                // Reads a length of `size` bytes, then that many bytes of value.
                in_.bytes(in_.uint(size, what), what);
            } else {
                in_.bytes(size, what);
            }
            p.value = std::string(in_.slice(start, in_.pos()));
            // The name this program keeps its own type words under is not taken from a file.
            if (p.name != kTypeWordProperty) props.push_back(std::move(p));
        }
        return props;
    }

    // ---- rows

    void readRow(Level& level, RowStore& store) {
        size_t at = in_.pos();
        // Each row starts with a status byte and the state bitmap, then holds values only for
        // columns in state 0, plus the rows of nested columns.
        uint8_t status = in_.u8("linha");
        std::string_view bitmap = in_.bytes(level.bitmapBytes, "linha");
        auto values = store.newValues();
        std::vector<bool> unchanged;
        if (level.log) unchanged.assign(level.layout->fields.size(), false);
        uint32_t recNo = 0;
        for (size_t i = 0; i < level.columns.size(); ++i) {
            Column& c = level.columns[i];
            // Column `i` sits in byte `i / 4` at bit `2 * (i % 4)`. For example, column 6 is in
            // byte 1, bits 4 and 5.
            int state = (static_cast<unsigned char>(bitmap[i / 4]) >> (2 * (i % 4))) & 3;
            // State 1, which the writer uses for null, has no bytes in the row. A structure column
            // never has any.
            if (c.decode == Decode::Structure || state == 1) continue;
            if (state == 3)
                fail("estado de campo inválido na coluna " + c.name + " (" + where(at) + ")");
            // State 2 carries no bytes either; it only marks the field as unchanged for the change
            // log.
            if (state == 2) {
                if (c.field >= 0 && level.log) unchanged[c.field] = true;
                continue;
            }
            if (c.decode == Decode::Nested) {
                // A nested column holds a row count followed by that many child rows, read
                // recursively into the store held in this row's value.
                uint32_t count = in_.u32("linhas da tabela " + c.name);
                RowStore* child = values[c.field].asNested();
                if (!child) fail("tabela aninhada sem linhas em " + c.name);
                for (uint32_t k = 0; k < count; ++k)
                    readRow(*c.child, *child);
                continue;
            }
            Value v = readValue(c, at);
            // The link column's value becomes the record number handed to `keepRow`.
            if (static_cast<int>(i) == level.linkColumn) recNo = static_cast<uint32_t>(v.asInt());
            if (c.field >= 0) values[c.field] = std::move(v);
        }
        keepRow(level, store, status, std::move(values), std::move(unchanged), recNo);
    }

    std::string where(size_t at) const {
        return "linha " + std::to_string(row_) + ", posição " + std::to_string(at);
    }

    Value readValue(const Column& c, size_t rowAt) {
        const std::string& what = c.name;
        switch (c.decode) {
            case Decode::Signed: {
                uint64_t raw = in_.uint(c.size, what);
                if (c.size < 8) {
                    // Sign extension by flipping and subtracting the sign bit. For example, size 2
                    // and raw 0xFFFE: 0xFFFE ^ 0x8000 = 0x7FFE, and 0x7FFE - 0x8000 wraps to -2.
                    uint64_t sign = uint64_t{1} << (c.size * 8 - 1);
                    return Value::integer(static_cast<int64_t>((raw ^ sign) - sign));
                }
                return Value::integer(static_cast<int64_t>(raw));
            }
            case Decode::Unsigned:
                return Value::integer(static_cast<int64_t>(in_.uint(c.size, what)));
            case Decode::Bool:
                return Value::boolean(in_.uint(c.size, what) != 0);
            case Decode::Double:
                return Value::floating(in_.f64(what));
            case Decode::Single: {
                uint32_t bits = static_cast<uint32_t>(in_.uint(4, what));
                float f;
                std::memcpy(&f, &bits, 4);
                return Value::floating(f);
            }
            case Decode::Date: {
                // Day numbers of 0001-01-01 to 9999-12-31; anything else is not a date.
                int32_t day = static_cast<int32_t>(in_.uint(4, what));
                if (day < 1 || day > kLastDayNumber)
                    fail("data inválida na coluna " + c.name + " (" + where(rowAt) + ")");
                // The file's day number is shifted by the same fixed offset that the writer adds
                // back.
                return Value::date(day - 693594);
            }
            case Decode::Time: {
                uint32_t ms = static_cast<uint32_t>(in_.uint(4, what));
                // Milliseconds since midnight must be less than one day.
                if (ms >= 86400000)
                    fail("hora inválida na coluna " + c.name + " (" + where(rowAt) + ")");
                return Value::time(static_cast<int32_t>(ms));
            }
            case Decode::DateTime: {
                double ms = in_.f64(what);
                // Written as a negated range, so a NaN also fails. Values below one day or past
                // the end of the last day are rejected.
                if (!(ms >= 86400000.0 && ms < (kLastDayNumber + 1.0) * 86400000.0))
                    fail("data e hora inválida na coluna " + c.name + " (" + where(rowAt) + ")");
                return Value::dateTime(daysFromFileMs(ms));
            }
            case Decode::SqlTimeStamp: {
                std::string_view b = in_.bytes(16, what);
                double days = 0;
                // A time stamp with every field zero decodes to 0 days and is accepted.
                if (!decodeSqlTimeStamp(b, days))
                    fail("data e hora inválida na coluna " + c.name + " (" + where(rowAt) + ")");
                return Value::dateTime(days);
            }
            case Decode::Ansi: {
                std::string_view s = in_.bytes(in_.uint(c.size, what), what);
                // The library stores an empty string as one NUL byte.
                if (!s.empty() && s.back() == '\0') s.remove_suffix(1);
                return Value::text(s);
            }
            case Decode::Memo:
                return Value::text(in_.bytes(in_.uint(c.size, what), what));
            case Decode::Wide:
            case Decode::WideMemo:
                // Wide text is stored as UTF-16LE and converted to UTF-8 for the value.
                return Value::text(utf16leToUtf8(in_.bytes(in_.uint(c.size, what), what)));
            case Decode::Blob:
            case Decode::OpaqueVarying:
                return Value::bytes(in_.bytes(in_.uint(c.size, what), what));
            case Decode::OpaqueFixed:
                // A fixed opaque value is exactly `c.size` bytes, with no length prefix.
                return Value::bytes(in_.bytes(c.size, what));
            case Decode::Nested:
            case Decode::Structure:
                break;
        }
        return Value();
    }

    // Always eight uppercase digits, for example 0x1A gives "0000001A".
    static std::string hex(uint32_t v) {
        static const char* d = "0123456789ABCDEF";
        std::string s(8, '0');
        for (int i = 7; i >= 0; --i, v >>= 4)
            s[i] = d[v & 15];
        return s;
    }

    ByteReader in_;
};

}  // namespace

Packet readBinary(std::string_view bytes) {
    return BinaryReader(bytes).read();
}

}  // namespace datapacket::detail
