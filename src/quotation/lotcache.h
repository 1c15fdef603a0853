#pragma once
// Private to the core: what the lot totals remember between item posts.

#include <string>
#include <unordered_map>
#include <vector>

#include "quotation/proposta.h"

namespace quotation {

// The item rows of each lot key in the order in which they were last summed (the item table's
// order at that moment), so that a post sums again only its own lot, with the same additions in
// the same order as a walk over all items would make. Valid while the item table keeps the order
// `order` and the row count `itemCount`.
struct Proposta::LotCache {
    // The item rows of one lot in summing order, and their TOTAL as last summed.
    struct Lot {
        std::vector<const dataset::Row*> rows;
        std::vector<double> totals;
    };
    bool valid = false;
    std::string indexFieldNames, indexName, filter;
    bool filtered = false;
    int itemCount = -1;
    int loteIdx = -1, totalIdx = -1;
    std::unordered_map<std::string, Lot> rows;
    // Record number of each key in the lot list, valid while it has `lotCount` rows.
    std::unordered_map<std::string, int> lotRecNo;
    int lotCount = -1;
    // The key positioned last, to spare the map for the repeated positioning of one post.
    std::string lastKey;
    int lastRecNo = 0;

    // The totals remembered per row no longer hold (rows put back, confirmed, moved between lots):
    // the next post sums every lot again.
    void esquece() {
        valid = false;
        rows.clear();
    }
};

}  // namespace quotation
