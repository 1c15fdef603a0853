// .xlsx (Office Open XML spreadsheet): the workbook's sheets through its relationships, shared
// strings, the cells' percentage formats from the styles, and the cells of every sheet. The small
// parts are read as documents; the sheets and the shared strings, which grow with the rows, in one
// pass each, without a tree.

#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <thread>

#include "planilha/leitura.h"
#include "planilha/xml.h"
#include "planilha/zip.h"

namespace planilha {

namespace {

// A part's path inside the archive, from the folder of the part that refers to it.
std::string resolve(std::string_view pasta, std::string_view alvo) {
    std::string caminho = alvo.substr(0, 1) == "/" ? std::string(alvo.substr(1))
                                                   : std::string(pasta) + std::string(alvo);
    // Only "." and ".." are resolved; the path is a name to look up, never a place on the disk.
    std::vector<std::string> partes;
    size_t inicio = 0;
    while (inicio <= caminho.size()) {
        size_t fim = caminho.find('/', inicio);
        if (fim == std::string::npos) fim = caminho.size();
        const std::string parte = caminho.substr(inicio, fim - inicio);
        if (parte == "..") {
            if (!partes.empty()) partes.pop_back();
        } else if (!parte.empty() && parte != ".") {
            partes.push_back(parte);
        }
        inicio = fim + 1;
    }
    std::string out;
    for (const std::string& p : partes)
        out += (out.empty() ? "" : "/") + p;
    return out;
}

std::string pastaDe(std::string_view caminho) {
    const size_t barra = caminho.rfind('/');
    return barra == std::string_view::npos ? std::string()
                                           : std::string(caminho.substr(0, barra + 1));
}

struct Relacao {
    std::string tipo;
    std::string alvo;  // resolved
};

// The relationships of the part at `parte`, by id.
std::map<std::string, Relacao> relacoes(ArquivoZip& zip, const std::string& parte) {
    std::map<std::string, Relacao> out;
    const std::string pasta = pastaDe(parte);
    const std::string nome = parte.substr(pasta.size());
    std::optional<std::string> texto = zip.le(pasta + "_rels/" + nome + ".rels");
    if (!texto) return out;
    pugi::xml_document doc;
    leXml(doc, *texto, "a lista de partes");
    for (pugi::xml_node r : doc.document_element().children()) {
        if (r.type() != pugi::node_element || nomeLocal(r.name()) != "Relationship") continue;
        if (std::string_view(r.attribute("TargetMode").value()) == "External") continue;
        out[r.attribute("Id").value()] = {r.attribute("Type").value(),
                                          resolve(pasta, r.attribute("Target").value())};
    }
    return out;
}

bool terminaCom(std::string_view s, std::string_view fim) {
    return s.size() >= fim.size() && s.substr(s.size() - fim.size()) == fim;
}

// The text of a shared or inline string, the reader inside its element: its runs, without the
// phonetic guides. Reads on to the element's end.
void textoDe(VarreduraXml& x, std::string& out, int nivel = 0) {
    // Runs do not nest in a real file; one that nests them deeply is refused, not followed down.
    if (nivel > 8)
        throw ErroPlanilha("a planilha está danificada: tem elementos aninhados demais.");
    const size_t dentro = x.profundidade();
    for (VarreduraXml::Evento e; (e = x.proximo()) != VarreduraXml::Evento::Fecha ||
                                 x.profundidade() >= dentro;) {
        if (e != VarreduraXml::Evento::Abre) continue;
        const std::string_view n = nomeLocal(x.nome());
        if (n == "t") {
            if (x.textoSimples(out)) continue;
            const size_t t = x.profundidade();
            while ((e = x.proximo()) != VarreduraXml::Evento::Fecha || x.profundidade() >= t) {
                if (e == VarreduraXml::Evento::Texto && x.profundidade() == t) x.texto(out);
            }
        } else if (n == "r") {
            textoDe(x, out, nivel + 1);
        } else {
            x.pula();
        }
    }
}

// A shared string as spreadsheet programs write it, `<si><t>text</t></si>` (its blanks marked as
// kept or not): how many bytes of `xml` it takes, with its text as written and whether that is
// its text as it reads (nothing in it to decode); 0 for any other shape, which the general
// reading takes.
size_t textoComum(std::string_view xml, std::string_view& texto, bool& simples) {
    static constexpr std::string_view kInicios[] = {"<si><t>", "<si><t xml:space=\"preserve\">"};
    static constexpr std::string_view kFim = "</t></si>";
    for (const std::string_view inicio : kInicios) {
        if (!xml.starts_with(inicio)) continue;
        const char* const comeco = xml.data() + inicio.size();
        const char* const especial = detalhe::marcaOuReferencia(comeco, xml.data() + xml.size());
        simples = especial < xml.data() + xml.size() && *especial == '<';
        // Nothing before the first of them is a '<'.
        const size_t fim = simples ? static_cast<size_t>(especial - xml.data())
                                   : xml.find('<', static_cast<size_t>(especial - xml.data()));
        if (fim == std::string_view::npos || xml.compare(fim, kFim.size(), kFim) != 0) return 0;
        texto = xml.substr(inicio.size(), fim - inicio.size());
        return fim + kFim.size();
    }
    return 0;
}

// The shared strings, read from their part only as far as the cells ask for them: spreadsheet
// programs number their strings in the order they first appear in the sheet, so the part is read
// along with the sheet and the sheet's first rows do not wait for the whole part. Most strings are
// plain text as written (no reference, no line end to turn): those are taken where they stand in
// the part, which is kept; the others are decoded one after the other into one text.
//
// What is wrong with the part is told before what is wrong with the sheets, as the part comes
// before them in the file: however the sheets' reading ends, the rest of the part is read first
// (termina), and its complaint, once met, is the one every later ask gets.
class Textos {
  public:
    // Takes the part (none when the file has no shared strings), unpacked whole here or, where
    // the reading thread unpacks its entries itself, a step ahead of what is read of it. Once;
    // throws when the part is already known to be damaged.
    void comeca(std::optional<EntradaZip>& entrada);
    // Whether the part has a string `i`, read on as far as that takes. Throws the part's
    // complaint when it is met first.
    bool tem(size_t i) {
        if (i < textos_.size()) return true;
        leAte(i);
        return i < textos_.size();
    }
    // String `i`, once tem(i) said it exists; valid until the part is read on.
    std::string_view operator[](size_t i) const {
        const Texto& t = textos_[i];
        return t.decodificado ? std::string_view(dados_).substr(t.inicio, t.tamanho)
                              : std::string_view(xml_ + t.inicio, t.tamanho);
    }
    // Reads the part to its end, with every check; throws its complaint.
    void termina() { leAte(SIZE_MAX); }

  private:
    struct Texto {
        uint32_t inicio, tamanho;
        bool decodificado;  // in `dados_`; otherwise in the part
    };
    void leAte(size_t i);
    // Reads one more string; false at the part's end.
    bool passo();
    void conta() const {
        if (textos_.size() >= kMaxCelulas)
            throw ErroPlanilha("a planilha tem textos demais para ser importada.");
    }
    // The text decoded into `dados_` from `inicio` on.
    void decodificado(size_t inicio) {
        if (dados_.size() > UINT32_MAX)
            throw ErroPlanilha("a planilha tem textos demais para ser importada.");
        textos_.push_back({static_cast<uint32_t>(inicio),
                           static_cast<uint32_t>(dados_.size() - inicio), true});
    }

    bool comecou_ = false, acabou_ = false;
    std::exception_ptr erro_;
    Bloco inteira_;
    std::unique_ptr<Descompactacao> emCurso_;
    const char* xml_ = nullptr;  // where the part is (being) unpacked
    std::optional<VarreduraXml> x_;
    std::string dados_;
    std::vector<Texto> textos_;
};

void Textos::comeca(std::optional<EntradaZip>& entrada) {
    if (comecou_) return;
    comecou_ = true;
    if (!entrada) {
        acabou_ = true;
        return;
    }
    try {
        if (DescompactaNaLeitura::ligada()) {
            emCurso_ = std::make_unique<Descompactacao>(std::move(*entrada));
            xml_ = emCurso_->inteiro().data();
            x_.emplace(*emCurso_, "a lista de textos");
        } else {
            inteira_ = std::move(*entrada).descompacta();
            xml_ = inteira_.data();
            x_.emplace(std::string_view(inteira_), "a lista de textos");
        }
    } catch (...) {
        erro_ = std::current_exception();
        throw;
    }
}

void Textos::leAte(size_t i) {
    if (erro_) std::rethrow_exception(erro_);
    if (acabou_) return;
    try {
        try {
            while (textos_.size() <= i && passo()) {
            }
        } catch (const ErroPlanilha&) {
            // A damaged entry is told as such, whatever its bytes looked like.
            if (emCurso_) emCurso_->confere();
            throw;
        }
        if (textos_.size() <= i) {
            // What was read of the part counts only once the whole entry has passed its checks.
            if (emCurso_) emCurso_->confere();
            acabou_ = true;
            x_.reset();
        }
    } catch (...) {
        erro_ = std::current_exception();
        throw;
    }
}

bool Textos::passo() {
    VarreduraXml& x = *x_;
    for (;;) {
        std::string_view cru;
        bool simples = false;
        if (x.profundidade() == 1) {
            if (const size_t n = textoComum(x.adiante(), cru, simples)) {
                conta();
                if (simples) {
                    // The part is within kMaxEntrada: its places fit.
                    textos_.push_back({static_cast<uint32_t>(cru.data() - xml_),
                                       static_cast<uint32_t>(cru.size()), false});
                } else {
                    const size_t inicio = dados_.size();
                    // The same decoding, and the same complaint, as the general reading's.
                    if (!decodificaXml(cru, dados_)) x.invalido();
                    decodificado(inicio);
                }
                x.avanca(n);
                return true;
            }
        }
        const VarreduraXml::Evento e = x.proximo();
        if (e == VarreduraXml::Evento::Fim) return false;
        if (e != VarreduraXml::Evento::Abre || x.profundidade() == 1) continue;
        if (x.profundidade() != 2 || nomeLocal(x.nome()) != "si") {
            x.pula();
            continue;
        }
        conta();
        const size_t inicio = dados_.size();
        textoDe(x, dados_);
        decodificado(inicio);
        return true;
    }
}

// A number format shows percentages when it holds a '%' outside quotes and brackets.
bool formatoPercentual(std::string_view codigo) {
    bool aspas = false;
    int colchetes = 0;
    for (size_t i = 0; i < codigo.size(); ++i) {
        const char c = codigo[i];
        if (c == '"') {
            aspas = !aspas;
        } else if (aspas) {
            continue;
        } else if (c == '\\') {
            ++i;
        } else if (c == '[') {
            ++colchetes;
        } else if (c == ']' && colchetes > 0) {
            --colchetes;
        } else if (c == '%' && colchetes == 0) {
            return true;
        }
    }
    return false;
}

// For each cell format (the cell's "s"), whether it shows a percentage.
std::vector<bool> estilosPercentuais(ArquivoZip& zip, const std::string& parte) {
    std::vector<bool> out;
    std::optional<std::string> texto = zip.le(parte);
    if (!texto) return out;
    pugi::xml_document doc;
    leXml(doc, *texto, "a lista de estilos");
    const pugi::xml_node raiz = doc.document_element();
    std::map<long, bool> formatos = {{9, true}, {10, true}};  // the built-in "0%" and "0.00%"
    for (pugi::xml_node f : filho(raiz, "numFmts").children()) {
        if (f.type() == pugi::node_element)
            formatos[f.attribute("numFmtId").as_llong(-1)] =
                formatoPercentual(f.attribute("formatCode").value());
    }
    for (pugi::xml_node xf : filho(raiz, "cellXfs").children()) {
        if (xf.type() != pugi::node_element) continue;
        if (out.size() >= kMaxCelulas) break;
        const auto it = formatos.find(xf.attribute("numFmtId").as_llong(0));
        out.push_back(it != formatos.end() && it->second);
    }
    return out;
}

// "AB12" into column 27 and row 11 (0-based); false when it is no cell reference.
bool referencia(std::string_view ref, size_t& coluna, size_t& linha) {
    size_t i = 0, c = 0;
    while (i < ref.size() &&
           ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
        const char l = static_cast<char>(ref[i] & ~0x20);
        c = c * 26 + static_cast<size_t>(l - 'A' + 1);
        if (++i > 3) return false;
    }
    if (i == 0 || i == ref.size()) return false;
    size_t r = 0;
    for (; i < ref.size(); ++i) {
        // Digits only, as many as a size_t holds (what std::from_chars takes).
        const unsigned d = static_cast<unsigned char>(ref[i]) - unsigned('0');
        if (d > 9 || __builtin_mul_overflow(r, 10u, &r) || __builtin_add_overflow(r, d, &r))
            return false;
    }
    if (r == 0) return false;
    coluna = c - 1;
    linha = r - 1;
    return true;
}

bool numero(std::string_view texto, double& v) {
    while (!texto.empty() && texto.front() == ' ')
        texto.remove_prefix(1);
    while (!texto.empty() && texto.back() == ' ')
        texto.remove_suffix(1);
    if (!texto.empty() && texto.front() == '+') texto.remove_prefix(1);
    return numeroSalvo(texto, v);
}

// A cell as spreadsheet programs write it: `<c r="B2" s="1" t="s"><v>12</v></c>`, a formula
// `<f>...</f>` before its value or not, or empty (`<c r="B2" s="1"/>`), each attribute after one
// blank and in double quotes, the formula and the value plain text (no reference, no line end to
// turn). What a cell holds, as written.
struct CelulaComum {
    enum Parte : unsigned { R = 1, S = 2, T = 4, V = 8, F = 16 };
    unsigned tem = 0;  // the parts found; the others' views are stale
    std::string_view r, s, t, v, f;
    // Its reference names a column of the row being read, as that row's number is written
    // (not "B02" in row 2, say): that column, 0-based.
    bool naLinha = false;
    size_t coluna = 0;

    const std::string_view* se(Parte parte, const std::string_view& x) const {
        return tem & parte ? &x : nullptr;
    }
};

// The number of the row being read as its cells' references write it, with the quote that ends
// them: "12\"" for row 12 (at most 8 bytes, as rows stop at kMaxLinhas); also as a word of
// those bytes and the mask that keeps them, to compare them with a word of the text at once.
struct NumeroDaLinha {
    explicit NumeroDaLinha(size_t linha) {
        char* const fim = std::to_chars(bytes, bytes + sizeof bytes, linha + 1).ptr;
        *fim = '"';
        tamanho = static_cast<size_t>(fim + 1 - bytes);
        char mais[8] = {};
        for (size_t i = 0; i < tamanho; ++i)
            mais[i] = static_cast<char>(0xFF);
        std::memcpy(&palavra, bytes, 8);
        std::memcpy(&mascara, mais, 8);
        palavra &= mascara;
    }
    // Whether the text at `p` (up to `fim`) starts with them.
    bool em(const char* p, const char* fim) const {
        if (fim - p >= 8) {
            uint64_t x;
            std::memcpy(&x, p, 8);
            return ((x ^ palavra) & mascara) == 0;
        }
        return static_cast<size_t>(fim - p) >= tamanho && detalhe::mesmosBytes(p, bytes, tamanho);
    }

    char bytes[9] = {};
    size_t tamanho;
    uint64_t palavra, mascara;
};
static_assert(kMaxLinhas < 10'000'000, "a row's number and its quote fit a word");

// The reference at `v` when it is a column of the row being read followed by the end of the
// value, `B12"` in row 12: where the value ends, with the column; null otherwise.
const char* referenciaNaLinha(const char* v, const char* fim, const NumeroDaLinha& linha,
                              size_t& coluna) {
    size_t c = 0;
    const char* p = v;
    for (; p < fim && p - v < 3; ++p) {
        const unsigned l = (static_cast<unsigned char>(*p) | 0x20u) - unsigned('a');
        if (l > 25) break;
        c = c * 26 + l + 1;
    }
    if (p == v || !linha.em(p, fim)) return nullptr;
    coluna = c - 1;
    return p + linha.tamanho - 1;
}

// How many bytes of `xml` the cell at its start takes when it has that shape, 0 otherwise: any
// other shape, and anything malformed, is left to the general reading, which gives the same cell
// or the same complaint. Most of a sheet is read here, without an event for each tag. `linha`:
// the number of the row being read.
size_t celulaComum(std::string_view xml, const NumeroDaLinha& linha, CelulaComum& c) {
    c.tem = 0;
    c.naLinha = false;
    const char* p = xml.data();
    const char* const fim = p + xml.size();
    if (xml.size() < 4 || p[0] != '<' || p[1] != 'c') return 0;
    p += 2;
    for (;;) {
        if (p >= fim) return 0;
        if (*p == '>') {
            ++p;
            break;
        }
        if (*p == '/')
            return p + 1 < fim && p[1] == '>' ? static_cast<size_t>(p + 2 - xml.data()) : 0;
        std::string_view n, valor;
        if (fim - p > 4 && p[0] == ' ' && (p[1] == 'r' || p[1] == 's' || p[1] == 't') &&
            p[2] == '=' && p[3] == '"') {
            // The usual one-letter name with a short value: what atributoComum takes, without
            // its setup for long ones.
            n = std::string_view(p + 1, 1);
            const char* const v = p + 4;
            const char* q;
            if (p[1] == 'r' && !(c.tem & CelulaComum::R) &&
                (q = referenciaNaLinha(v, fim, linha, c.coluna))) {
                c.naLinha = true;
            } else if (fim - v > 1 && v[1] == '"' && v[0] != '"' && v[0] != '<' && v[0] != '\0') {
                q = v + 1;  // one character, as most types and formats are
            } else if (!(q = detalhe::fimDoValor(v, fim))) {
                return 0;
            }
            valor = std::string_view(v, static_cast<size_t>(q - v));
            p = q + 1;
        } else if (!(p = atributoComum(p, fim, n, valor))) {
            return 0;
        }
        const CelulaComum::Parte parte = n == "r"   ? CelulaComum::R
                                         : n == "s" ? CelulaComum::S
                                         : n == "t" ? CelulaComum::T
                                                    : CelulaComum::Parte(0);
        // The first of a name is the one taken, as by the general reading.
        if (parte && !(c.tem & parte)) {
            c.tem |= parte;
            (parte == CelulaComum::R ? c.r : parte == CelulaComum::S ? c.s : c.t) = valor;
        }
    }
    for (;;) {
        if (fim - p < 4 || p[0] != '<') return 0;
        if (p[1] == '/')
            return p[2] == 'c' && p[3] == '>' ? static_cast<size_t>(p + 4 - xml.data()) : 0;
        const char nome = p[1];
        const CelulaComum::Parte parte = nome == 'v'   ? CelulaComum::V
                                         : nome == 'f' ? CelulaComum::F
                                                       : CelulaComum::Parte(0);
        if (!parte || (c.tem & parte) || p[2] != '>') return 0;
        p += 3;
        const char* const texto = p;
        p = detalhe::marcaOuReferencia(p, fim);
        if (fim - p < 4 || p[0] != '<' || p[1] != '/' || p[2] != nome || p[3] != '>') return 0;
        c.tem |= parte;
        (parte == CelulaComum::V ? c.v : c.f) =
            std::string_view(texto, static_cast<size_t>(p - texto));
        p += 4;
        // The value is mostly the last part.
        if (fim - p >= 4 && detalhe::mesmosBytes(p, "</c>", 4))
            return static_cast<size_t>(p + 4 - xml.data());
    }
}

// A row's start tag as spreadsheet programs write it, `<row r="2" spans="1:8">` (its attributes
// of the shape `atributoComum` takes): how many bytes of `xml` it takes, with its "r" when it has
// one; 0 for any other shape (an empty row too), which the general reading takes.
size_t inicioDeLinha(std::string_view xml, std::optional<std::string_view>& r) {
    const char* p = xml.data();
    const char* const fim = p + xml.size();
    if (xml.size() < 5 || !detalhe::mesmosBytes(p, "<row", 4)) return 0;
    p += 4;
    // The row's number first, as programs write it: digits, read without the general routine.
    if (fim - p > 5 && detalhe::mesmosBytes(p, " r=\"", 4)) {
        const char* const v = p + 4;
        const char* q = v;
        while (q < fim && static_cast<unsigned>(*q - '0') <= 9)
            ++q;
        if (q < fim && q > v && *q == '"') {
            r = std::string_view(v, static_cast<size_t>(q - v));
            p = q + 1;
        }
    }
    for (;;) {
        if (p >= fim) return 0;
        if (*p == '>') return static_cast<size_t>(p + 1 - xml.data());
        std::string_view n, valor;
        if (!(p = atributoComum(p, fim, n, valor))) return 0;
        // The first of a name is the one taken, as by the general reading.
        if (!r && n == "r") r = valor;
    }
}

class LeitorXlsx {
  public:
    LeitorXlsx(Textos& textos, const std::vector<bool>& percentuais)
        : textos_(textos), percentuais_(percentuais) {}

    void leFolha(TextoEmCurso& xml, Folha& folha, Limite& limite) {
        VarreduraXml x(xml, "a folha \"" + folha.nome + "\"");
        bool dados = false;
        for (VarreduraXml::Evento e; (e = x.proximo()) != VarreduraXml::Evento::Fim;) {
            if (e != VarreduraXml::Evento::Abre || x.profundidade() == 1) continue;
            // The cells are in the first sheetData; anything else is read past.
            if (x.profundidade() == 2 && !dados && nomeLocal(x.nome()) == "sheetData") {
                dados = true;
                leDados(x, folha, limite);
            } else {
                x.pula();
            }
        }
    }

  private:
    void leDados(VarreduraXml& x, Folha& folha, Limite& limite) {
        size_t linha = 0;
        bool primeira = true;
        // The number of the row at `r` (none: 0), or the one after the row before.
        const auto numero = [&](const std::optional<std::string_view>& r) {
            const unsigned long long n = inteiroXml(r, 0);
            return n > 0 ? (n - 1 < kMaxLinhas ? static_cast<size_t>(n - 1) : kMaxLinhas)
                         : (primeira ? 0 : linha + 1);
        };
        for (;;) {
            // A row whose start tag has the usual shape is read here from its first byte, and
            // opened in `x` only when something in it asks for the general reading.
            const std::string_view resto = x.adiante();
            std::optional<std::string_view> r;
            if (const size_t inicio = inicioDeLinha(resto, r)) {
                if (const size_t l = numero(r); l < kMaxLinhas) {
                    linha = l;
                    primeira = false;
                    leLinha(x, resto, inicio, linha, limite.colunas(linha), folha, limite);
                    continue;
                }
            }
            const VarreduraXml::Evento e = x.proximo();
            if (e == VarreduraXml::Evento::Fecha && x.profundidade() < 2) break;
            if (e != VarreduraXml::Evento::Abre) continue;
            if (nomeLocal(x.nome()) != "row") {
                x.pula();
                continue;
            }
            linha = numero(x.atributo("r"));
            primeira = false;
            if (linha >= kMaxLinhas) {
                x.pula();
                continue;
            }
            leLinha(x, {}, 0, linha, limite.colunas(linha), folha, limite);
        }
    }

    // `colunas`: the columns kept (null: every one). `xml`: the text from the row's start tag on,
    // when that tag (`inicio` bytes) is not read in `x` yet; empty when `x` has opened the row.
    void leLinha(VarreduraXml& x, std::string_view xml, size_t inicio, size_t linha,
                 const Colunas* colunas, Folha& folha, Limite& limite) {
        celulas_.clear();
        const NumeroDaLinha numeroDaLinha(linha);
        bool aberta = xml.empty();
        size_t lido = inicio;  // of `xml`, while the row is not open in `x`
        size_t coluna = 0;
        bool primeiraCelula = true;
        CelulaComum comum;
        for (;;) {
            size_t tamanho;
            if (!aberta) {
                const std::string_view resto = xml.substr(lido);
                tamanho = celulaComum(resto, numeroDaLinha, comum);
                if (!tamanho) {
                    static constexpr std::string_view kFim = "</row>";
                    if (resto.size() >= kFim.size() &&
                        detalhe::mesmosBytes(resto.data(), kFim.data(), kFim.size())) {
                        x.avanca(lido + kFim.size());
                        break;
                    }
                    // Anything else is read from here on as the general reading reads it: the
                    // row opened there, past the cells already read.
                    x.proximo();
                    x.avanca(lido - inicio);
                    aberta = true;
                    continue;
                }
                lido += tamanho;
            } else {
                tamanho = celulaComum(x.adiante(), numeroDaLinha, comum);
            }
            std::optional<std::string_view> ref;
            if (tamanho) {
                if (comum.tem & CelulaComum::R) ref = comum.r;
            } else {
                const VarreduraXml::Evento e = x.proximo();
                if (e == VarreduraXml::Evento::Fecha && x.profundidade() < 3) break;
                if (e != VarreduraXml::Evento::Abre) continue;
                if (nomeLocal(x.nome()) != "c") {
                    x.pula();
                    continue;
                }
                ref = x.atributo("r");
            }
            // Without a reference of its own (or with one that is no use), a cell follows the one
            // before it.
            const size_t seguinte = primeiraCelula ? 0 : coluna + 1;
            primeiraCelula = false;
            size_t col = seguinte, lin = linha;
            if (tamanho && comum.naLinha)
                col = comum.coluna;
            else if (ref && (!referencia(*ref, col, lin) || lin != linha))
                col = seguinte;
            coluna = col;
            if (tamanho) {
                if (aberta) x.avanca(tamanho);
            } else if (col >= kMaxColunas) {
                x.pula();
            }
            if (col >= kMaxColunas) continue;
            if (colunas && !colunas->test(col)) {
                // Read past, with the checks its reading makes: a cell of an unusual shape is
                // read as any other (and dropped); one of the usual shape has no text to
                // decode, and only its shared string's index says anything of the file.
                if (!tamanho)
                    leCelula(x);
                else if ((comum.tem & CelulaComum::T) && comum.t == "s" &&
                         (comum.tem & CelulaComum::V))
                    indiceDeTexto(comum.v);
                continue;
            }
            if (celulas_.size() <= col) celulas_.resize(col + 1);
            if (tamanho) {
                valor(celulas_[col], comum.tem & CelulaComum::T ? comum.t : std::string_view(),
                      comum.tem & CelulaComum::S ? inteiroXml(comum.s, 0) : 0,
                      comum.se(CelulaComum::V, comum.v), comum.se(CelulaComum::F, comum.f), {});
                continue;
            }
            Celula celula = leCelula(x);
            if (celula.tipo != Celula::Tipo::Vazia) celulas_[col] = std::move(celula);
        }
        limite.guardaLinha(folha, linha, celulas_);
    }

    // The cell just opened, read to its end.
    Celula leCelula(VarreduraXml& x) {
        const std::string_view t = x.atributo("t").value_or("");
        const unsigned long long estilo = inteiroXml(x.atributo("s"), 0);
        bool temV = false, temF = false, temIs = false;
        v_.clear();
        f_.clear();
        is_.clear();
        for (VarreduraXml::Evento e;
             (e = x.proximo()) != VarreduraXml::Evento::Fecha || x.profundidade() >= 4;) {
            if (e != VarreduraXml::Evento::Abre) continue;
            const std::string_view n = nomeLocal(x.nome());
            // The first of each is the one taken.
            if (n == "v" && !temV) {
                temV = true;
                textoDireto(x, v_);
            } else if (n == "f" && !temF) {
                temF = true;
                textoDireto(x, f_);
            } else if (n == "is" && !temIs) {
                temIs = true;
                textoDe(x, is_);
            } else {
                x.pula();
            }
        }
        const std::string_view v = v_, f = f_;
        Celula out;
        valor(out, t, estilo, temV ? &v : nullptr, temF ? &f : nullptr, is_);
        return out;
    }

    // The cell of type `t` and format `estilo` with the value `v`, the formula `f` (null when it
    // has none) and the inline string `is` it holds, decoded into `out`, in place (a row's cells
    // are written where they stay); false, `out` untouched, when the cell holds nothing.
    bool valor(Celula& out, std::string_view t, unsigned long long estilo,
               const std::string_view* v, const std::string_view* f, std::string_view is) {
        const std::string_view valorOuNada = v ? *v : std::string_view();
        const auto texto = [&](Celula::Tipo tipo, std::string_view s) {
            out.tipo = tipo;
            out.percentual = false;
            out.numero = 0;
            out.texto.assign(s);
            return true;
        };
        const auto semValor = [&] {
            if (!f) return false;
            texto(Celula::Tipo::SemValor, "=");
            out.texto += *f;
            return true;
        };
        if (t == "s") {
            if (!v) return false;
            return texto(Celula::Tipo::Texto, textos_[indiceDeTexto(*v)]);
        } else if (t == "inlineStr") {
            return texto(Celula::Tipo::Texto, is);
        } else if (t == "str") {
            return v ? texto(Celula::Tipo::Texto, *v) : semValor();
        } else if (t == "e") {
            return texto(Celula::Tipo::SemValor, valorOuNada);
        } else if (t == "b") {
            return texto(Celula::Tipo::Texto, valorOuNada == "1" ? "VERDADEIRO" : "FALSO");
        } else if (t == "d") {
            return texto(Celula::Tipo::Texto, valorOuNada);
        }
        if (!v) return semValor();
        double n = 0;
        if (!numero(*v, n)) return texto(Celula::Tipo::Texto, *v);
        out.tipo = Celula::Tipo::Numero;
        out.percentual = estilo < percentuais_.size() && percentuais_[estilo];
        out.numero = n;
        out.texto.clear();
        return true;
    }

    // The shared string a cell's value points at.
    size_t indiceDeTexto(std::string_view v) {
        // Most are a few digits, read here as inteiroXml reads them.
        unsigned long long i = 0;
        bool digitos = !v.empty() && v.size() <= 9;
        for (size_t k = 0; digitos && k < v.size(); ++k) {
            const unsigned d = static_cast<unsigned char>(v[k]) - unsigned('0');
            digitos = d <= 9;
            i = i * 10 + d;
        }
        if (!digitos) i = inteiroXml(v, ~0ull);
        if (!textos_.tem(i))
            throw ErroPlanilha(
                "a planilha está danificada: uma célula aponta para um texto que não existe.");
        return static_cast<size_t>(i);
    }

    // The text right inside the element just opened (not that of elements in it), to its end.
    static void textoDireto(VarreduraXml& x, std::string& out) {
        if (x.textoSimples(out)) return;
        const size_t dentro = x.profundidade();
        for (VarreduraXml::Evento e; (e = x.proximo()) != VarreduraXml::Evento::Fecha ||
                                     x.profundidade() >= dentro;) {
            if (e == VarreduraXml::Evento::Texto && x.profundidade() == dentro) x.texto(out);
        }
    }

    Textos& textos_;
    const std::vector<bool>& percentuais_;
    std::vector<Celula> celulas_;
    std::string v_, f_, is_;
};

const char* const kSemFolha = "o arquivo não tem nenhuma folha de planilha.";

Pasta leXlsxRecortada(std::string_view bytes, OuvinteDeLinhas* ouvinte, Recorte* recorte) {
    ArquivoZip zip(bytes);
    std::string livro = "xl/workbook.xml";
    for (const auto& [id, r] : relacoes(zip, "_rels/.rels")) {
        if (terminaCom(r.tipo, "/officeDocument")) livro = r.alvo;
    }
    std::optional<std::string> xml = zip.le(livro);
    if (!xml) throw ErroPlanilha(kSemFolha);
    const auto rels = relacoes(zip, livro);

    std::optional<EntradaZip> entradaTextos;
    std::vector<bool> percentuais;
    for (const auto& [id, r] : rels) {
        if (terminaCom(r.tipo, "/sharedStrings"))
            entradaTextos = zip.retira(r.alvo);
        else if (terminaCom(r.tipo, "/styles"))
            percentuais = estilosPercentuais(zip, r.alvo);
    }

    // The shared strings are taken once the first sheet is being unpacked on the other core (when
    // it is: not where the reading thread unpacks its entries itself), and read as its cells ask.
    Textos textos;
    const auto comecaTextos = [&] { textos.comeca(entradaTextos); };

    Pasta pasta;
    const DesisteSeFalhar desisteSeFalhar(ouvinte);
    pasta.formato = Formato::Xlsx;
    try {
        pugi::xml_document doc;
        leXml(doc, *xml, "a lista de folhas");
        Limite limite(ouvinte, recorte);
        LeitorXlsx leitor(textos, percentuais);
        for (pugi::xml_node s : filho(doc.document_element(), "sheets").children()) {
            if (s.type() != pugi::node_element || nomeLocal(s.name()) != "sheet") continue;
            const auto r = rels.find(atributo(s, "id").value());
            // Chart sheets and dialog sheets hold no cells.
            if (r == rels.end() || !terminaCom(r->second.tipo, "/worksheet")) continue;
            std::optional<EntradaZip> entrada = zip.retira(r->second.alvo);
            if (!entrada) continue;
            // Unpacked while it is read (on another core, or a step ahead on this thread).
            Descompactacao folhaXml(std::move(*entrada));
            comecaTextos();
            // Read in place: the rows told to the listener are the Pasta's own.
            Folha& folha = pasta.folhas.emplace_back();
            folha.nome = s.attribute("name").value();
            limite.comecaFolha(pasta.folhas.size() - 1, folha);
            try {
                leitor.leFolha(folhaXml, folha, limite);
            } catch (const ErroPlanilha&) {
                // A damaged entry is told as such, whatever its bytes looked like.
                folhaXml.confere();
                throw;
            }
            folhaXml.confere();
        }
    } catch (...) {
        // What is wrong with the shared strings is told first, as they come first in the file.
        comecaTextos();
        textos.termina();
        throw;
    }
    comecaTextos();
    textos.termina();
    if (pasta.folhas.empty()) throw ErroPlanilha(kSemFolha);
    return pasta;
}

}  // namespace

Pasta leXlsx(std::string_view bytes, OuvinteDeLinhas* ouvinte, Recorte* recorte) {
    return comRecorte([&](OuvinteDeLinhas* o, Recorte* r) { return leXlsxRecortada(bytes, o, r); },
                      ouvinte, recorte);
}

}  // namespace planilha
