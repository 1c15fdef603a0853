#pragma once
// The current view of a table level that carries a change log. A packet with a change log stores
// every version of every changed row (originals, new versions, deleted rows); readers hand each
// stored version to a ChangeLogLevel, which at the end puts into each target store the rows as
// the user last saw them: deleted rows gone, modified rows with their new values, inserted and
// modified rows still pending.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "dataset/table.h"

namespace datapacket::detail {

class ChangeLogLevel {
  public:
    // `log` is the level's CHANGE_LOG (triples); `order` the level's DEFAULT_ORDER already mapped
    // to field indices of the layout (1-based, with the 0x8000 descending and 0x4000
    // case-insensitive bits); `where` names the level in error messages.
    ChangeLogLevel(std::vector<int64_t> log, std::vector<int64_t> order, std::string where);

    // One stored row version, in stored order. `unchanged[f]` is set for fields stored in the
    // "unchanged" state. recNo is the version's record number (0: its position in the level).
    void add(dataset::RowStore* target, uint8_t status, std::unique_ptr<dataset::Value[]> values,
             std::vector<bool> unchanged, uint32_t recNo);

    // Fills the target stores. Call for nested levels before their parents: a parent's stored
    // versions own the child stores.
    void finish(int fieldCount);

  private:
    struct Stored {
        dataset::RowStore* target;
        uint8_t status;
        std::unique_ptr<dataset::Value[]> values;
        std::vector<bool> unchanged;
        uint32_t recNo;
    };
    int indexOf(uint32_t recNo) const;
    int previousOf(int index) const;
    int rootOf(int index) const;
    dataset::Value resolved(int index, int field, const dataset::Layout& layout);
    std::unique_ptr<dataset::Value[]> resolvedRow(int index, const dataset::RowStore& target,
                                                  bool withNested);

    std::vector<int64_t> log_;
    std::vector<int64_t> order_;
    std::string where_;
    std::vector<Stored> stored_;
    std::unordered_map<uint32_t, int> byRecNo_;        // record number -> stored index
    std::unordered_map<uint32_t, uint32_t> previous_;  // record number -> previous version
};

}  // namespace datapacket::detail
