#include "quotation/proposta.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "datapacket/datapacket.h"
#include "dataset/codepage.h"
#include "funcoes/formato.h"
#include "quotation/lotcache.h"
#include "quotation/tables.h"
#include "quotation/text.h"

namespace quotation {

using dataset::Table;

Julgamento julgamentoDe(std::string_view tipo) {
    if (tipo.find("Desconto") != std::string_view::npos) return Julgamento::Desconto;
    if (tipo.find("Acrescimo") != std::string_view::npos) return Julgamento::Acrescimo;
    return Julgamento::Preco;
}

Proposta::Proposta(Dialogs& dialogs, Clock& clock, FileSystem& fs)
    : dialogs_(dialogs),
      clock_(clock),
      fs_(fs),
      principal_(std::make_unique<Table>("cdsPrincipal")),
      lotes_(std::make_unique<Table>("cdsLotes")),
      clone_(std::make_unique<Table>("cdsItensClone")),
      lotCache_(std::make_unique<LotCache>()) {
    // The tables start closed, but with their fields, so that views can bind to them and rules
    // can be attached before the first quotation is opened.
    criaTabelas();
    principal_->close();
    lotes_->close();
    regrasItens_ = cdsItens().fieldsGeneration();
    regrasItensDoLote_ = cdsItensDoLote().fieldsGeneration();
}

Proposta::~Proposta() {
    // The clone shares the item rows: let go of it before the header frees them.
    clone_.reset();
}

Table& Proposta::aninhada(int qual) {
    static constexpr std::string_view kNomes[] = {kDadosFornec, kItensPrendal, kItensDoLote};
    const uint64_t geracao = principal_->fieldsGeneration();
    if (aninhadasGeracao_[qual] != geracao || !aninhadas_[qual]) {
        aninhadas_[qual] = &principal_->field(kNomes[qual]).nested();
        aninhadasGeracao_[qual] = geracao;
    }
    return *aninhadas_[qual];
}

Table& Proposta::cdsFornec() {
    return aninhada(0);
}
Table& Proposta::cdsItens() {
    return aninhada(1);
}
Table& Proposta::cdsItensDoLote() {
    return aninhada(2);
}

Table& Proposta::abreClone() {
    clone_->cloneCursor(cdsItens(), true);
    return *clone_;
}

bool Proposta::aberta() const {
    return principal_->active() && !principal_->isEmpty();
}

Julgamento Proposta::julgamento() {
    if (!principal_->active()) return Julgamento::Preco;
    return julgamentoDe(principal_->field("TIPO_JULGAMENTO").asRawText());
}

bool Proposta::alteracoesPendentes() {
    if (ensaios_ > 0) return pendentesAntesDoEnsaio_;
    if (!principal_->active()) return false;
    const auto editing = [](Table& t) {
        return t.active() &&
               (t.state() == dataset::TableState::Edit || t.state() == dataset::TableState::Insert);
    };
    if (editing(*principal_) || editing(cdsFornec()) || editing(cdsItens()) ||
        editing(cdsItensDoLote()))
        return true;
    return principal_->changeCount() > 0;
}

void Proposta::addRuleInstaller(std::function<void(Proposta&)> install) {
    installers_.push_back(std::move(install));
    installers_.back()(*this);
}

void Proposta::instalaRegras() {
    // The lot total under the lot window is a maintained sum of the visible lot items.
    if (!cdsItensDoLote().hasAggregate(kTotalLote))
        cdsItensDoLote().addSumAggregate(std::string(kTotalLote), "VATO");
    // An item that changes lot makes the remembered lot rows wrong: the next post sums all lots.
    cdsItens().field("LOTE").onChange = [this](dataset::Field&) { lotCache_->valid = false; };
    for (auto& install : installers_)
        install(*this);
}

void Proposta::criaTabelas() {
    principal_->createDataSet(schemaPrincipal());
    lotes_->createDataSet(schemaLotes());
    // Lot totals never count as unsaved changes: the lot list keeps no change log, which is the
    // log merged after every item post.
    lotes_->setLogChanges(false);
    lotes_->setIndexFieldNames("LOTE");
    instalaRegras();
}

std::string Proposta::chaveLote(std::string_view lote) {
    return std::string(lote.substr(0, std::min<size_t>(lote.size(), kLoteKeySize)));
}

// ---------------------------------------------------------------- opening

namespace {

// Clears the loading flag however the load ends.
struct LoadingFlag {
    bool& flag;
    explicit LoadingFlag(bool& f) : flag(f) { flag = true; }
    ~LoadingFlag() { flag = false; }
};

}  // namespace

std::string mensagemDe(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "memória insuficiente.";
    return e.what();
}

Proposta::Ocupacao::Ocupacao(Proposta& p, Operacao op) : p_(p) {
    p_.operacao_ = op;
}
Proposta::Ocupacao::~Ocupacao() {
    p_.operacao_ = Operacao::Nenhuma;
}

bool Proposta::recusaSeOcupada() {
    if (operacao_ == Operacao::Nenhuma) return false;
    dialogs_.information(operacao_ == Operacao::Carga ? kAguardeCarga : kAguardeGravacao);
    return true;
}

namespace {

bool temTabelaDeItens(const dataset::Layout& layout) {
    for (const dataset::FieldDef& f : layout.fields) {
        if (f.name == kItensPrendal && f.type == dataset::FieldType::Nested) return true;
    }
    return false;
}

}  // namespace

bool Proposta::abreArquivo(const std::string& path) {
    // The wait window lets clicks through during a load: a second open must not start inside
    // the first.
    if (recusaSeOcupada()) return false;
    Ocupacao busy(*this, Operacao::Carga);
    try {
        return carrega(path);
    } catch (const std::exception& e) {
        // Only the hand-over after the copy ends here, and it puts the old rows back first.
        dialogs_.error("Arquivo não pôde ser carregado: " + mensagemDe(e));
        return false;
    }
}

bool Proposta::carrega(const std::string& path) {
    if (!fs_.exists(path)) {
        dialogs_.information("Arquivo não encontrado. Favor verificar!!!");
        return false;
    }
    // The whole file is read and checked before anything of the open quotation is touched.
    datapacket::Packet staged;
    try {
        std::string bytes;
        if (FileResult r = fs_.readFile(path, bytes); !r) {
            dialogs_.error(r.error);
            return false;
        }
        staged = datapacket::read(bytes);
    } catch (const datapacket::PacketError& e) {
        dialogs_.error(e.what());
        return false;
    } catch (const std::exception& e) {
        dialogs_.error("Arquivo não pôde ser carregado: " + mensagemDe(e));
        return false;
    }
    // Matching fields by name would open any packet, a product list say, as an empty quotation,
    // and a confirmation would then delete that file.
    if (!temTabelaDeItens(staged.rows->layout())) {
        dialogs_.error("O arquivo \"" + path +
                       "\" não é uma cotação: não tem a tabela de itens (ITENSPRENDAL).");
        return false;
    }

    // The copy goes into scratch tables; the open quotation stays as it is, and stays open if
    // any record of the file is refused.
    auto scratch = std::make_unique<Table>("cdsPrincipal");
    auto scratchLotes = std::make_unique<Table>("cdsLotes");
    auto scratchCache = std::make_unique<LotCache>();
    const auto swapTables = [&] {
        std::swap(principal_, scratch);
        std::swap(lotes_, scratchLotes);
        std::swap(lotCache_, scratchCache);
    };
    const bool oldPrecoPorItem = precoPorItem_;
    swapTables();
    try {
        LoadingFlag loading(carregando_);
        // The lot hint is hidden while the file is copied in.
        precoPorItem_ = false;
        criaTabelas();
        copiaArquivo(*staged.rows);
    } catch (const std::exception& e) {
        swapTables();
        precoPorItem_ = oldPrecoPorItem;
        const bool silent = dynamic_cast<const dataset::Abort*>(&e) != nullptr;
        dialogs_.error(silent ? std::string("Arquivo não pôde ser carregado: registro recusado.")
                              : "Arquivo não pôde ser carregado: " + mensagemDe(e));
        return false;
    }
    staged = {};
    // The program's own tables take the new rows: the same table objects for the whole run, so
    // that whatever watches them keeps watching.
    auto rows = principal_->sharedStore();
    auto lotRows = lotes_->sharedStore();
    swapTables();
    precoPorItem_ = oldPrecoPorItem;
    scratch.reset();
    scratchLotes.reset();
    auto oldLotRows = lotes_->sharedStore();
    assumeLinhas(std::move(rows));
    try {
        lotes_->open(std::move(lotRows));
        lotes_->setIndexFieldNames("LOTE");
    } catch (...) {
        if (oldLotRows) lotes_->open(std::move(oldLotRows));
        throw;
    }
    lotCache_ = std::make_unique<LotCache>();
    caminho_ = path;
    try {
        Table& lotItems = cdsItensDoLote();
        lotItems.setIndexFieldNames("ITEM");
        lotItems.first();
        ajustesPosCarga();
    } catch (const std::exception& e) {
        // The quotation is open; only the state shown beside it may be incomplete.
        dialogs_.error(mensagemDe(e));
    }
    if (onRecarregado) onRecarregado();
    return true;
}

// Gives the program's tables new rows. When that fails midway (out of memory), the rows they
// had come back before the error goes on, so that the quotation is never left half replaced.
void Proposta::assumeLinhas(std::shared_ptr<dataset::RowStore> rows) {
    auto old = principal_->sharedStore();
    try {
        abreLinhas(std::move(rows));
    } catch (...) {
        if (old) abreLinhas(std::move(old));
        throw;
    }
}

void Proposta::abreLinhas(std::shared_ptr<dataset::RowStore> rows) {
    if (principal_->active()) {
        // Settings of the previous quotation would sort and filter the new rows for nothing.
        cdsItens().setIndexFieldNames("");
        cdsItensDoLote().setFiltered(false);
        cdsItensDoLote().setIndexFieldNames("");
    }
    principal_->open(std::move(rows));
    // The field objects survive a reopen of the same structure, and their rules with them.
    const uint64_t items = cdsItens().fieldsGeneration();
    const uint64_t lotItems = cdsItensDoLote().fieldsGeneration();
    if (items != regrasItens_ || lotItems != regrasItensDoLote_) {
        instalaRegras();
        regrasItens_ = items;
        regrasItensDoLote_ = lotItems;
    }
}

namespace {

// Where each staged field goes: the index of the staged value and the working field.
struct FieldMap {
    int source;
    dataset::Field* target;
    bool unicode = false;  // the file holds this field as Unicode text (kept as UTF-8)
};

bool isUnicodeText(const dataset::FieldDef& f) {
    return f.type == dataset::FieldType::WideString || f.type == dataset::FieldType::WideMemo;
}

// One staged value into a working field. Unicode text from the file is converted to the field's
// code page; every other value goes as it is.
void copyValue(dataset::Field& target, const dataset::Value& v, bool unicode) {
    if (unicode && v.kind() == dataset::ValueKind::Text)
        target.setString(v.asBytes());
    else
        target.setValue(v);
}

// Copies one staged record into the working table's insert buffer, field by field through the
// rules, in the file's field order. The values are copied, not handed over: the working rows'
// text then lies together in memory, which later edits and the confirmation read quickly.
void copyRecord(const std::vector<FieldMap>& map, const dataset::Row& row) {
    for (const FieldMap& m : map)
        copyValue(*m.target, row.values[m.source], m.unicode);
}

// A staged record already copied is not needed again, whatever happens to the load: letting it
// go at once gives its memory to the next working rows instead of growing the heap.
void releaseStaged(dataset::Row& row) {
    row.values.reset();
}

// Item and lot-item fields: a staged field is copied when the working table has a field of its
// name; the value is the staged field of the trimmed, upper-cased name, into the working field
// of that name.
std::vector<FieldMap> mapByName(const dataset::Layout& staged, Table& target) {
    std::vector<FieldMap> map;
    for (size_t i = 0; i < staged.fields.size(); ++i) {
        const std::string& name = staged.fields[i].name;
        if (!target.findField(name)) continue;
        const std::string clean = upperAscii(trim(name));
        int source = staged.indexOf(clean);
        if (source < 0) source = static_cast<int>(i);
        map.push_back({source, target.findField(clean), isUnicodeText(staged.fields[source])});
    }
    return map;
}

// The entity's system names five supplier fields differently; the names are matched exactly,
// letter case included.
std::string_view translateSupplierField(std::string_view name) {
    static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {"CONDICAO_ENTREGA", "CODICAO_ENTREGA"}, {"CONDICAO_PAGTO", "PRAZO_PAG"},
        {"DATA_PREENCHIMENTO", "DTPREENCHE"},    {"HORA_PREENCHIMENTO", "HRPREENCHE"},
        {"RESPONSAVEL", "RESPREENCHE"},
    };
    for (const auto& [from, to] : kNames) {
        if (name == from) return to;
    }
    return trim(name);
}

std::vector<FieldMap> mapSupplier(const dataset::Layout& staged, Table& target) {
    std::vector<FieldMap> map;
    for (size_t i = 0; i < staged.fields.size(); ++i) {
        const std::string& name = staged.fields[i].name;
        dataset::Field* f = target.findField(translateSupplierField(name));
        if (!f) continue;
        int source = staged.indexOf(upperAscii(trim(name)));
        if (source < 0) source = static_cast<int>(i);
        map.push_back({source, f, isUnicodeText(staged.fields[source])});
    }
    return map;
}

dataset::RowStore* nestedOf(const dataset::Row& row, int field) {
    return field < 0 ? nullptr : row.values[field].asNested();
}

// Resets a table's insertion permit however the append ends.
struct InsertPermit {
    Table& table;
    explicit InsertPermit(Table& t) : table(t) { table.tag = 1; }
    ~InsertPermit() { table.tag = 0; }
};

// Appends one staged record through the rules under the table's insertion permit, then lets the
// staged record go.
void appendStaged(Table& t, const std::vector<FieldMap>& map, dataset::Row& staged) {
    {
        InsertPermit permit(t);
        t.append();
        copyRecord(map, staged);
        t.post();
    }
    releaseStaged(staged);
}

}  // namespace

void Proposta::copiaArquivo(dataset::RowStore& staged) {
    Table& header = *principal_;
    if (!staged.rows().empty()) {
        const dataset::Layout& layout = staged.layout();
        const dataset::Row& row = *staged.rows().front();
        int fornecSrc = -1, itensSrc = -1, loteSrc = -1;
        header.append();
        for (size_t i = 0; i < layout.fields.size(); ++i) {
            const dataset::FieldDef& def = layout.fields[i];
            const bool nested = def.type == dataset::FieldType::Nested;
            if (def.name == kDadosFornec) {
                if (nested) fornecSrc = static_cast<int>(i);
            } else if (def.name == kItensPrendal) {
                if (nested) itensSrc = static_cast<int>(i);
            } else if (def.name == kItensLote || def.name == kItensDoLote) {
                if (nested) loteSrc = static_cast<int>(i);
            } else if (dataset::Field* f = header.findField(def.name)) {
                if (f->type() != dataset::FieldType::Nested)
                    copyValue(*f, row.values[i], isUnicodeText(def));
            }
        }

        if (dataset::RowStore* fornec = nestedOf(row, fornecSrc)) {
            Table& t = cdsFornec();
            const auto map = mapSupplier(fornec->layout(), t);
            for (const auto& r : fornec->rows()) {
                t.append();
                copyRecord(map, *r);
                t.post();
            }
        }

        if (dataset::RowStore* itens = nestedOf(row, itensSrc)) {
            Table& t = cdsItens();
            const auto map = mapByName(itens->layout(), t);
            dataset::Field& lote = t.field("LOTE");
            Table& lotes = *lotes_;
            dataset::Field& loteKey = lotes.field("LOTE");
            dataset::Field& loteTotal = lotes.field("TOTAL");
            std::unordered_set<std::string> known;
            const int count = static_cast<int>(itens->rows().size());
            int n = 0;
            for (const auto& r : itens->rows()) {
                if (onProgresso) onProgresso(++n, count);
                appendStaged(t, map, *r);
                if (!lote.isNull()) {
                    std::string key = chaveLote(lote.asRawText());
                    if (known.insert(key).second) {
                        lotes.append();
                        loteKey.setRawText(key);
                        loteTotal.setFloat(0);
                        lotes.post();
                    }
                }
            }
        }

        if (dataset::RowStore* itensLote = nestedOf(row, loteSrc)) {
            Table& t = cdsItensDoLote();
            t.setIndexFieldNames("");
            const auto map = mapByName(itensLote->layout(), t);
            const int count = static_cast<int>(itensLote->rows().size());
            int n = 0;
            for (const auto& r : itensLote->rows()) {
                if (onProgresso) onProgresso(++n, count);
                appendStaged(t, map, *r);
            }
        }
        header.post();
        header.mergeChangeLog();
    }
    header.first();
    cdsItens().first();
    cdsFornec().first();
    cdsItensDoLote().setIndexFieldNames("ITEM");
    cdsItensDoLote().first();
}

// What the window shows after a load, kept as state: lot hint, item order, total, reserved quota,
// supplier mode and lot grouping; then every lot total, complete.
void Proposta::ajustesPosCarga() {
    Table& itens = cdsItens();
    precoPorItem_ = julgamento() == Julgamento::Preco && cdsItensDoLote().recordCount() > 0;
    if (itens.isEmpty() || itens.field("LOTE").isNull()) {
        itens.setIndexFieldNames("ITEMORC");
    } else {
        itens.setIndexFieldNames("LOTE;ITEMORC");
    }
    total_ = funcoes::FormataMoeda(somaItens());
    cotaReservada_ = false;
    const int lc147 = itens.field("ITEM_LC147").index();
    for (int i = 0, n = itens.recordCount(); i < n; ++i) {
        if (itens.valueAt(i, lc147).asBytes() == "S") {
            cotaReservada_ = true;
            break;
        }
    }
    itens.first();
    if (ajustaModo_) {
        ajustaModo_(*this, false);
        Table& fornec = cdsFornec();
        if (fornec.active() && !fornec.isEmpty())
            ajustaModo_(*this, fornec.field("CODIF").asInteger() > 0);
    }
    recalculaLotes(nullptr);
    if (!itens.isEmpty() && !itens.field("LOTE").isNull())
        posicionaLote(chaveLote(itens.field("LOTE").asRawText()));
}

double Proposta::somaItens() {
    Table& itens = cdsItens();
    if (!itens.active()) return 0;
    const int qtd = itens.field("QTD").index(), valor = itens.field("VALOR").index();
    double sum = 0;
    for (int i = 0, n = itens.recordCount(); i < n; ++i) {
        const dataset::Value& q = itens.valueAt(i, qtd);
        const dataset::Value& v = itens.valueAt(i, valor);
        sum += (q.isNull() ? 0.0 : q.asFloat()) * (v.isNull() ? 0.0 : v.asFloat());
    }
    return sum;
}

std::optional<double> Proposta::somaItensMoeda() {
    Table& itens = cdsItens();
    if (!itens.active()) return 0.0;
    const int qtd = itens.field("QTD").index(), valor = itens.field("VALOR").index();
    Moeda sum;
    for (int i = 0, n = itens.recordCount(); i < n && sum.valid(); ++i) {
        const dataset::Value& q = itens.valueAt(i, qtd);
        const dataset::Value& v = itens.valueAt(i, valor);
        sum.add(static_cast<long double>(q.isNull() ? 0.0 : q.asFloat()) *
                static_cast<long double>(v.isNull() ? 0.0 : v.asFloat()));
    }
    if (!sum.valid()) return std::nullopt;
    return sum.toDouble();
}

}  // namespace quotation
