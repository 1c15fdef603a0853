#pragma once
// The part of reading a packet that is the same in both forms, once a reader has its own
// description of the columns: which columns each level keeps, the change log of a level, the
// field definitions and layouts, and where each row read goes.
//
// A reader's column type provides:
//   int field;           index in the level's layout; -1 when the column is dropped
//   Level* child;        the nested level of a nested column, otherwise nullptr
//   bool isLinkField() const;    an unsigned column named LINK_FIELD with the link attribute
//   bool holdsValue() const;     false for columns with no value of their own (dropped)
//   dataset::FieldDef definition() const;  the field definition, without nested children

#include <memory>
#include <string>
#include <vector>

#include "datapacket/changelog.h"
#include "datapacket/packet_internal.h"
#include "dataset/table.h"

namespace datapacket::detail {

// One table level of the packet being read: the top level or a nested table.
template <class ColumnType>
struct LevelBase {
    using Column = ColumnType;

    std::string name;  // "" for the top level
    std::vector<Column> columns;
    std::vector<dataset::Property> params;
    std::shared_ptr<const dataset::Layout> layout;
    std::unique_ptr<ChangeLogLevel> log;
    int linkColumn = -1;  // index in `columns` of the LINK_FIELD column; -1 when there is none
};

template <class Level>
class LevelReader {
  protected:
    using Column = typename Level::Column;

    Level* addLevel(const std::string& name, int depth) {
        if (depth > kMaxDepth) fail("tabelas aninhadas em profundidade excessiva");
        levels_.push_back(std::make_unique<Level>());
        Level* level = levels_.back().get();
        level->name = name;
        return level;
    }

    // Decides which columns every level keeps and fixes its properties; then builds the layouts.
    void buildLayouts(Level& top) {
        planLevel(top);
        dataset::Schema fields;
        for (const auto& c : top.columns)
            if (c.field >= 0) fields.push_back(fieldFor(c));
        assignLayouts(top, dataset::Layout::make(std::move(fields), top.params));
    }

    // A row version read: to its level's change log, or set aside when it is not part of the
    // view, or straight into the store.
    void keepRow(Level& level, dataset::RowStore& store, uint8_t status,
                 std::unique_ptr<dataset::Value[]> values, std::vector<bool> unchanged,
                 uint32_t recNo) {
        if (level.log) {
            level.log->add(&store, status, std::move(values), std::move(unchanged), recNo);
        } else if (status & (kStatusOriginal | kStatusDeleted | kStatusUnused)) {
            graveyard_.push_back(std::move(values));
        } else {
            store.appendRaw(std::move(values));
        }
    }

    // Puts the rows of every level with a change log into their stores.
    void finishChangeLogs(Packet& packet) {
        // Nested levels first: their stores belong to the parent versions.
        for (auto it = levels_.rbegin(); it != levels_.rend(); ++it) {
            if ((*it)->log) {
                packet.hadChangeLog = true;
                (*it)->log->finish(static_cast<int>((*it)->layout->fields.size()));
            }
        }
    }

    uint32_t row_ = 0;  // the row being read, for messages

  private:
    void planLevel(Level& level) {
        bool logPresent = false;
        std::vector<int64_t> log = changeLog(level.params, logPresent);
        std::vector<int> newNumber;
        int kept = 0;
        for (size_t i = 0; i < level.columns.size(); ++i) {
            Column& c = level.columns[i];
            bool link = logPresent && c.isLinkField();
            if (link) level.linkColumn = static_cast<int>(i);
            c.field = link || !c.holdsValue() ? -1 : kept++;
            newNumber.push_back(c.field + 1);
            if (c.child) planLevel(*c.child);
        }
        renumberColumns(level.params, newNumber);
        std::vector<int64_t> order = defaultOrder(level.params);
        removeProperty(level.params, "CHANGE_LOG");
        if (logPresent && !log.empty())
            level.log = std::make_unique<ChangeLogLevel>(
                std::move(log), std::move(order),
                level.name.empty() ? "tabela principal" : "tabela " + level.name);
    }

    dataset::FieldDef fieldFor(const Column& c) {
        dataset::FieldDef f = c.definition();
        if (c.child) {
            for (const auto& cc : c.child->columns)
                if (cc.field >= 0) f.children.push_back(fieldFor(cc));
            f.childProperties = c.child->params;
        }
        return f;
    }

    void assignLayouts(Level& level, std::shared_ptr<const dataset::Layout> layout) {
        level.layout = std::move(layout);
        for (auto& c : level.columns)
            if (c.child) assignLayouts(*c.child, level.layout->nested[c.field]);
    }

    std::vector<std::unique_ptr<Level>> levels_;
    // Values of rows that are not part of the view; they may own nested stores that rows of a
    // nested level still point at until the end of the read.
    std::vector<std::unique_ptr<dataset::Value[]>> graveyard_;
};

}  // namespace datapacket::detail
