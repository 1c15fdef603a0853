/*
 * Turns the sheets of a workbook into the rows the import reads. leFolhas picks the items sheet
 * and the lot-items sheet by their title rows, and papeis maps each title cell either to a role
 * (item, lote, código, item do lote) or to a field it fills. LinhasDaFolha then turns each row
 * under the title into a LinhaLida, and the typed values of all of a sheet's rows go into one
 * shared array. RecorteDaImportacao applies the same papeis rule while the file is still being
 * read, so that only the columns a title row gives a part are kept past it. Rows go to
 * LinhasDaFolha::linha one at a time, in the sheet's order.
 */
#include "planilha/linhas.h"

#include <charconv>
#include <cmath>
#include <map>
#include <utility>

#include "planilha/colunas.h"
#include "planilha/texto.h"

namespace planilha {

// Each role holds the index of the first column titled for it, or -1 when the title row has no
// such column.
struct LinhasDaFolha::Papeis {
    int item = -1, lote = -1, codigo = -1, itemDoLote = -1;
    // Column index to the field it fills, with its kind.
    struct Preenche {
        size_t coluna;
        std::string campo;
        std::string titulo;
        TipoColuna tipo;
    };
    // Holds one entry per field, in title-row order, and its position k is what ValorLido::coluna
    // refers to.
    std::vector<Preenche> preenche;
    // Holds columns titled as fields other quotations fill. leFolhas keeps only those with data
    // under them and reports them; RecorteDaImportacao keeps them all.
    std::vector<size_t> ignoradas;
};

namespace {

using Papeis = LinhasDaFolha::Papeis;

// The cell at `coluna` of a row; missing cells are empty.
const Celula& celulaEm(std::span<const Celula> linha, size_t coluna) {
    // The cell is static so the returned reference outlives the call; a row shorter than the title
    // row reads as empty cells past its end.
    static const Celula vazia;
    return coluna < linha.size() ? linha[coluna] : vazia;
}

// The title row: the first of the first rows with a cell reading "Item".
std::optional<size_t> linhaDeTitulo(const Folha& f) {
    // Only the first kLinhasDeTitulo rows are searched, the same bound ProcuraTitulo uses, so the
    // streamed reading and this one find the same title row.
    for (size_t r = 0; r < f.linhas.size() && r < kLinhasDeTitulo; ++r) {
        if (ehLinhaDeTitulo(f.linhas[r])) return r;
    }
    return std::nullopt;
}

// The normalised titles a column to fill may carry, besides the exported one.
std::string apelido(const std::string& titulo) {
    static const std::map<std::string, std::string> kApelidos = {
        {"marca", "marca/modelo"},
        {"modelo", "marca/modelo"},
        {"preco unitario", "valor unitario"},
        {"valor unit.", "valor unitario"},
        {"desconto", "% desconto"},
        {"desconto (%)", "% desconto"},
        {"acrescimo", "% acrescimo"},
        {"acrescimo (%)", "% acrescimo"},
        {"bdi", "% bdi"},
        {"encargos sociais", "% encargos sociais"},
    };
    // Keys are compared after normalizaTitulo; e.g. a title normalising to "bdi" matches the field
    // "% bdi", and any title not in the map is returned unchanged.
    const auto it = kApelidos.find(titulo);
    return it == kApelidos.end() ? titulo : it->second;
}

// Returns true at the first non-empty cell below the title row, so a column that is blank all the
// way down is not reported as ignored.
bool temDados(const Folha& f, size_t titulo, size_t coluna) {
    for (size_t r = titulo + 1; r < f.linhas.size(); ++r) {
        if (f.celula(r, coluna).tipo != Celula::Tipo::Vazia) return true;
    }
    return false;
}

// The columns of the title row `t`; `temDados(c)` tells whether column c has anything under it
// (asked only of columns other quotations fill, to tell they are not taken here).
template <class TemDados>
Papeis papeis(std::span<const Celula> t, bool deLote, const std::vector<ColunaPlanilha>& cols,
              const TemDados& temDados) {
    // Keyed by normalised title; if two fillable columns normalise alike, the later one in `cols`
    // wins.
    std::map<std::string, const ColunaPlanilha*> preenchiveis;
    for (const ColunaPlanilha& c : cols)
        if (c.preenche) preenchiveis[normalizaTitulo(c.titulo)] = &c;
    std::map<std::string, bool> outrosPreenchiveis;
    for (const std::string& t : titulosDePreenchimento())
        outrosPreenchiveis[normalizaTitulo(t)] = true;

    Papeis p;
    // Cells are scanned left to right and marca keeps the first hit, so a repeated "Item" title
    // leaves the leftmost column as the item.
    for (size_t c = 0; c < t.size(); ++c) {
        if (t[c].tipo != Celula::Tipo::Texto) continue;
        const std::string n = apelido(normalizaTitulo(t[c].texto));
        const auto marca = [&](int& papel) {
            if (papel < 0) papel = static_cast<int>(c);
        };
        if (n == "item") {
            marca(p.item);
        } else if (n == "item do lote" && deLote) {
            marca(p.itemDoLote);
        } else if (n == "lote" && !deLote) {
            marca(p.lote);
        } else if (n == "codigo") {
            marca(p.codigo);
        } else if (auto it = preenchiveis.find(n); it != preenchiveis.end()) {
            // Two titles aliasing to one field, such as "Marca" and "Modelo", give one column: the
            // first, and the second is skipped.
            bool repetida = false;
            for (const auto& q : p.preenche)
                repetida = repetida || q.campo == it->second->campo;
            if (!repetida)
                p.preenche.push_back({c, it->second->campo, t[c].texto, it->second->tipo});
        } else if (outrosPreenchiveis.count(n) && temDados(c)) {
            p.ignoradas.push_back(c);
        }
    }
    return p;
}

std::string entreAspas(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// The text of a cell as a person reads it, for the messages.
std::string comoEscrito(const Celula& c) {
    if (c.tipo == Celula::Tipo::Numero) return numeroComoTexto(c.numero);
    return c.texto;
}

}  // namespace

double arredondaCelula(double v) {
    // Zero and non-finite values go straight to arredonda15.
    if (v != 0 && std::isfinite(v)) {
        // n / 10^k, with n and 10^k exact, is the double nearest the decimal n·10^-k; with at
        // most 15 digits that decimal is what the 15-digit rounding of the double writes, and
        // reading it back gives the same double.
        for (const double escala : {1e2, 1e6}) {
            // Worked numbers: 12.5·1e2 gives 1250, and 1250/1e2 == 12.5, so v is returned as is.
            // 0.1+0.2 gives 30 at 1e2 and 300000 at 1e6, neither dividing back to v, so it goes to
            // arredonda15.
            const double n = std::nearbyint(v * escala);
            if (std::fabs(n) < 1e15 && n / escala == v) return v;
        }
    }
    return arredonda15(v);
}

namespace {

std::optional<int64_t> inteiro(const Celula& c, char decimal) {
    double v = 0;
    if (c.tipo == Celula::Tipo::Numero) {
        v = c.numero;
    } else if (c.tipo == Celula::Tipo::Texto) {
        bool percento = false;
        if (!leNumeroTexto(c.texto, decimal, v, percento) || percento) return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Only whole values within the 32-bit range are accepted: 3.0 gives 3, while 3.5, "10%", blank
    // or out-of-range values give nullopt.
    if (v != std::trunc(v) || v < -2147483648.0 || v > 2147483647.0) return std::nullopt;
    return static_cast<int64_t>(v);
}

// What a cell gives the field it fills, or why it cannot be typed there.
bool valor(const Celula& c, const Papeis::Preenche& col, char decimal, ValorLido& out,
           std::string& problema) {
    if (c.tipo == Celula::Tipo::SemValor) {
        // A leading '=' marks a formula saved without a computed value; any other text is the
        // cell's error code.
        if (!c.texto.empty() && c.texto[0] == '=')
            problema = "a fórmula " + c.texto +
                       " não tem valor calculado (abra a planilha no programa de planilhas e "
                       "salve-a de novo).";
        else
            problema = "a célula tem o erro " + c.texto + ".";
        return false;
    }
    if (col.tipo == TipoColuna::Texto) {
        out.texto = true;
        // A text field takes a number cell as its written form, not as a value.
        out.utf8 = c.tipo == Celula::Tipo::Numero ? numeroComoTexto(c.numero) : c.texto;
        return true;
    }
    const bool percentual = col.tipo == TipoColuna::Percentual;
    if (c.tipo == Celula::Tipo::Numero) {
        // A percentage cell holds 0.1 for what shows as 10%.
        out.numero = arredondaCelula(c.percentual && percentual ? c.numero * 100 : c.numero);
        return true;
    }
    double v = 0;
    bool percento = false;
    // Text with a percent sign is accepted only in a percentage field; "10%" typed into a price
    // column becomes a problem.
    if (!leNumeroTexto(c.texto, decimal, v, percento) || (percento && !percentual)) {
        problema = entreAspas(c.texto) + " não é um número.";
        return false;
    }
    out.numero = v;
    return true;
}

}  // namespace

// temDados always answers false here, so no column lands in ignoradas.
LinhasDaFolha::LinhasDaFolha(std::string nome, std::span<const Celula> titulo, bool deLote,
                             const std::vector<ColunaPlanilha>& colunas, char decimal)
    : LinhasDaFolha(std::move(nome),
                    std::make_unique<Papeis>(
                        papeis(titulo, deLote, colunas, [](size_t) { return false; })),
                    deLote, decimal) {}

LinhasDaFolha::LinhasDaFolha(std::string nome, std::unique_ptr<Papeis> papeis, bool deLote,
                             char decimal)
    : papeis_(std::move(papeis)), deLote_(deLote), decimal_(decimal) {
    lidas_.nome = std::move(nome);
    lidas_.temLote = papeis_->lote >= 0;
    lidas_.temCodigo = papeis_->codigo >= 0;
    // lidas_.colunas is built in preenche order, so ValorLido::coluna indexes it directly.
    for (const auto& col : papeis_->preenche)
        lidas_.colunas.push_back({col.campo, col.titulo});
}

LinhasDaFolha::~LinhasDaFolha() = default;
LinhasDaFolha::LinhasDaFolha(LinhasDaFolha&&) noexcept = default;
LinhasDaFolha& LinhasDaFolha::operator=(LinhasDaFolha&&) noexcept = default;

void LinhasDaFolha::reserva(size_t linhas) {
    lidas_.linhas.reserve(linhas);
    // A row adds at most one value per fill column, so rows × columns covers every value.
    lidas_.valores.reserve(linhas * lidas_.colunas.size());
}

bool LinhasDaFolha::linha(size_t r, std::span<const Celula> celulas) {
    const Papeis& p = *papeis_;
    FolhaLida& out = lidas_;
    // Marks where this row's values begin in the sheet-wide array; the row's span is [primeiro,
    // end) once the loop ends.
    const size_t primeiro = out.valores.size();
    std::vector<std::string> problemas;
    for (size_t k = 0; k < p.preenche.size(); ++k) {
        const auto& col = p.preenche[k];
        const Celula& c = celulaEm(celulas, col.coluna);
        // Empty and whitespace-only cells give neither a value nor a problem.
        if (c.tipo == Celula::Tipo::Vazia) continue;
        if (c.tipo == Celula::Tipo::Texto &&
            c.texto.find_first_not_of(" \t\r\n") == std::string::npos)
            continue;
        ValorLido v;
        v.coluna = k;
        std::string problema;
        if (valor(c, col, decimal_, v, problema))
            out.valores.push_back(std::move(v));
        else
            problemas.push_back(rotuloLinha(deLote_, r + 1) + ", coluna " + col.titulo + ": " +
                                problema);
    }
    // A row that fills nothing (a blank row, a note under the table) is no row of the import.
    if (out.valores.size() == primeiro && problemas.empty()) return false;
    LinhaLida& l = out.linhas.emplace_back();
    // Converts the 0-based index r to the spreadsheet program's 1-based row number.
    l.linha = r + 1;
    l.primeiroValor = primeiro;
    l.quantosValores = out.valores.size() - primeiro;
    l.problemas = std::move(problemas);
    // With no Item column, -1 cast to size_t lies past any row, so celulaEm gives the empty cell
    // and item stays empty.
    const Celula& item = celulaEm(celulas, static_cast<size_t>(p.item));
    l.item = inteiro(item, decimal_);
    // A non-numeric item keeps its text, for the messages.
    if (!l.item) l.itemTexto = comoEscrito(item);
    if (deLote_) {
        const Celula& sub =
            p.itemDoLote >= 0 ? celulaEm(celulas, static_cast<size_t>(p.itemDoLote)) : Celula{};
        l.itemDoLote = inteiro(sub, decimal_);
        if (!l.itemDoLote) l.itemDoLoteTexto = comoEscrito(sub);
    }
    if (p.lote >= 0) l.lote = comoEscrito(celulaEm(celulas, static_cast<size_t>(p.lote)));
    if (p.codigo >= 0) l.codigo = comoEscrito(celulaEm(celulas, static_cast<size_t>(p.codigo)));
    return true;
}

namespace {

// The rows of the sheet `f` under its title row `titulo`, whose columns are `papel`.
FolhaLida leLinhas(const Folha& f, size_t titulo, bool deLote, Papeis papel, char decimal) {
    LinhasDaFolha linhas(f.nome, std::make_unique<Papeis>(std::move(papel)), deLote, decimal);
    // Reserves the rows below the title; the guard gives 0 when the title is the last row.
    linhas.reserva(f.linhas.size() > titulo ? f.linhas.size() - titulo - 1 : 0);
    for (size_t r = titulo + 1; r < f.linhas.size(); ++r)
        linhas.linha(r, f.linhas[r]);
    // lidas() returns a reference, so the FolhaLida is moved out before `linhas` is destroyed.
    return std::move(linhas.lidas());
}

// The columns of the sheet `f` whose title row is `titulo`.
Papeis papeisDe(const Folha& f, size_t titulo, bool deLote,
                const std::vector<ColunaPlanilha>& colunas) {
    // Here temDados scans the whole sheet below the title row.
    return papeis(f.linhas[titulo], deLote, colunas,
                  [&](size_t c) { return temDados(f, titulo, c); });
}

}  // namespace

bool ehLinhaDeTitulo(std::span<const Celula> celulas) {
    for (const Celula& c : celulas) {
        if (c.tipo == Celula::Tipo::Texto && normalizaTitulo(c.texto) == "item") return true;
    }
    return false;
}

bool ehTituloDoLote(std::span<const Celula> titulo) {
    const std::string procurado = normalizaTitulo(kTituloItemDoLote);
    for (const Celula& c : titulo) {
        if (c.tipo == Celula::Tipo::Texto && normalizaTitulo(c.texto) == procurado) return true;
    }
    return false;
}

RecorteDaImportacao::RecorteDaImportacao(quotation::Proposta& p)
    : itens_(colunasItens(p)), lote_(colunasItensDoLote()) {}

void RecorteDaImportacao::folha() {
    titulo_.folha();
    usadas_.reset();
}

// Returns null (every column kept) while the title row may still come; after that, only the
// columns in usadas_.
const Colunas* RecorteDaImportacao::colunas(size_t linha) {
    return titulo_.procura(linha) ? nullptr : &usadas_;
}

void RecorteDaImportacao::lida(size_t linha, std::span<const Celula> celulas) {
    // Only the title row sets the columns; every other row returns here.
    if (!titulo_.ehTitulo(linha, celulas)) return;
    const bool deLote = ehTituloDoLote(celulas);
    // Every column leFolhas may read: those of other quotations too, to tell they are not taken.
    const Papeis p = papeis(celulas, deLote, deLote ? lote_ : itens_, [](size_t) { return true; });
    for (const int c : {p.item, p.lote, p.codigo, p.itemDoLote})
        if (c >= 0) usadas_.set(static_cast<size_t>(c));
    for (const auto& col : p.preenche)
        usadas_.set(col.coluna);
    for (const size_t c : p.ignoradas)
        usadas_.set(c);
}

std::string rotuloLinha(bool itensDoLote, size_t linha) {
    return (itensDoLote ? "Itens dos lotes, linha " : "Linha ") + std::to_string(linha);
}

Leitura leFolhas(const Pasta& pasta, quotation::Proposta& p, FolhaAntecipada* antecipada) {
    struct Achada {
        const Folha* folha;
        size_t titulo;
    };
    std::optional<Achada> itens, lote;
    for (const Folha& f : pasta.folhas) {
        const std::optional<size_t> t = linhaDeTitulo(f);
        if (!t) continue;
        // ehTituloDoLote chooses the slot: a title row with "Item do Lote" goes to lote, any other
        // to itens.
        std::optional<Achada>& destino = ehTituloDoLote(f.linhas[*t]) ? lote : itens;
        const std::string_view nome = &destino == &lote ? kFolhaItensDoLote : kFolhaItens;
        // The first sheet of each kind wins, unless a later one carries the exported name and the
        // chosen one does not; e.g. "Resumo" then kFolhaItens, both with "Item": the second
        // replaces the first.
        if (!destino || (f.nome == nome && destino->folha->nome != nome)) destino = Achada{&f, *t};
    }
    if (!itens && !lote)
        throw ErroPlanilha(
            "a planilha não tem a coluna \"Item\": não há como saber a que item da cotação cada "
            "linha se refere.");

    Leitura out;
    const std::vector<ColunaPlanilha> colsItens = colunasItens(p);
    bool algumaColuna = false;
    if (itens) {
        Papeis papel = papeisDe(*itens->folha, itens->titulo, false, colsItens);
        for (size_t c : papel.ignoradas)
            out.ignorados.push_back(
                "A coluna " + entreAspas(itens->folha->celula(itens->titulo, c).texto) +
                " não é preenchida nesta cotação: os seus valores não são importados.");
        algumaColuna = !papel.preenche.empty();
        // The anticipated rows are reused only for the very same sheet and title row; the index is
        // bounds-checked before use.
        if (antecipada && antecipada->folha < pasta.folhas.size() &&
            &pasta.folhas[antecipada->folha] == itens->folha &&
            antecipada->titulo == itens->titulo) {
            out.itens = std::move(antecipada->lida);
            out.itensAntecipados = true;
        } else {
            out.itens = leLinhas(*itens->folha, itens->titulo, false, std::move(papel),
                                 pasta.separadorDecimal);
        }
    }
    if (lote) {
        // The lot-items sheet is only noted, never read, when lots have no per-item price.
        if (!p.precoPorItemDoLote()) {
            out.ignorados.push_back("A folha " + entreAspas(lote->folha->nome) +
                                    " não é importada: nesta cotação os lotes não têm preço por "
                                    "item.");
        } else {
            Papeis papel = papeisDe(*lote->folha, lote->titulo, true, colunasItensDoLote());
            algumaColuna = algumaColuna || !papel.preenche.empty();
            out.itensDoLote = leLinhas(*lote->folha, lote->titulo, true, std::move(papel),
                                       pasta.separadorDecimal);
        }
    }
    // Neither sheet has any fillable column, so every column the quotation fills is listed in the
    // error.
    if (!algumaColuna) {
        std::string titulos;
        std::vector<std::string> nomes;
        for (const ColunaPlanilha& c : colsItens)
            if (c.preenche) nomes.push_back(entreAspas(c.titulo));
        if (p.precoPorItemDoLote())
            nomes.push_back(entreAspas("Valor Unitário") + " dos itens dos lotes");
        for (size_t i = 0; i < nomes.size(); ++i)
            titulos += (i == 0 ? "" : i + 1 == nomes.size() ? " ou " : ", ") + nomes[i];
        throw ErroPlanilha("a planilha não tem nenhuma coluna que esta cotação receba (" + titulos +
                           ").");
    }
    return out;
}

}  // namespace planilha
