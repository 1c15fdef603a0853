/*
 * Implements the test helpers: a builder that fills a dataset table from name/value lists and
 * serializes its store as a binary or XML packet, a temporary folder that lives as long as its
 * object, and two disk seams over the real file system. FlakyFileSystem logs each step by file
 * name into steps before deciding whether to fail it, and remembers the paths it wrote so that
 * reads of them can come back damaged. CaseInsensitiveFileSystem maps each path to its on-disk
 * spelling and then hands it to FlakyFileSystem, so the step log and failure flags still apply.
 * QuoteBuilder needs begin or beginEmpty before any row, because those create the data set from
 * schema.
 */
#include "testkit.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <new>
#include <random>

#include "dataset/codepage.h"

namespace testkit {

// Converts byte by byte; the cast to unsigned char keeps bytes above 127 from reaching
// std::toupper as negative values, which would be undefined behaviour.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

dataset::Value S(std::string_view utf8) {
    return dataset::Value::text(dataset::utf8ToCp1252(utf8));
}

// Searches only the top-level fields and returns the first match by exact name; throws
// std::runtime_error when no field matches.
dataset::FieldDef& QuoteBuilder::nestedDef(std::string_view name) {
    for (auto& f : schema) {
        if (f.name == name) return f;
    }
    throw std::runtime_error("no nested field " + std::string(name));
}

// Builds the data set from schema as it stands at this call, then appends and posts exactly one
// header record holding the given values.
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

// Appends and posts one record in the nested table reached through the current header record, so
// it relies on that record existing; each call adds another row.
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

// Opens in binary mode with truncation so the packet bytes land unchanged and replace any earlier
// content at path.
std::string QuoteBuilder::write(const std::string& path, bool xmlForm) {
    const std::string bytes = xmlForm ? xml() : binary();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The name joins a random_device value with a process-wide counter, so two TempDirs in one run
// differ even if the random value repeats; create_directories throws if the folder cannot be made.
TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() /
           ("prendal-quote-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir_);
}

// Uses the error_code overload so a failed cleanup is ignored instead of throwing from a
// destructor.
TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

namespace {
std::string nameOnly(const std::string& path) {
    return files::nameOf(path);
}
}  // namespace

// The step is logged, and the out-of-memory exception thrown, before any real read, so the log
// shows the attempt even when it fails. Halving applies only to successful reads of paths this
// instance wrote, matched by exact string; for example, a 1001-byte file reads back as 500 bytes.
quotation::FileResult FlakyFileSystem::readFile(const std::string& path, std::string& out) const {
    steps.push_back("read " + nameOnly(path));
    if (readOutOfMemory) throw std::bad_alloc();
    quotation::FileResult r = LocalFileSystem::readFile(path, out);
    if (r && damageReads && std::find(written.begin(), written.end(), path) != written.end())
        out.resize(out.size() / 2);
    return r;
}

// With failWrite set, nothing touches the disk, and the step names the prefix because no file was
// created. On success, both the step and written use the created path, which is what later makes
// damageReads apply to it.
quotation::FileResult FlakyFileSystem::writeNewFile(const std::string& folder,
                                                    const std::string& prefix,
                                                    std::string_view bytes, std::string& created) {
    if (failWrite) {
        steps.push_back("write " + prefix);
        return quotation::FileResult::failure("Não foi possível gravar o arquivo", folder + prefix,
                                              ENOSPC);
    }
    quotation::FileResult r = LocalFileSystem::writeNewFile(folder, prefix, bytes, created);
    steps.push_back("write " + (r ? nameOnly(created) : prefix));
    if (r) written.push_back(created);
    return r;
}

// Here, as in remove and syncFolder, the step is logged before the failure flag is checked, so the
// log records attempts, not successes.
quotation::FileResult FlakyFileSystem::rename(const std::string& from, const std::string& to) {
    steps.push_back("rename " + nameOnly(from) + " " + nameOnly(to));
    if (failRename)
        return quotation::FileResult::failure("Não foi possível renomear o arquivo", from, EACCES);
    return LocalFileSystem::rename(from, to);
}

quotation::FileResult FlakyFileSystem::remove(const std::string& path) {
    steps.push_back("remove " + nameOnly(path));
    if (failRemove)
        return quotation::FileResult::failure("Não foi possível excluir o arquivo", path, EACCES);
    return LocalFileSystem::remove(path);
}

quotation::FileResult FlakyFileSystem::syncFolder(const std::string& folder) {
    steps.push_back("sync");
    if (failSync)
        return quotation::FileResult::failure("Não foi possível gravar a pasta", folder, EIO);
    return LocalFileSystem::syncFolder(folder);
}

// Lists the folder part, or the current folder when the path has none, and returns the first entry
// whose upper-cased name equals the upper-cased target. Falls back to the path as given when
// nothing matches or the folder cannot be listed, because ec absorbs that error.
std::string CaseInsensitiveFileSystem::resolve(const std::string& path) const {
    const std::string folder = files::folderOf(path);
    const std::string name = upper(files::nameOf(path));
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder.empty() ? "." : folder, ec)) {
        if (upper(e.path().filename().string()) == name)
            return folder + e.path().filename().string();
    }
    return path;
}

bool CaseInsensitiveFileSystem::exists(const std::string& path) const {
    return FlakyFileSystem::exists(resolve(path));
}

quotation::FileResult CaseInsensitiveFileSystem::readFile(const std::string& path,
                                                          std::string& out) const {
    return FlakyFileSystem::readFile(resolve(path), out);
}

quotation::FileResult CaseInsensitiveFileSystem::rename(const std::string& from,
                                                        const std::string& to) {
    // The file of any spelling gives way to the new one, which takes the spelling asked for.
    const std::string existing = resolve(to);
    // The differently spelled target is removed through LocalFileSystem directly, so this
    // replacement is neither logged in steps nor subject to failRemove; only the rename is.
    if (existing != to && FlakyFileSystem::exists(existing)) LocalFileSystem::remove(existing);
    return FlakyFileSystem::rename(resolve(from), to);
}

quotation::FileResult CaseInsensitiveFileSystem::remove(const std::string& path) {
    return FlakyFileSystem::remove(resolve(path));
}

bool CaseInsensitiveFileSystem::sameFile(const std::string& a, const std::string& b) const {
    return FlakyFileSystem::sameFile(resolve(a), resolve(b));
}

// Posts the header with the judgement type, then one supplier row filling the fields the proposal
// needs.
QuoteBuilder& readyToConfirm(QuoteBuilder& b, const char* tipo) {
    b.begin({{"TIPO_JULGAMENTO", S(tipo)}});
    b.supplier({{"CODIF", I(5)},
                {"VALIDADE_PROPOSTA", S("60 DIAS")},
                {"RESPREENCHE", S("MARIA")},
                {"DTPREENCHE", dataset::Value::date(40000)}});
    return b;
}

// Sorting makes comparisons independent of listing order; the throwing iterator overload means an
// unreadable dir raises an exception.
std::vector<std::string> filesIn(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Both read the table's current record, so the caller positions the cursor first.
double num(dataset::Table& t, const char* field) {
    return t.field(field).asFloat();
}
std::string text(dataset::Table& t, const char* field) {
    return t.field(field).asString();
}

}  // namespace testkit
