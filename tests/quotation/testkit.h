#pragma once
// Test helpers for the quotation core: scripted dialogs, a fixed clock, a file system whose
// steps can be made to fail, and a builder of quotation files in both packet forms.

#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "datapacket/datapacket.h"
#include "dataset/table.h"
#include "montagem/montagem.h"
#include "quotation/proposta.h"
#include "quotation/tables.h"

namespace testkit {

struct Message {
    std::string kind;  // "information", "warning", "error", "ask", "focus"
    std::string text;  // the message, or "table.field" for a focus

    bool operator==(const Message&) const = default;
};

// Records every message in order and answers the questions from a queue (No when it is empty,
// which also records the fact so that a test can see an unexpected question).
class FakeDialogs : public quotation::Dialogs {
  public:
    std::vector<Message> log;
    std::deque<bool> answers;
    std::vector<bool> defaults;
    // Runs while a question waits for its answer, as window messages do under a modal box.
    std::function<void()> whileAsking;

    void information(std::string_view t) override {
        log.push_back({"information", std::string(t)});
    }
    void warning(std::string_view t) override { log.push_back({"warning", std::string(t)}); }
    void error(std::string_view t) override { log.push_back({"error", std::string(t)}); }
    bool askYesNo(std::string_view t, bool defaultYes) override {
        log.push_back({"ask", std::string(t)});
        defaults.push_back(defaultYes);
        if (whileAsking) whileAsking();
        if (answers.empty()) return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void focus(const quotation::FocusTarget& f) override {
        log.push_back({"focus", f.table + "." + f.field});
    }
    std::vector<std::string> texts(const std::string& kind) const {
        std::vector<std::string> out;
        for (const auto& m : log) {
            if (m.kind == kind) out.push_back(m.text);
        }
        return out;
    }
    void clear() {
        log.clear();
        defaults.clear();
    }
};

class FixedClock : public quotation::Clock {
  public:
    quotation::DateTimeNow value{46000, 12 * 3600 * 1000};
    quotation::DateTimeNow now() const override { return value; }
};

// The real disk, with each step able to fail as a full disk or a refusing folder would, and a
// record of the steps taken, in order ("write NAME", "read NAME", "rename FROM TO",
// "remove NAME", "sync", with file names only).
class FlakyFileSystem : public files::LocalFileSystem {
  public:
    bool failWrite = false;
    bool failRename = false;
    bool failRemove = false;
    bool failSync = false;
    // Read back a damaged copy of the files this seam wrote (a disk that lost part of them).
    bool damageReads = false;
    // Thrown from readFile (a file too large for the memory left).
    bool readOutOfMemory = false;
    mutable std::vector<std::string> steps;
    std::vector<std::string> written;  // paths of the files written

    quotation::FileResult readFile(const std::string& path, std::string& out) const override;
    quotation::FileResult writeNewFile(const std::string& folder, const std::string& prefix,
                                       std::string_view bytes, std::string& created) override;
    quotation::FileResult rename(const std::string& from, const std::string& to) override;
    quotation::FileResult remove(const std::string& path) override;
    quotation::FileResult syncFolder(const std::string& folder) override;
};

// A disk that ignores letter case in names, as vfat, exFAT, NTFS and APFS do: a name finds the
// file whatever its spelling, and renaming onto a name replaces the file of any spelling.
class CaseInsensitiveFileSystem : public FlakyFileSystem {
  public:
    bool exists(const std::string& path) const override;
    quotation::FileResult readFile(const std::string& path, std::string& out) const override;
    quotation::FileResult rename(const std::string& from, const std::string& to) override;
    quotation::FileResult remove(const std::string& path) override;
    bool sameFile(const std::string& a, const std::string& b) const override;

  private:
    // The file's name as it is on the disk, when one matches whatever the case.
    std::string resolve(const std::string& path) const;
};

// The whole core as the program assembles it, with fakes around it.
template <typename Disk = FlakyFileSystem>
struct BasicCore {
    FakeDialogs dialogs;
    FixedClock clock;
    Disk fs;
    quotation::Proposta p{dialogs, clock, fs};
    BasicCore() { montagem::montaProposta(p); }
};
using Core = BasicCore<>;

using Values = std::initializer_list<std::pair<const char*, dataset::Value>>;
inline dataset::Value F(double v) {
    return dataset::Value::floating(v);
}
inline dataset::Value I(int64_t v) {
    return dataset::Value::integer(v);
}
// Text in UTF-8, stored in the file's code page.
dataset::Value S(std::string_view utf8);

// Builds a quotation file. The schema starts as the program's own; tests rename, drop, add or
// reorder fields before `begin()` to imitate what entities send.
class QuoteBuilder {
  public:
    dataset::Schema schema = quotation::schemaPrincipal();

    // Nested field by name (to edit its children before begin()).
    dataset::FieldDef& nestedDef(std::string_view name);
    // Creates the packet with one header record holding `header`.
    QuoteBuilder& begin(Values header = {});
    // Creates the packet without any header record.
    QuoteBuilder& beginEmpty();
    QuoteBuilder& supplier(Values v) { return row(quotation::kDadosFornec, v); }
    QuoteBuilder& item(Values v) { return row(quotation::kItensPrendal, v); }
    QuoteBuilder& lotItem(Values v) { return row(lotName, v); }
    QuoteBuilder& row(std::string_view nested, Values v);
    std::string binary();
    std::string xml();
    // Writes the packet to `path` in the binary (default) or XML form; returns path.
    std::string write(const std::string& path, bool xmlForm = false);

    std::string lotName = std::string(quotation::kItensDoLote);

  private:
    dataset::Table table_;
};

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    std::string path(std::string_view name) const { return (dir_ / name).string(); }
    const std::filesystem::path& dir() const { return dir_; }

  private:
    std::filesystem::path dir_;
};

// A quotation with the proposal's obligatory fields filled, ready to confirm: one header with
// `tipo` as judgement and a known supplier. Items are added by the test.
QuoteBuilder& readyToConfirm(QuoteBuilder& b, const char* tipo = "Menor Preço");

// The names of the files in `dir`, sorted.
std::vector<std::string> filesIn(const std::filesystem::path& dir);

// Field helpers that read the current row.
double num(dataset::Table& t, const char* field);
std::string text(dataset::Table& t, const char* field);  // UTF-8

}  // namespace testkit
