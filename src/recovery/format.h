#pragma once
// The recovery journal on disk: what it holds and how it is laid out.
//
// A journal is written by appending only. It starts with a magic and a format version, then a
// header frame naming the quotation file it belongs to and that file's identity when it was
// opened; every change follows in a frame of its own:
//
//   u32 length | u32 ~length | u32 CRC-32 of the payload | payload
//
// all little-endian. A power cut in the middle of a write leaves at most the last frame cut short
// (or a tail of zeros where the file grew before its data reached the disk): the reader stops
// there and keeps everything before it. Anything else that does not check (a frame whose length
// disagrees with its complement, a checksum that fails before the end, a payload that does not
// decode) makes the whole journal unreadable: a change is never applied from a damaged file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/value.h"
#include "quotation/clock.h"

namespace recovery {

inline constexpr std::string_view kMagic = "PRENDALJ";
inline constexpr uint16_t kVersion = 1;
// A change is a handful of fields; anything near this is damage, not data.
inline constexpr uint32_t kMaxFrame = 16u << 20;

// Size and modification time of a file: when either differs, the file is not the one the
// journal's changes were made on.
struct Identity {
    uint64_t size = 0;
    int64_t mtimeNs = 0;  // nanoseconds since 1970
    bool operator==(const Identity&) const = default;
};

// The tables whose changes are journalled.
enum class TableId : uint8_t { Fornec = 0, Itens = 1, ItensDoLote = 2 };

enum class Kind : uint8_t {
    Post = 1,       // a row stored: its key and the fields assigned to it, in the order assigned
    Assign = 2,     // a field of the supplier record assigned; the record stays in edit state
    Cancel = 3,     // the edit of the supplier record cancelled
    Delete = 4,     // a row deleted, by its key
    Merge = 5,      // the table's change log merged (the lot window's OK)
    CancelAll = 6,  // the table's changes since the last merge undone (the lot window's Cancel)
};

struct FieldValue {
    std::string field;
    dataset::Value value;
};

struct Record {
    Kind kind = Kind::Post;
    TableId table = TableId::Itens;
    quotation::DateTimeNow when;
    std::vector<FieldValue> key;     // the row's key fields (none for the supplier record)
    std::vector<FieldValue> fields;  // the fields assigned, in order
};

struct Header {
    std::string path;  // the quotation file as it was opened
    Identity identity;
};

// A field and its value as the recorder hands them over without copying.
struct FieldRef {
    std::string_view field;
    const dataset::Value* value;
};

// The journal's first bytes: magic, version and the header frame.
std::string encodeHeader(const Header& h);
// Appends one change, framed, to `out`.
void appendRecord(std::string& out, Kind kind, TableId table, quotation::DateTimeNow when,
                  const std::vector<FieldRef>& key, const std::vector<FieldRef>& fields);
void appendRecord(std::string& out, const Record& r);

struct Contents {
    Header header;
    std::vector<Record> records;
    bool tornTail = false;  // the last write was cut short; what it held is not in `records`
};

struct ParseResult {
    // Nothing was ever completely written: an empty file, or one cut inside its header.
    bool empty = false;
    // Set when the journal cannot be trusted; the reason is in Portuguese.
    std::optional<std::string> error;
    Contents journal;
};
ParseResult parseJournal(std::string_view bytes);

// One value as the journal writes it: its kind and its content (also a key to compare rows by).
void appendValue(std::string& out, const dataset::Value& v);

// CRC-32 (the polynomial of zip and PNG).
uint32_t crc32(std::string_view bytes);

}  // namespace recovery
