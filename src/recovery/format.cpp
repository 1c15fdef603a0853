/*
 * Encodes and decodes the recovery journal. A journal starts with the magic, a two-byte version
 * and two zero bytes, followed by frames. Each frame is a 12-byte head (length, its complement,
 * CRC-32 of the payload) and then the payload. The first frame holds the header, and each later
 * frame holds one record of a change with its key and field pairs, every value led by a one-byte
 * type tag. Writers reserve a zeroed head, build the payload after it and let frame fill the head
 * in. parseJournal walks the frames through readFrame and decodes them with the bounds-checked
 * Cursor, tolerating a torn last write and reporting damage anywhere else.
 */
#include "recovery/format.h"

#include <array>
#include <cstring>

namespace recovery {

namespace {

// Tags are stored as single bytes, so this order is part of the format: reordering would make
// existing journals read as other types.
enum class Tag : uint8_t { Null, Int, Float, Bool, Date, Time, DateTime, Text, Bytes };

// Three little-endian 32-bit words: the payload length, its bitwise complement, and the checksum.
constexpr size_t kFrameHead = 12;

// Eight tables, so that the checksum takes eight bytes a step: it is computed at every stored
// change, on the thread the person types in.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

const CrcTables& crcTables() {
    // Built once, on first use, as a function-local static. Table 0 is the byte-wise table of the
    // reflected CRC-32 polynomial 0xEDB88320. Table k gives the effect of a byte followed by k
    // zero bytes, which is what lets crc32 fold eight input bytes per step.
    static const CrcTables tables = [] {
        CrcTables t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i) {
            for (size_t k = 1; k < 8; ++k)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
        }
        return t;
    }();
    return tables;
}

// Whole words at a time: a change is encoded on the thread the person types in.
void put32(std::string& out, uint32_t v) {
    // Little-endian whatever the host order: 0x01020304 is written as 04 03 02 01. Cursor::u32
    // reads it back the same way.
    char b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    out.append(b, sizeof b);
}

void put64(std::string& out, uint64_t v) {
    char b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    out.append(b, sizeof b);
}

// Seven bits per byte, lowest first, with the high bit set on every byte but the last: 300 becomes
// AC 02. A 64-bit value takes at most ten bytes.
void putVarint(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

void putBytes(std::string& out, std::string_view s) {
    putVarint(out, s.size());
    out.append(s);
}

// The raw bits travel as a 64-bit word, so negative zero and NaN payloads come back unchanged.
void putDouble(std::string& out, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    put64(out, bits);
}

// Dates and times are narrowed to 32 bits here and read back as signed values, so negative ones
// round-trip. Null and nested values both write the Null tag, so a nested value reads back as
// null.
void putValue(std::string& out, const dataset::Value& v) {
    using dataset::ValueKind;
    switch (v.kind()) {
        case ValueKind::Int:
            out.push_back(static_cast<char>(Tag::Int));
            put64(out, static_cast<uint64_t>(v.asInt()));
            return;
        case ValueKind::Float:
            out.push_back(static_cast<char>(Tag::Float));
            putDouble(out, v.asFloat());
            return;
        case ValueKind::Bool:
            out.push_back(static_cast<char>(Tag::Bool));
            out.push_back(v.asBool() ? 1 : 0);
            return;
        case ValueKind::Date:
            out.push_back(static_cast<char>(Tag::Date));
            put32(out, static_cast<uint32_t>(v.asDate()));
            return;
        case ValueKind::Time:
            out.push_back(static_cast<char>(Tag::Time));
            put32(out, static_cast<uint32_t>(v.asTime()));
            return;
        case ValueKind::DateTime:
            out.push_back(static_cast<char>(Tag::DateTime));
            putDouble(out, v.asDateTime());
            return;
        case ValueKind::Text:
            out.push_back(static_cast<char>(Tag::Text));
            putBytes(out, v.asBytes());
            return;
        case ValueKind::Bytes:
            out.push_back(static_cast<char>(Tag::Bytes));
            putBytes(out, v.asBytes());
            return;
        case ValueKind::Null:
        case ValueKind::Nested:  // nested tables are never journalled as values
            break;
    }
    out.push_back(static_cast<char>(Tag::Null));
}

// Frames `payload`, which was built at the end of `out` from `start` on.
void frame(std::string& out, size_t start) {
    // The caller must have appended kFrameHead zero bytes at start before building the payload.
    // The length, its complement and the CRC then overwrite those bytes in place.
    const std::string_view payload(out.data() + start + kFrameHead,
                                   out.size() - start - kFrameHead);
    const uint32_t len = static_cast<uint32_t>(payload.size());
    const uint32_t crc = crc32(payload);
    char* head = out.data() + start;
    for (const uint32_t v : {len, ~len, crc}) {
        for (int i = 0; i < 4; ++i)
            *head++ = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

// Writes a count, then for each pair the field name and its tagged value. Each p.value must point
// to a live value.
void putPairs(std::string& out, const std::vector<FieldRef>& pairs) {
    putVarint(out, pairs.size());
    for (const FieldRef& p : pairs) {
        putBytes(out, p.field);
        putValue(out, *p.value);
    }
}

// A checked reader over one payload.
class Cursor {
  public:
    // Every read first checks how many bytes are left. After one failure ok_ stays false and later
    // reads return zero or empty, so a caller can read a whole structure and check ok once at the
    // end.
    explicit Cursor(std::string_view b) : b_(b) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ == b_.size(); }

    uint8_t u8() {
        if (!need(1)) return 0;
        return static_cast<uint8_t>(b_[pos_++]);
    }
    uint32_t u32() {
        if (!need(4)) return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<uint8_t>(b_[pos_ + i])) << (8 * i);
        pos_ += 4;
        return v;
    }
    uint64_t u64() {
        if (!need(8)) return 0;
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= static_cast<uint64_t>(static_cast<uint8_t>(b_[pos_ + i])) << (8 * i);
        pos_ += 8;
        return v;
    }
    double f64() {
        const uint64_t bits = u64();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    uint64_t varint() {
        uint64_t v = 0;
        // Ten bytes at most: if the high bit is still set after the byte at shift 63, the value
        // cannot fit and ok_ drops.
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t b = u8();
            if (!ok_) return 0;
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) return v;
        }
        ok_ = false;
        return 0;
    }
    std::string_view bytes() {
        const uint64_t n = varint();
        if (!ok_ || !need(n)) return {};
        std::string_view s = b_.substr(pos_, n);
        pos_ += n;
        return s;
    }
    // A count of items that each take at least one byte: never more than what is left.
    uint64_t count() {
        const uint64_t n = varint();
        // A damaged count, say 2^40, fails here before pairs tries to reserve room for that many
        // entries.
        if (n > b_.size() - pos_) ok_ = false;
        return ok_ ? n : 0;
    }
    dataset::Value value() {
        using dataset::Value;
        // An unknown tag, or a read past the end, leaves ok_ false. A failed tag read returns 0,
        // which decodes as Null.
        switch (static_cast<Tag>(u8())) {
            case Tag::Null:
                return {};
            case Tag::Int:
                return Value::integer(static_cast<int64_t>(u64()));
            case Tag::Float:
                return Value::floating(f64());
            case Tag::Bool:
                return Value::boolean(u8() != 0);
            case Tag::Date:
                return Value::date(static_cast<int32_t>(u32()));
            case Tag::Time:
                return Value::time(static_cast<int32_t>(u32()));
            case Tag::DateTime:
                return Value::dateTime(f64());
            case Tag::Text:
                return Value::text(bytes());
            case Tag::Bytes:
                return Value::bytes(bytes());
        }
        ok_ = false;
        return {};
    }

  private:
    bool need(uint64_t n) {
        // Compares n with the bytes left rather than computing pos_ + n, so a huge n from a varint
        // cannot overflow.
        if (!ok_ || n > b_.size() - pos_) ok_ = false;
        return ok_;
    }
    std::string_view b_;
    size_t pos_ = 0;
    bool ok_ = true;
};

std::vector<FieldValue> pairs(Cursor& c) {
    std::vector<FieldValue> out;
    const uint64_t n = c.count();
    out.reserve(n);
    // Stops at the first failed read and returns the partial list. The caller's ok check is what
    // rejects it.
    for (uint64_t i = 0; i < n && c.ok(); ++i) {
        FieldValue fv;
        fv.field = std::string(c.bytes());
        fv.value = c.value();
        out.push_back(std::move(fv));
    }
    return out;
}

// The four fixed fields are read before kind and table are checked. The accepted ranges rest on
// the order of Kind from Post to CancelAll and of TableId up to ItensDoLote. Bytes left over after
// the field pairs make the record invalid.
bool decodeRecord(std::string_view payload, Record& r) {
    Cursor c(payload);
    const uint8_t kind = c.u8();
    const uint8_t table = c.u8();
    r.when.date = static_cast<int32_t>(c.u32());
    r.when.time = static_cast<int32_t>(c.u32());
    if (kind < static_cast<uint8_t>(Kind::Post) || kind > static_cast<uint8_t>(Kind::CancelAll))
        return false;
    if (table > static_cast<uint8_t>(TableId::ItensDoLote)) return false;
    r.kind = static_cast<Kind>(kind);
    r.table = static_cast<TableId>(table);
    r.key = pairs(c);
    r.fields = pairs(c);
    return c.ok() && c.atEnd();
}

bool decodeHeader(std::string_view payload, Header& h) {
    Cursor c(payload);
    h.path = std::string(c.bytes());
    h.identity.size = c.u64();
    h.identity.mtimeNs = static_cast<int64_t>(c.u64());
    // Both checks are needed: ok catches a short payload, and atEnd catches extra bytes after the
    // identity.
    return c.ok() && c.atEnd();
}

// Torn is a write cut short, which ends the parse quietly. Corrupt stops the parse with an error.
enum class FrameStatus { Good, Torn, Corrupt };

// The frame at `pos`: its payload when good.
FrameStatus readFrame(std::string_view bytes, size_t pos, std::string_view& payload,
                      std::string& why) {
    const std::string_view rest = bytes.substr(pos);
    // A rest of zeros only is torn: the file grew but its data never reached the disk.
    if (rest.find_first_not_of('\0') == std::string_view::npos) return FrameStatus::Torn;
    if (rest.size() < kFrameHead) return FrameStatus::Torn;
    Cursor c(rest.substr(0, kFrameHead));
    const uint32_t len = c.u32();
    const uint32_t check = c.u32();
    const uint32_t crc = c.u32();
    // The complement guards the length before it is trusted. For len 5 the check word must be
    // 0xFFFFFFFA; anything else, or a length over kMaxFrame, is damage.
    if (check != ~len || len > kMaxFrame) {
        why = "o tamanho de um registro está danificado";
        return FrameStatus::Corrupt;
    }
    // A frame longer than the bytes left is the last write cut short.
    if (kFrameHead + len > rest.size()) return FrameStatus::Torn;
    payload = rest.substr(kFrameHead, len);
    if (crc32(payload) != crc) {
        // Only the last write can have been cut short; damage before it is damage.
        if (kFrameHead + len == rest.size()) return FrameStatus::Torn;
        why = "a soma de verificação de um registro não confere";
        return FrameStatus::Corrupt;
    }
    return FrameStatus::Good;
}

// Appended to error texts so the damaged frame can be found by its byte offset.
std::string at(size_t offset) {
    return " (posição " + std::to_string(offset) + ")";
}

}  // namespace

void appendValue(std::string& out, const dataset::Value& v) {
    putValue(out, v);
}

// Reflected CRC-32 with an all-ones initial value and final XOR; "123456789" gives 0xCBF43926. The
// main loop XORs the running value into the first four bytes of each group of eight and looks all
// eight up in the tables. The remaining zero to seven bytes go one at a time through table 0.
uint32_t crc32(std::string_view bytes) {
    const CrcTables& t = crcTables();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    uint32_t c = 0xFFFFFFFFu;
    for (; n >= 8; n -= 8, p += 8) {
        const uint32_t lo = c ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                 uint32_t(p[3]) << 24);
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
            t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; n > 0; --n, ++p)
        c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// The version goes out low byte first, followed by two zero bytes, giving the kMagic.size() + 4
// fixed bytes that parseJournal skips before the header frame.
std::string encodeHeader(const Header& h) {
    std::string out(kMagic);
    out.push_back(static_cast<char>(kVersion & 0xFF));
    out.push_back(static_cast<char>(kVersion >> 8));
    out.append(2, '\0');
    const size_t start = out.size();
    out.append(kFrameHead, '\0');
    putBytes(out, h.path);
    put64(out, h.identity.size);
    put64(out, static_cast<uint64_t>(h.identity.mtimeNs));
    frame(out, start);
    return out;
}

// The payload layout matches decodeRecord: kind and table bytes, date and time words, then the key
// pairs and the field pairs.
void appendRecord(std::string& out, Kind kind, TableId table, quotation::DateTimeNow when,
                  const std::vector<FieldRef>& key, const std::vector<FieldRef>& fields) {
    const size_t start = out.size();
    out.append(kFrameHead, '\0');
    out.push_back(static_cast<char>(kind));
    out.push_back(static_cast<char>(table));
    put32(out, static_cast<uint32_t>(when.date));
    put32(out, static_cast<uint32_t>(when.time));
    putPairs(out, key);
    putPairs(out, fields);
    frame(out, start);
}

// The pairs built here point into r, so r must stay alive until the nested call returns.
void appendRecord(std::string& out, const Record& r) {
    std::vector<FieldRef> key, fields;
    for (const FieldValue& f : r.key)
        key.push_back({f.field, &f.value});
    for (const FieldValue& f : r.fields)
        fields.push_back({f.field, &f.value});
    appendRecord(out, r.kind, r.table, r.when, key, fields);
}

// A zero-filled start, or a file cut inside its fixed start or its header frame, gives an empty
// result rather than an error. Wrong magic, an unknown version, a damaged header, or a damaged
// frame or record before the last one each give an error with the byte offset. A torn last frame
// sets tornTail and keeps every record before it.
ParseResult parseJournal(std::string_view bytes) {
    ParseResult result;
    const size_t fixed = kMagic.size() + 4;
    // Zeros only: the file grew and its data never reached the disk.
    const std::string_view magic = bytes.substr(0, kMagic.size());
    // magic is shorter than kMagic when the file is. Comparing only the same-length prefix lets a
    // file cut inside the magic pass on to the size check below.
    if (magic != kMagic.substr(0, magic.size())) {
        if (bytes.find_first_not_of('\0') == std::string_view::npos)
            result.empty = true;
        else
            result.error = "não é um registro de recuperação";
        return result;
    }
    // Cut inside the magic or the version: the file was created and nothing more reached it.
    if (bytes.size() < fixed) {
        result.empty = true;
        return result;
    }
    const uint16_t version = static_cast<uint16_t>(static_cast<uint8_t>(bytes[8]) |
                                                   (static_cast<uint8_t>(bytes[9]) << 8));
    if (version != kVersion) {
        result.error =
            "formato " + std::to_string(version) + ", que esta versão do programa não conhece";
        return result;
    }
    size_t pos = fixed;
    std::string why;
    std::string_view payload;
    switch (readFrame(bytes, pos, payload, why)) {
        case FrameStatus::Torn:
            result.empty = true;
            return result;
        case FrameStatus::Corrupt:
            result.error = "o cabeçalho está danificado: " + why + at(pos);
            return result;
        case FrameStatus::Good:
            break;
    }
    if (!decodeHeader(payload, result.journal.header)) {
        result.error = "o cabeçalho está danificado" + at(pos);
        return result;
    }
    // The records start right after the header frame's head and payload.
    pos += kFrameHead + payload.size();
    while (pos < bytes.size()) {
        const FrameStatus s = readFrame(bytes, pos, payload, why);
        if (s == FrameStatus::Torn) {
            result.journal.tornTail = true;
            break;
        }
        if (s == FrameStatus::Corrupt) {
            result.error = why + at(pos);
            return result;
        }
        Record r;
        if (!decodeRecord(payload, r)) {
            result.error = "um registro está danificado" + at(pos);
            return result;
        }
        result.journal.records.push_back(std::move(r));
        // Moves to the next frame. The loop ends exactly at the end of the file, or at a torn
        // frame.
        pos += kFrameHead + payload.size();
    }
    return result;
}

}  // namespace recovery
