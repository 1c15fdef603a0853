#pragma once
// Readable views of a packet's content for support staff and tests: the logical content as JSON
// and the tree of tables as text. Neither depends on the form the packet was read from, apart
// from the "form" they name.

#include <string>

#include "datapacket/datapacket.h"

namespace datapacket {

// {"form": ..., "fields": [{"name", "type", "width"?, "required"?, "fields"?}],
//  "rows": [{FIELD: value, NESTED: [rows]}]}: text as UTF-8, integers as numbers, floats as the
// shortest text that reads back to the same double, dates "YYYY-MM-DD", times "HH:MM:SS[.mmm]",
// date-times "YYYY-MM-DDTHH:MM:SS[.mmm]", other blobs as Base64, nulls as null.
std::string dumpJson(const dataset::RowStore& rows, Form form);

// The form, then each table with its fields (name, type, width, required) and row counts.
std::string describe(const dataset::RowStore& rows, Form form);

}  // namespace datapacket
