#include "testkit.h"

#include <atomic>
#include <fstream>
#include <random>

#include "dataset/codepage.h"

namespace testkit {

dataset::Value S(std::string_view utf8) {
    return dataset::Value::text(dataset::utf8ToCp1252(utf8));
}

dataset::FieldDef& QuoteBuilder::nestedDef(std::string_view name) {
    for (auto& f : schema) {
        if (f.name == name) return f;
    }
    throw std::runtime_error("no nested field " + std::string(name));
}

QuoteBuilder& QuoteBuilder::begin(Values header) {
    table_.createDataSet(schema);
    table_.append();
    for (const auto& [name, v] : header)
        table_.field(name).setValue(v);
    table_.post();
    return *this;
}

QuoteBuilder& QuoteBuilder::beginEmpty() {
    table_.createDataSet(schema);
    return *this;
}

QuoteBuilder& QuoteBuilder::row(std::string_view nested, Values v) {
    dataset::Table& t = table_.field(nested).nested();
    t.append();
    for (const auto& [name, value] : v)
        t.field(name).setValue(value);
    t.post();
    return *this;
}

std::string QuoteBuilder::binary() {
    return datapacket::writeBinary(table_.store());
}
std::string QuoteBuilder::xml() {
    return datapacket::writeXml(table_.store());
}

std::string QuoteBuilder::write(const std::string& path, bool xmlForm) {
    const std::string bytes = xmlForm ? xml() : binary();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() /
           ("prendal-quote-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir_);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

double num(dataset::Table& t, const char* field) {
    return t.field(field).asFloat();
}
std::string text(dataset::Table& t, const char* field) {
    return t.field(field).asString();
}

}  // namespace testkit
