// Fuzzes the whole open of a quotation file: the packet reader, the copy through every rule, the
// lot list and lot totals, the state after the load. Whatever opens must confirm (written and
// read back through a disk in memory) and the return file must open again. The core promises to
// throw nothing: any exception that escapes ends the run as a finding.

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "montagem/montagem.h"
#include "quotation/proposta.h"

namespace {

class MemoryFileSystem : public files::FileSystem {
  public:
    std::map<std::string, std::string> files;

    bool exists(const std::string& path) const override { return files.count(path) > 0; }
    files::FileResult readFile(const std::string& path, std::string& out) const override {
        auto it = files.find(path);
        if (it == files.end()) return files::FileResult::failure("Não foi possível abrir", path, 2);
        out = it->second;
        return files::FileResult::success();
    }
    files::FileResult writeNewFile(const std::string& folder, const std::string& prefix,
                                   std::string_view bytes, std::string& created) override {
        created = folder + prefix + std::to_string(++count_) + ".tmp";
        files[created] = std::string(bytes);
        return files::FileResult::success();
    }
    files::FileResult rename(const std::string& from, const std::string& to) override {
        auto it = files.find(from);
        if (it == files.end())
            return files::FileResult::failure("Não foi possível renomear", from, 2);
        std::string bytes = std::move(it->second);
        files.erase(it);
        files[to] = std::move(bytes);
        return files::FileResult::success();
    }
    files::FileResult remove(const std::string& path) override {
        files.erase(path);
        return files::FileResult::success();
    }
    files::FileResult syncFolder(const std::string&) override {
        return files::FileResult::success();
    }
    bool sameFile(const std::string& a, const std::string& b) const override {
        return a == b && exists(a);
    }

  private:
    int count_ = 0;
};

// Says yes to every question, so that the confirmation goes as far as it can.
class QuietDialogs : public quotation::Dialogs {
  public:
    void information(std::string_view) override {}
    void warning(std::string_view) override {}
    void error(std::string_view) override {}
    bool askYesNo(std::string_view, bool) override { return true; }
    void focus(const quotation::FocusTarget&) override {}
};

class FixedClock : public quotation::Clock {
  public:
    quotation::DateTimeNow now() const override { return {46000, 43200000}; }
};

struct Core {
    QuietDialogs dialogs;
    FixedClock clock;
    quotation::Proposta p;
    explicit Core(MemoryFileSystem& fs) : p(dialogs, clock, fs) { montagem::montaProposta(p); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryFileSystem fs;
    const std::string path = "/cotacoes/cotacao.xml";
    fs.files[path] = std::string(reinterpret_cast<const char*>(data), size);
    Core core(fs);
    if (!core.p.abreArquivo(path)) return 0;
    if (core.p.vCarregandoArquivo() || core.p.ocupada()) std::abort();
    if (!core.p.confirma()) return 0;
    // What this program wrote, it opens again.
    Core again(fs);
    if (!again.p.abreArquivo(core.p.caminho())) std::abort();
    return 0;
}
