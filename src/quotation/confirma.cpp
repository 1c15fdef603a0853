// The confirmation: stamp, checks, the return file written safely, the tables read back from it.
#include <unordered_map>

#include "datapacket/datapacket.h"
#include "dataset/codepage.h"
#include "funcoes/arredonda.h"
#include "funcoes/formato.h"
#include "quotation/lotcache.h"
#include "quotation/proposta.h"
#include "quotation/tables.h"
#include "quotation/text.h"

namespace quotation {

using dataset::Table;

namespace {

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
        s.replace(pos, from.size(), to);
}

// Moves the values of rows just read from a file into the program's layout, matching fields by
// name at every level; `src` is left with empty values and is meant to be discarded.
std::unique_ptr<dataset::RowStore> conformaLayout(dataset::RowStore& src,
                                                  std::shared_ptr<const dataset::Layout> layout) {
    auto out = std::make_unique<dataset::RowStore>(layout);
    const dataset::Layout& from = src.layout();
    std::vector<int> map(layout->fields.size());
    bool same = from.fields.size() == map.size();
    bool nested = false;
    for (size_t i = 0; i < map.size(); ++i) {
        map[i] = from.indexOf(layout->fields[i].name);
        same =
            same && map[i] == static_cast<int>(i) && from.fields[i].type == layout->fields[i].type;
        nested = nested || layout->nested[i];
    }
    for (const auto& row : src.rows()) {
        // A level with the same columns in the same order keeps its rows' values as they are.
        if (same && !nested) {
            out->appendRaw(std::move(row->values));
            continue;
        }
        auto values = out->newValues();
        for (size_t i = 0; i < map.size(); ++i) {
            if (map[i] < 0) continue;
            dataset::Value& v = row->values[map[i]];
            if (layout->nested[i]) {
                if (dataset::RowStore* child = v.asNested()) {
                    values[i].setNested(conformaLayout(*child, layout->nested[i]).release());
                }
            } else {
                values[i] = std::move(v);
            }
        }
        out->appendRaw(std::move(values));
    }
    return out;
}

bool isEditing(const Table& t) {
    return t.state() == dataset::TableState::Edit || t.state() == dataset::TableState::Insert;
}

}  // namespace

std::string Proposta::nomeRetorno(const std::string& path) {
    const std::string folder = files::folderOf(path);
    const std::string name = upperAscii(files::nameOf(path));
    if (name.rfind("RET", 0) == 0) return folder + name;
    return folder + "RET_" + name;
}

bool Proposta::confirma() {
    if (recusaSeOcupada()) return false;
    if (!aberta()) return false;
    Ocupacao busy(*this, Operacao::Gravacao);
    try {
        return confirmaPassos();
    } catch (const dataset::Abort&) {
        // A guard refused the row in edit state and has said why; the row stays as it is.
        return false;
    } catch (const std::exception& e) {
        dialogs_.error("Arquivo não foi salvo! " + mensagemDe(e));
        return false;
    }
}

bool Proposta::confirmaPassos() {
    Table& itens = cdsItens();
    Table& fornec = cdsFornec();
    if (isEditing(itens)) itens.post();
    if (isEditing(cdsItensDoLote())) cdsItensDoLote().post();

    // 1. The header total, in currency arithmetic.
    const std::optional<double> total = somaItensMoeda();
    if (!total) {
        dialogs_.error(kTotalForaDoLimite);
        return false;
    }
    total_ = funcoes::FormataMoeda(*total);

    // 2. The stamp stays even when the save is abandoned later.
    const DateTimeNow now = clock_.now();
    fornec.edit();
    fornec.field("DTPREENCHE").setDate(now.date);
    fornec.field("HRPREENCHE").setTime(now.time);
    fornec.post();

    // 3. Lot check.
    if (agrupamento_ && !verificaLotes()) return false;

    // 4 and 5. The two obligatory proposal fields.
    if (trim(fornec.field("VALIDADE_PROPOSTA").asRawText()).empty()) {
        dialogs_.information("O campo Validade da Proposta é obrigatório!");
        dialogs_.focus({"cdsFornec", "VALIDADE_PROPOSTA"});
        return false;
    }
    if (trim(fornec.field("RESPREENCHE").asRawText()).empty()) {
        dialogs_.information("O campo Resposável pelo preenchimento é obrigatório!");
        dialogs_.focus({"cdsFornec", "RESPREENCHE"});
        return false;
    }

    // 6 and 7. The change logs count as merged only once the file is safely in place and read
    // back, so that a failed write leaves the edits counted as unsaved.
    std::string novoCaminho;
    std::shared_ptr<dataset::RowStore> salvas;
    if (!gravaRetorno(novoCaminho, salvas)) return false;
    caminho_ = novoCaminho;

    // 8. What is shown is what was saved.
    reabre(std::move(salvas));

    // 9. Total again: what was read back is what was summed.
    total_ = funcoes::FormataMoeda(somaItensMoeda().value_or(*total));
    if (onRecarregado) onRecarregado();
    dialogs_.information("Arquivo salvo com sucesso!");
    return true;
}

// For each lot, in the order the items are stored, the items' totals (rounded to five decimals)
// must add up to the lot's value, both compared at two decimals.
bool Proposta::verificaLotes() {
    Table& itens = cdsItens();
    const int loteIdx = itens.field("LOTE").index();
    const int totalIdx = itens.field("TOTAL").index();
    const int vatoloteIdx = itens.field("VATOLOTE").index();
    // Lot texts are looked at in place: nothing edits the item rows while the lots are checked.
    const auto text = [](const dataset::Value& v) { return v.asBytes(); };
    const auto number = [](const dataset::Value& v) { return v.isNull() ? 0.0 : v.asFloat(); };

    // The typed sum of each lot text, added in the item table's current order.
    std::unordered_map<std::string_view, Moeda> typed;
    for (int i = 0, n = itens.recordCount(); i < n; ++i) {
        const dataset::Row* row = itens.rowAt(i);
        typed[text(row->values[loteIdx])].add(funcoes::Arredonda(5, number(row->values[totalIdx])));
    }

    std::string_view current;
    for (const auto& row : itens.store().rows()) {
        const std::string_view lote = text(row->values[loteIdx]);
        if (lote == current) continue;
        current = lote;
        // The lot value is compared as it is, rounded to five and then two decimals; only the
        // typed sum is currency.
        const long double lotValue = funcoes::Arredonda(5, number(row->values[vatoloteIdx]));
        const Moeda sum = typed[current];
        if (!sum.valid()) {
            dialogs_.error(kTotalForaDoLimite);
            return false;
        }
        if (funcoes::Arredonda(2, lotValue) == funcoes::Arredonda(2, sum.value())) continue;

        for (int i = 0, n = itens.recordCount(); i < n; ++i) {
            if (text(itens.rowAt(i)->values[loteIdx]) == current) {
                itens.setRecNo(i + 1);
                break;
            }
        }
        const std::string question =
            "Valor Total dos Itens do Lote digitado, diferente do Valor Total do Lote!\r\rLote: " +
            dataset::cp1252ToUtf8(current) + "\r" +
            "Valor Total do Lote: " + funcoes::FormataMoeda(static_cast<double>(lotValue)) + "\r" +
            "\r" +
            "Valor Total dos Itens do Lote (Digitado): " + funcoes::FormataMoeda(sum.toDouble()) +
            "\r" + "\r" + "Tem certeza que deseja salvar assim mesmo?";
        if (dialogs_.askYesNo(question, false)) break;
        dialogs_.information("Arquivo não foi salvo! Preencha os dados corretamente!");
        return false;
    }
    itens.first();
    return true;
}

// Writes the return file beside the opened one: a new file with a name of its own in the same
// folder, flushed and read back whole, renamed over the return file's name (an older one is
// replaced), the folder flushed, and only then the opened file deleted, unless it is the return
// file itself under another spelling (a case-insensitive disk). Any failure is reported with its
// reason and leaves the opened file where it was. `salvas` receives the rows read back, in the
// program's layout.
bool Proposta::gravaRetorno(std::string& novoCaminho, std::shared_ptr<dataset::RowStore>& salvas) {
    const std::string folder = files::folderOf(caminho_);
    const std::string name = upperAscii(files::nameOf(caminho_));
    std::string workName = name;
    replaceAll(workName, "XML", "XML2");
    const bool isReturn = name.rfind("RET", 0) == 0;
    const std::string finalPath = nomeRetorno(caminho_);

    if (isEditing(*principal_)) principal_->post();
    std::string temp;
    {
        const std::string bytes = datapacket::writeBinary(principal_->store());
        if (FileResult r =
                fs_.writeNewFile(folder, (isReturn ? "" : "RET_") + workName + ".", bytes, temp);
            !r) {
            dialogs_.error("Arquivo não foi salvo! " + r.error);
            return false;
        }
    }
    const auto abandon = [&](const std::string& why) {
        fs_.remove(temp);
        dialogs_.error("Arquivo não foi salvo! " + why);
        return false;
    };
    // What is on the disk must read back before it replaces anything.
    try {
        std::string back;
        if (FileResult r = fs_.readFile(temp, back); !r) return abandon(r.error);
        datapacket::Packet packet = datapacket::read(back);
        back = {};
        // The rows take the program's own field definitions (display formats, required flags).
        salvas = conformaLayout(*packet.rows, dataset::Layout::make(schemaPrincipal()));
    } catch (const std::exception& e) {
        return abandon("O arquivo gravado não pôde ser lido de volta: " + mensagemDe(e));
    }
    if (FileResult r = fs_.rename(temp, finalPath); !r) return abandon(r.error);
    if (FileResult r = fs_.syncFolder(folder); !r) {
        // The new file is in place but might not survive a power cut: the quotation file stays,
        // and the edits still count as unsaved.
        dialogs_.error("Arquivo não foi salvo! " + r.error);
        return false;
    }
    if (caminho_ != finalPath && !fs_.sameFile(caminho_, finalPath) && fs_.exists(caminho_)) {
        FileResult r = fs_.remove(caminho_);
        if (r) r = fs_.syncFolder(folder);
        if (!r) {
            // The return file is complete and in place; only the old quotation file stays behind.
            dialogs_.warning(
                "O arquivo de retorno foi salvo, mas o arquivo da cotação não pôde "
                "ser excluído: " +
                r.error);
        }
    }
    novoCaminho = finalPath;
    return true;
}

// Replaces the header's rows with those read back from the return file; the lot list and the
// lot modes keep what the load gave them. The items are ordered by ITEMORC with the first one
// current (the lot list and the lot-item filter follow it), and the lot items by ITEM, as after a
// load.
void Proposta::reabre(std::shared_ptr<dataset::RowStore> rows) {
    clone_->close();
    lotCache_->esquece();
    assumeLinhas(std::move(rows));
    principal_->first();
    cdsItensDoLote().setIndexFieldNames("ITEM");
    Table& itens = cdsItens();
    itens.setIndexFieldNames("ITEMORC");
    itens.first();
}

}  // namespace quotation
