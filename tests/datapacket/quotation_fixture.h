#pragma once
// A quotation as entities send it, for the packet tests and the packet benchmark: one header row
// with the supplier, item and lot-item tables in the middle of its fields, memos, dates, times,
// nulls and accented Windows-1252 text. No Qt, so the benchmark can use it too.

#include <memory>

#include "dataset/table.h"

namespace packettest {

std::shared_ptr<dataset::RowStore> quotation(int items = 3, int lotItems = 4);

}  // namespace packettest
