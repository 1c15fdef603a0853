// Writer of the binary form, in the merged state: no change log, every status 0, explicit null
// bits. Columns keep the type words, attributes and properties they were read with, so a packet
// read and written back gives the same bytes.

#include <cmath>
#include <deque>
#include <limits>

#include "datapacket/binary_io.h"
#include "dataset/datetime.h"
#include "dataset/table.h"

namespace datapacket::detail {

using dataset::FieldDef;
using dataset::FieldType;
using dataset::Layout;
using dataset::Property;
using dataset::Value;
using dataset::ValueKind;

// Fields are 16-bit little-endian, with the year signed and the milliseconds split into a low and
// a high 16-bit half.
bool decodeSqlTimeStamp(std::string_view b, double& days) {
    auto u16 = [&](int at) {
        return static_cast<int>(static_cast<unsigned char>(b[at]) |
                                (static_cast<unsigned char>(b[at + 1]) << 8));
    };
    int year = static_cast<int16_t>(u16(0));
    int month = u16(2), day = u16(4), hour = u16(6), minute = u16(8), second = u16(10);
    uint32_t msec = static_cast<uint32_t>(u16(12)) | (static_cast<uint32_t>(u16(14)) << 16);
    // All fields zero is accepted as 0 days rather than rejected as an invalid date.
    if (year == 0 && month == 0 && day == 0 && hour == 0 && minute == 0 && second == 0 &&
        msec == 0) {
        days = 0;
        return true;
    }
    if (!dataset::isValidDate(year, month, day) || hour > 23 || minute > 59 || second > 59 ||
        msec > 999)
        return false;
    // For example, 12:30:15.250 gives ((12*60+30)*60+15)*1000+250 = 45015250 ms.
    int64_t ms = ((hour * 60 + minute) * 60 + second) * 1000 + static_cast<int64_t>(msec);
    double fileMs =
        (static_cast<double>(dataset::daysFromCivil(year, month, day)) + 693594.0) * 86400000.0 +
        static_cast<double>(ms);
    days = daysFromFileMs(fileMs);
    return true;
}

std::string encodeSqlTimeStamp(double days) {
    ByteWriter w;
    double fileMs = fileMsFromDays(days);
    // A NaN or a huge value fails the test and is written as total 0.
    int64_t total = std::fabs(fileMs) < 1e17 ? std::llround(fileMs) : 0;
    // Floor division, so negative totals fall on the day before. For example, total -1 gives day
    // -1 and ms 86399999.
    int64_t dayNumber = total / 86400000 - (total % 86400000 < 0);
    int64_t ms = total - dayNumber * 86400000;
    dataset::CivilDate c = dataset::decodeDate(dayNumber - 693594);
    w.u16(static_cast<uint16_t>(c.year));
    w.u16(static_cast<uint16_t>(c.month));
    w.u16(static_cast<uint16_t>(c.day));
    w.u16(static_cast<uint16_t>(ms / 3600000));
    w.u16(static_cast<uint16_t>(ms / 60000 % 60));
    w.u16(static_cast<uint16_t>(ms / 1000 % 60));
    w.u32(static_cast<uint32_t>(ms % 1000));
    return w.out();
}

namespace {

// Floats and date-times are rounded. A NaN, or a magnitude beyond about 9.2e18, gives 0.
int64_t asInteger(const Value& v) {
    switch (v.kind()) {
        case ValueKind::Float:
        case ValueKind::DateTime: {
            double d = v.asFloat();
            if (!(std::fabs(d) < 9.2e18)) return 0;
            return static_cast<int64_t>(std::llround(d));
        }
        default:
            return v.asInt();
    }
}

// Every kind except null, text, bytes and nested counts as numeric.
bool numeric(const Value& v) {
    auto k = v.kind();
    return k != ValueKind::Null && k != ValueKind::Text && k != ValueKind::Bytes &&
           k != ValueKind::Nested;
}

using Col = WriteColumn;

class BinaryWriter {
  public:
    std::string write(const dataset::RowStore& rows) {
        // Growing a string of megabytes by doubling copies it several times over.
        w_.out().reserve(estimate(rows) + 4096);
        // The header is written as zeros first and filled in at the end, because the column count
        // and the major version are known only once all metadata is written.
        w_.out().assign(kHeaderSize, '\0');
        writeLevelMeta(rows.layout(), rows.layout().properties);
        size_t dataOffset = w_.out().size();
        const auto& cols = plan(rows.layout());
        for (const auto& row : rows.rows())
            writeRow(cols, row->values.get());

        ByteWriter h;
        h.u32(kMagic);
        h.u16(major_);
        h.u16(0);
        h.u32(kHeaderSize);
        // `columnCount_` includes the columns of nested levels, matching the budget the reader
        // gives the top level.
        if (columnCount_ > 0xFFFF)
            throw PacketError("O pacote tem colunas demais para a forma binária.");
        h.u16(static_cast<uint16_t>(columnCount_));
        h.u32(static_cast<uint32_t>(rows.rows().size()));
        // When the data offset does not fit in 16 bits, bit 2 of the flags is cleared and the
        // offset written as 0, so the reader skips its offset check.
        bool fits = dataOffset <= 0xFFFF;
        h.u32(fits ? 3 : 1);
        h.u16(fits ? static_cast<uint16_t>(dataOffset) : 0);
        w_.out().replace(0, kHeaderSize, h.out());
        return std::move(w_.out());
    }

  private:
    // A rough size of the rows, plus whatever the nested tables hold: 24 bytes a value, above
    // what a quotation's rows take with their descriptions (an item's 25 values write some 400
    // bytes). Too little copies the whole packet into a buffer twice as large once it is nearly
    // written; too much costs only address space, as pages never written are never touched.
    static size_t estimate(const dataset::RowStore& rows) {
        const Layout& layout = rows.layout();
        // For example, 100 rows of 10 fields give 100 * (2 + 240) = 24200 bytes.
        size_t size = rows.rows().size() * (2 + layout.fields.size() * 24);
        for (size_t f = 0; f < layout.fields.size(); ++f) {
            if (!layout.nested[f]) continue;
            for (const auto& r : rows.rows()) {
                const Value& v = r->values[f];
                if (v.kind() == ValueKind::Nested && v.asNested()) size += estimate(*v.asNested());
            }
        }
        return size;
    }

    // The columns of a level in write order, resolved once per level.
    const std::vector<Col>& plan(const Layout& layout) {
        // Looked up by the layout's address with a linear search. A plan is built the first time
        // its level is met.
        for (auto& p : plans_)
            if (p.first == &layout) return p.second;
        plans_.emplace_back(&layout, writeColumns(layout, false));
        return plans_.back().second;
    }

    void writeProperties(const std::vector<Property>& props) {
        if (props.size() > 0xFFFF) throw PacketError("Propriedades demais para a forma binária.");
        w_.u16(static_cast<uint16_t>(props.size()));
        for (const auto& p : props) {
            // The name length is written in a single byte, hence the limit of 255.
            if (p.name.size() > 255)
                throw PacketError(readable("Nome de propriedade longo demais: " + p.name));
            w_.u8(static_cast<uint8_t>(p.name.size()));
            w_.bytes(p.name);
            w_.u32(p.kind);
            // The value is written as stored, with any prefix, the form in which the reader keeps
            // it.
            w_.bytes(p.value);
        }
    }

    // The properties of a nested level travel with its field definition.
    void writeLevelMeta(const Layout& layout, const std::vector<Property>& props) {
        for (const auto& c : plan(layout)) {
            const FieldDef& def = *c.def;
            if (def.name.size() > 255)
                throw PacketError(readable("Nome de campo longo demais: " + def.name));
            ++columnCount_;
            // Any base beyond `kBlob` raises the major version written in the header to 2.
            // Otherwise it stays 1.
            if (baseOf(c.word) > kBlob) major_ = 2;
            w_.u8(static_cast<uint8_t>(def.name.size()));
            w_.bytes(def.name);
            w_.u32(c.word);
            w_.u16(attributesForWrite(def));
            writeProperties(columnPropertiesForWrite(def));
            // A nested level's metadata follows its column right away, depth first, in the order
            // the reader expects.
            if (c.child) writeLevelMeta(*c.child, def.childProperties);
        }
        writeProperties(tablePropertiesForWrite(props));
    }

    void writeRow(const std::vector<Col>& cols, const Value* values) {
        // The status is always 0, and the bitmap starts at all zeros; only null values set a bit
        // in it.
        w_.u8(0);
        size_t bitmapAt = w_.out().size();
        w_.out().append((cols.size() + 3) / 4, '\0');
        for (size_t i = 0; i < cols.size(); ++i) {
            const Col& c = cols[i];
            const Value& v = values[c.field];
            if (c.child) {
                const dataset::RowStore* rows =
                    v.kind() == ValueKind::Nested ? v.asNested() : nullptr;
                size_t n = rows ? rows->rows().size() : 0;
                // A nested column writes its row count and its rows inline, and never sets its
                // bitmap bit. A missing store is written as 0 rows.
                w_.u32(static_cast<uint32_t>(n));
                if (n) {
                    const auto& childCols = plan(*c.child);
                    for (const auto& r : rows->rows())
                        writeRow(childCols, r->values.get());
                }
                continue;
            }
            if (!writeValue(c, v))
                w_.out()[bitmapAt + i / 4] |= static_cast<char>(1 << (2 * (i % 4)));
        }
    }

    void writeVarying(uint32_t prefix, std::string_view bytes) {
        // The largest length the prefix can hold. For example, a 1-byte prefix allows 255, and
        // longer values are cut.
        uint64_t max =
            prefix >= 4 ? std::numeric_limits<uint32_t>::max() : (uint64_t{1} << (8 * prefix)) - 1;
        if (bytes.size() > max) bytes = bytes.substr(0, max);
        w_.uint(bytes.size(), static_cast<int>(prefix));
        w_.bytes(bytes);
    }

    // Returns false when the value is written as null.
    bool writeValue(const Col& c, const Value& v) {
        if (v.isNull()) return false;
        uint32_t base = baseOf(c.word), size = sizeOf(c.word);
        bool text = v.kind() == ValueKind::Text || v.kind() == ValueKind::Bytes;
        if (c.word & kVarying) {
            if (!text) return false;
            std::string_view bytes = v.asBytes();
            if (base == kAnsi) {
                // The library writes an empty string as one NUL byte.
                writeVarying(size, bytes.empty() ? std::string_view("\0", 1) : bytes);
            } else if (base == kWide) {
                std::string units = utf8ToUtf16le(bytes);
                // The length is cut to an even number of bytes, so no UTF-16 unit is split. For
                // example, with a 2-byte prefix more than 65535 bytes are cut to 65534.
                if (size < 4 && units.size() > (uint64_t{1} << (8 * size)) - 1)
                    units.resize(((uint64_t{1} << (8 * size)) - 2));
                writeVarying(size, units);
            } else {
                // An empty memo or blob is stored as null.
                if (bytes.empty()) return false;
                if (c.def->type == FieldType::WideMemo)
                    writeVarying(size, utf8ToUtf16le(bytes));
                else
                    writeVarying(size, bytes);
            }
            return true;
        }
        if (c.def->type == FieldType::Opaque) {
            if (!text) return false;
            // Cut or padded with NUL bytes to exactly the column size.
            std::string bytes(v.asBytes().substr(0, size));
            bytes.resize(size, '\0');
            w_.bytes(bytes);
            return true;
        }
        if (!numeric(v)) return false;
        switch (base) {
            case kSigned:
            case kUnsigned:
            case kBool: {
                int64_t n = asInteger(v);
                // A boolean is written as 0 or 1 in the column's size.
                if (base == kBool) n = n != 0;
                w_.uint(static_cast<uint64_t>(n), static_cast<int>(size));
                return true;
            }
            case kFloat:
                w_.f64(asDouble(v));
                return true;
            case kSingle: {
                float f = static_cast<float>(asDouble(v));
                uint32_t bits;
                std::memcpy(&bits, &f, 4);
                w_.u32(bits);
                return true;
            }
            case kDate:
                // The fixed day offset subtracted by the reader is added back here.
                w_.u32(static_cast<uint32_t>(static_cast<int32_t>(asInteger(v) + 693594)));
                return true;
            case kTime:
                w_.u32(static_cast<uint32_t>(asInteger(v)));
                return true;
            case kDateTime:
                w_.f64(fileMsFromDays(asDouble(v)));
                return true;
            case kSqlTimeStamp:
                w_.bytes(encodeSqlTimeStamp(asDouble(v)));
                return true;
            default:
                return false;
        }
    }

    ByteWriter w_;
    int columnCount_ = 0;
    uint16_t major_ = 1;
    std::deque<std::pair<const Layout*, std::vector<Col>>> plans_;  // stable references
};

}  // namespace

std::string writeBinaryPacket(const dataset::RowStore& rows) {
    return BinaryWriter().write(rows);
}

}  // namespace datapacket::detail
