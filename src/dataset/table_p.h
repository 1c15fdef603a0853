#pragma once
// Private to the table engine: what its row storage, fields, views and cursors share about row
// values.

#include <memory>

#include "dataset/schema.h"
#include "dataset/value.h"

namespace dataset {

// A number, date or time as a double (dates as day counts, times as milliseconds); 0 otherwise.
double numberOf(const Value& v);
// Orders two values of one column: nulls first, numbers by value, text by bytes.
int compareValues(const Value& a, const Value& b, bool caseInsensitive);
// Same field names and types, in the same order.
bool sameShape(const Layout& a, const Layout& b);
// Moves the rows that a row owns through its nested fields from `from` into `to`, so that
// replacing a row's values never frees nested rows that cursors are looking at.
void keepNested(const Layout& layout, Value* from, Value* to);
// A copy of a row's values; nested rows are copied too when `deepNested`, else shared.
std::unique_ptr<Value[]> copyValues(const Layout& layout, const Value* src, bool deepNested);

}  // namespace dataset
