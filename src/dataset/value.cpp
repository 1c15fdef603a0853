#include "dataset/value.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "dataset/table.h"

namespace dataset {

// Layout of raw_: bytes 0..13 inline text or payload; byte 14 inline length, kHeap for heap text,
// or 1 when a Nested value owns its rows; byte 15 the kind. Heap text: bytes 0..7 the block, 8..11
// the length. The block starts with the count of the values sharing it; the bytes follow. The
// count is atomic because values are freed on other threads (the import frees what it read on a
// thread of its own).

namespace {

struct HeapText {
    std::atomic<uint64_t> refs;  // never wraps: each sharer is a 16-byte value
};
constexpr size_t kHeapHeader = 8;
static_assert(sizeof(HeapText) <= kHeapHeader);

}  // namespace

const char* Value::heapBytes() const noexcept {
    return load<const char*>() + kHeapHeader;
}

Value::Value(const Value& other) {
    copyFrom(other);
}

Value& Value::operator=(const Value& other) {
    if (this != &other) {
        release();
        copyFrom(other);
    }
    return *this;
}

Value Value::integer(int64_t v) {
    Value r;
    r.setInt(v);
    return r;
}
Value Value::floating(double v) {
    Value r;
    r.setFloat(v);
    return r;
}
Value Value::boolean(bool v) {
    Value r;
    r.setBool(v);
    return r;
}
Value Value::date(int32_t d) {
    Value r;
    r.setDate(d);
    return r;
}
Value Value::time(int32_t t) {
    Value r;
    r.setTime(t);
    return r;
}
Value Value::dateTime(double v) {
    Value r;
    r.setDateTime(v);
    return r;
}
Value Value::text(std::string_view bytes) {
    Value r;
    r.setText(bytes);
    return r;
}
Value Value::bytes(std::string_view bytes) {
    Value r;
    r.setBytes(bytes);
    return r;
}
Value Value::nested(RowStore* rows) {
    Value r;
    r.setNested(rows);
    return r;
}

std::string_view Value::asBytes() const noexcept {
    const auto k = kind();
    if (k != ValueKind::Text && k != ValueKind::Bytes) return {};
    if (raw_[14] == kHeap) {
        const char* p = heapBytes();
        uint32_t len;
        std::memcpy(&len, raw_ + 8, sizeof len);
        return {p, len};
    }
    return {reinterpret_cast<const char*>(raw_), raw_[14]};
}

void Value::setBlob(ValueKind k, std::string_view bytes) {
    if (bytes.size() > 0xFFFFFFFFu) throw std::length_error("valor grande demais para um campo");
    char* heap = nullptr;
    if (bytes.size() > 14) {
        heap = static_cast<char*>(std::malloc(kHeapHeader + bytes.size()));
        if (!heap) throw std::bad_alloc();
        new (heap) HeapText{1};
        std::memcpy(heap + kHeapHeader, bytes.data(), bytes.size());
    }
    release();
    clearRaw();
    if (heap) {
        store(heap);
        const auto len = static_cast<uint32_t>(bytes.size());
        std::memcpy(raw_ + 8, &len, sizeof len);
        raw_[14] = kHeap;
    } else {
        if (!bytes.empty()) std::memcpy(raw_, bytes.data(), bytes.size());
        raw_[14] = static_cast<uint8_t>(bytes.size());
    }
    raw_[15] = static_cast<uint8_t>(k);
}

void Value::setNested(RowStore* rows) noexcept {
    release();
    clearRaw();
    store(rows);
    raw_[14] = 1;  // owns
    raw_[15] = static_cast<uint8_t>(ValueKind::Nested);
}

void Value::freeOwned() noexcept {
    if (kind() == ValueKind::Nested) {
        delete load<RowStore*>();
        return;
    }
    auto* block = load<HeapText*>();
    if (block->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block->~HeapText();
        std::free(block);
    }
}

void Value::copyFrom(const Value& other) {
    std::memcpy(raw_, other.raw_, sizeof raw_);
    const auto k = other.kind();
    if ((k == ValueKind::Text || k == ValueKind::Bytes) && raw_[14] == kHeap) {
        // The text is shared, not copied: it is never written in place.
        load<HeapText*>()->refs.fetch_add(1, std::memory_order_relaxed);
    } else if (k == ValueKind::Nested) {
        // A copy of a nested value refers to the same rows without owning them.
        raw_[14] = 0;
    }
}

void Value::copyInto(Value* to, const Value* from, size_t n) noexcept {
    if (n == 0) return;
    std::memcpy(static_cast<void*>(to), static_cast<const void*>(from), n * sizeof(Value));
    for (size_t i = 0; i < n; ++i) {
        Value& v = to[i];
        const auto k = v.kind();
        if ((k == ValueKind::Text || k == ValueKind::Bytes) && v.raw_[14] == kHeap)
            v.load<HeapText*>()->refs.fetch_add(1, std::memory_order_relaxed);
        else if (k == ValueKind::Nested)
            v.raw_[14] = 0;
    }
}

bool Value::operator==(const Value& other) const noexcept {
    const auto k = kind();
    if (k != other.kind()) return false;
    switch (k) {
        case ValueKind::Null:
            return true;
        case ValueKind::Float:
        case ValueKind::DateTime:
            return asFloat() == other.asFloat();
        case ValueKind::Text:
        case ValueKind::Bytes:
            // Copies share their heap text: the same block is the same text.
            if (raw_[14] == kHeap && other.raw_[14] == kHeap &&
                load<const char*>() == other.load<const char*>())
                return true;
            return asBytes() == other.asBytes();
        case ValueKind::Nested:
            return asNested() == other.asNested();
        default:
            return asInt() == other.asInt();
    }
}

}  // namespace dataset
