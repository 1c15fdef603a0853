// Fields: reading the current row's values and assigning them through the one set of field
// conversions, with the change rule run after every assignment.
#include <cmath>

#include "dataset/conversions.h"
#include "dataset/datetime.h"
#include "dataset/table.h"
#include "dataset/table_p.h"

namespace dataset {

// A Field holds only its table and an index, and both the definition and the value are looked up
// through them on each call.
const FieldDef& Field::def() const {
    return table_->layout().fields[index_];
}

// Reads the table's current row every time, so the result follows the cursor as it moves.
const Value& Field::value() const {
    return table_->currentValue(index_);
}

std::string_view Field::asRawText() const {
    return value().asBytes();
}

std::string Field::asString() const {
    return valueText(def(), value());
}

int64_t Field::asInteger() const {
    return integerOf(def(), value());
}

double Field::asFloat() const {
    return floatOf(def(), value());
}

// Text is true when its first byte is T, t, S, s or 1. Any other kind is true when numberOf gives
// a nonzero value, and kinds that numberOf reads as 0 are false.
bool Field::asBoolean() const {
    const Value& v = value();
    if (v.kind() == ValueKind::Text) {
        const auto s = v.asBytes();
        return !s.empty() &&
               (s[0] == 'T' || s[0] == 't' || s[0] == 'S' || s[0] == 's' || s[0] == '1');
    }
    return numberOf(v) != 0;
}

int32_t Field::asDate() const {
    const Value& v = value();
    // floor moves the date back for times before day 0: -0.25 gives day -1. Any kind other than
    // DateTime or Date gives 0, which is 30 December 1899.
    if (v.kind() == ValueKind::DateTime) return static_cast<int32_t>(std::floor(v.asDateTime()));
    if (v.kind() == ValueKind::Date) return v.asDate();
    return 0;
}

int32_t Field::asTime() const {
    const Value& v = value();
    if (v.kind() == ValueKind::Time) return v.asTime();
    if (v.kind() == ValueKind::DateTime) {
        const double d = v.asDateTime();
        // Takes only the fraction of the day. For example, 2.5 gives 43200000 milliseconds.
        return static_cast<int32_t>(std::llround((d - std::floor(d)) * kMsecsPerDay));
    }
    return 0;
}

double Field::asDateTime() const {
    const Value& v = value();
    switch (v.kind()) {
        case ValueKind::DateTime:
            return v.asDateTime();
        case ValueKind::Date:
            return v.asDate();
        case ValueKind::Time:
            // Milliseconds become a fraction of a day: 43200000 gives 0.5.
            return static_cast<double>(v.asTime()) / kMsecsPerDay;
        default:
            return 0;
    }
}

// Throws DatasetError when the field is not Nested or when the table has no detail table for this
// index.
Table& Field::nested() const {
    if (type() != FieldType::Nested || !table_->details_[index_])
        throw DatasetError("O campo " + name() + " não é uma tabela");
    return *table_->details_[index_];
}

// Order matters here. requireEditing runs before anything is written, the value goes into the edit
// buffer, and the table hears of the assignment before onChange runs, so the callback sees the new
// value.
void Field::assign(Value v) {
    table_->requireEditing();
    table_->buffer()[index_] = std::move(v);
    table_->fieldAssigned(index_);
    if (onChange) onChange(*this);
}

// Every setter converts through the shared conversion for this field's definition and then goes
// through assign.
void Field::setRawText(std::string_view cp1252) {
    assign(fromRawText(def(), cp1252));
}
void Field::setString(std::string_view utf8) {
    assign(fromText(def(), utf8));
}
void Field::setInteger(int64_t v) {
    assign(fromInteger(def(), v));
}
void Field::setFloat(double v) {
    assign(fromFloat(def(), v));
}
void Field::setBoolean(bool v) {
    assign(fromBoolean(def(), v));
}
void Field::setDate(int32_t d) {
    assign(fromDate(def(), d));
}
void Field::setTime(int32_t ms) {
    assign(fromTime(def(), ms));
}
void Field::setDateTime(double v) {
    assign(fromDateTime(def(), v));
}
void Field::setBytes(std::string_view bytes) {
    assign(fromBytes(def(), bytes));
}
void Field::setValue(const Value& v) {
    assign(fromValue(def(), v));
}
void Field::clear() {
    // Clearing assigns whatever the field's conversion makes of a null Value.
    assign(fromValue(def(), Value()));
}

}  // namespace dataset
