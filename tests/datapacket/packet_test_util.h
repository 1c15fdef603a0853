#pragma once
// Helpers shared by the packet tests: reading files, building a quotation-shaped table, and a
// content comparison that names the first difference.

#include <QString>

#include <memory>
#include <string>

#include "datapacket/datapacket.h"
#include "dataset/table.h"
#include "quotation_fixture.h"

namespace packettest {

std::string readBytes(const QString& path);
void writeBytes(const QString& path, const std::string& bytes);
QString samplesDir();  // empty when the shared samples are absent

struct CompareOptions {
    // The XML form keeps 16 significant digits: a double that needs 17 reads back as a neighbour.
    bool floatsAt16Digits = false;
    // Match fields by name instead of by position (nested tables move to the end on writing).
    bool byName = false;
};
// Empty when both stores hold the same fields and rows; otherwise the first difference.
QString difference(const dataset::RowStore& a, const dataset::RowStore& b,
                   CompareOptions options = {});

}  // namespace packettest
