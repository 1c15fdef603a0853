#pragma once
// A single field value, 16 bytes: null, a number, a date or time, text, bytes or a nested table.
// Text up to 14 bytes lives inside the value; longer text is one heap block, never changed once
// written and shared by the copies of the value (a row's edit copies every value of the row, so a
// copy must not copy its text).

#include <cstdint>
#include <cstring>
#include <string_view>

namespace dataset {

class RowStore;

enum class ValueKind : uint8_t {
    Null,
    Int,    // any integer width, kept as int64
    Float,  // double
    Bool,
    Date,      // day count, day 0 = 30 December 1899 (int32)
    Time,      // milliseconds since midnight (int32)
    DateTime,  // double: days since 30 December 1899 with the time as the fraction
    Text,      // single-byte Windows-1252 text, or UTF-8 for wide fields
    Bytes,     // binary blob
    Nested,    // rows of a nested table
};

class Value {
  public:
    Value() noexcept { clearRaw(); }
    ~Value() { release(); }
    Value(const Value& other);
    // Moves stay in the header: a load moves every value of the file at least once.
    Value(Value&& other) noexcept {
        std::memcpy(raw_, other.raw_, sizeof raw_);
        other.clearRaw();
    }
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept {
        if (this != &other) {
            release();
            std::memcpy(raw_, other.raw_, sizeof raw_);
            other.clearRaw();
        }
        return *this;
    }

    static Value integer(int64_t v);
    static Value floating(double v);
    static Value boolean(bool v);
    static Value date(int32_t dayCount);
    static Value time(int32_t msecs);
    static Value dateTime(double v);
    static Value text(std::string_view bytes);
    static Value bytes(std::string_view bytes);
    // Takes ownership of the rows; the value owns them from then on.
    static Value nested(RowStore* rows);

    ValueKind kind() const noexcept { return static_cast<ValueKind>(raw_[15]); }
    bool isNull() const noexcept { return kind() == ValueKind::Null; }

    int64_t asInt() const noexcept { return load<int64_t>(); }
    double asFloat() const noexcept { return load<double>(); }
    bool asBool() const noexcept { return load<int64_t>() != 0; }
    int32_t asDate() const noexcept { return static_cast<int32_t>(load<int64_t>()); }
    int32_t asTime() const noexcept { return static_cast<int32_t>(load<int64_t>()); }
    double asDateTime() const noexcept { return load<double>(); }
    // Text and Bytes share the storage.
    std::string_view asBytes() const noexcept;
    RowStore* asNested() const noexcept { return load<RowStore*>(); }

    void setNull() noexcept {
        release();
        clearRaw();
    }
    void setInt(int64_t v) noexcept { setScalar(ValueKind::Int, v); }
    void setFloat(double v) noexcept { setScalar(ValueKind::Float, v); }
    void setBool(bool v) noexcept { setScalar(ValueKind::Bool, int64_t{v ? 1 : 0}); }
    void setDate(int32_t d) noexcept { setScalar(ValueKind::Date, int64_t{d}); }
    void setTime(int32_t t) noexcept { setScalar(ValueKind::Time, int64_t{t}); }
    void setDateTime(double v) noexcept { setScalar(ValueKind::DateTime, v); }
    void setText(std::string_view bytes) { setBlob(ValueKind::Text, bytes); }
    void setBytes(std::string_view bytes) { setBlob(ValueKind::Bytes, bytes); }
    void setNested(RowStore* rows) noexcept;

    // Same kind and same content (nested tables compare by identity).
    bool operator==(const Value& other) const noexcept;

    // Copies `n` values into `to`, which must hold nulls: a row's values copied at once, as
    // copies made one by one would be.
    static void copyInto(Value* to, const Value* from, size_t n) noexcept;

  private:
    static constexpr uint8_t kHeap = 0xFF;  // raw_[14] when the text lives on the heap

    template <typename T>
    T load() const noexcept {
        T v;
        std::memcpy(&v, raw_, sizeof v);
        return v;
    }
    template <typename T>
    void store(T v) noexcept {
        std::memcpy(raw_, &v, sizeof v);
    }
    template <typename T>
    void setScalar(ValueKind k, T v) noexcept {
        release();
        clearRaw();
        store(v);
        raw_[15] = static_cast<uint8_t>(k);
    }
    void setBlob(ValueKind k, std::string_view bytes);
    void clearRaw() noexcept { std::memset(raw_, 0, sizeof raw_); }
    // Text on the heap, or rows the value owns.
    bool ownsMemory() const noexcept {
        const auto k = kind();
        if (k == ValueKind::Text || k == ValueKind::Bytes) return raw_[14] == kHeap;
        return k == ValueKind::Nested && raw_[14] == 1;
    }
    void release() noexcept {
        if (ownsMemory()) freeOwned();
    }
    void freeOwned() noexcept;
    void copyFrom(const Value& other);
    const char* heapBytes() const noexcept;

    alignas(8) unsigned char raw_[16];
};

static_assert(sizeof(Value) == 16);

}  // namespace dataset
