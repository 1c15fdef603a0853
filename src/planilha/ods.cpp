// .ods (OpenDocument spreadsheet): the tables of content.xml, their rows and cells with the
// repetitions a spreadsheet program writes for runs of equal cells (an empty run is skipped, never
// spelt out), the value a cell saved, and the text of its paragraphs, read in one pass without a
// tree.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "planilha/leitura.h"
#include "planilha/xml.h"
#include "planilha/zip.h"

namespace planilha {

namespace {

constexpr std::string_view kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kCalcExt =
    "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";

// Qualified names as the document spells them: the prefixes are the ones its root declares.
class Nomes {
  public:
    explicit Nomes(const VarreduraXml& raiz) {
        for (const auto& [n, v] : raiz.atributos()) {
            std::string uri;
            decodificaXml(v, uri, true);
            if (n == "xmlns")
                prefixos_[uri] = "";
            else if (n.substr(0, 6) == "xmlns:")
                prefixos_[uri] = std::string(n.substr(6)) + ":";
        }
    }
    std::string operator()(std::string_view uri, std::string_view local) const {
        const auto it = prefixos_.find(std::string(uri));
        // An undeclared namespace matches nothing.
        if (it == prefixos_.end()) return "\x01";
        return it->second + std::string(local);
    }

  private:
    std::map<std::string, std::string> prefixos_;
};

// A repetition count, within what is kept.
size_t repeticoes(std::optional<std::string_view> a, size_t maximo) {
    const unsigned long long n = inteiroXml(a, 1);
    if (n == 0) return 1;
    return n > maximo ? maximo : static_cast<size_t>(n);
}

using Evento = VarreduraXml::Evento;

// The attributes of a cell read straight from the text, looked up as the reader's own are.
struct AtributosComuns {
    static constexpr size_t kMax = 12;
    std::pair<std::string_view, std::string_view> lista[kMax];
    size_t n = 0;

    std::optional<std::string_view> operator()(std::string_view nome) const {
        for (size_t i = 0; i < n; ++i)
            if (lista[i].first == nome) return lista[i].second;
        return std::nullopt;
    }
};

// The attributes of a start tag from `p` (right after the element's name) to the tag's end, each
// of the shape atributoComum takes, at most AtributosComuns::kMax of them, into `atributos`:
// where the tag ends, past its '>' or "/>"; null for any other shape.
const char* atributosComuns(const char* p, const char* fim, AtributosComuns& atributos) {
    for (atributos.n = 0;; ++atributos.n) {
        if (p >= fim) return nullptr;
        if (*p == '>') return p + 1;
        if (*p == '/') return p + 1 < fim && p[1] == '>' ? p + 2 : nullptr;
        if (atributos.n == AtributosComuns::kMax) return nullptr;
        auto& [nome, valor] = atributos.lista[atributos.n];
        if (!(p = atributoComum(p, fim, nome, valor))) return nullptr;
    }
}

// A cell as spreadsheet programs write it: the element's name, attributes after one blank each,
// in double quotes, and either nothing in it or one paragraph of plain text. How many bytes of
// `xml` the cell takes, with its attributes and the paragraph as written (`paragrafo` false when
// it has none); 0 for any other shape, and anything malformed, which the general reading takes
// and gives the same cell or the same complaint. `abre` is "<" and the cell's name, `fecha` its
// end tag, `abreP` and `fechaP` the paragraph's tags.
size_t celulaComum(std::string_view xml, std::string_view abre, std::string_view fecha,
                   std::string_view abreP, std::string_view fechaP, AtributosComuns& atributos,
                   std::string_view& texto, bool& paragrafo) {
    if (!xml.starts_with(abre)) return 0;
    const char* const fim = xml.data() + xml.size();
    const char* p = atributosComuns(xml.data() + abre.size(), fim, atributos);
    if (!p) return 0;
    const auto resto = [&] { return std::string_view(p, static_cast<size_t>(fim - p)); };
    if (p[-2] == '/') {
        paragrafo = false;
        return static_cast<size_t>(p - xml.data());
    }
    paragrafo = resto().starts_with(abreP);
    if (paragrafo) {
        p += abreP.size();
        const char* const inicio = p;
        const void* menor = std::memchr(p, '<', static_cast<size_t>(fim - p));
        if (!menor) return 0;
        p = static_cast<const char*>(menor);
        texto = std::string_view(inicio, static_cast<size_t>(p - inicio));
        // A NUL is refused where the text is taken; the general reading knows where that is.
        if (std::memchr(texto.data(), '\0', texto.size())) return 0;
        if (!resto().starts_with(fechaP)) return 0;
        p += fechaP.size();
    }
    if (!resto().starts_with(fecha)) return 0;
    return static_cast<size_t>(p + fecha.size() - xml.data());
}

// The attributes the reader looks at, by what they say.
enum class Qual : uint8_t {
    Tipo,
    TipoExtra,
    Formula,
    Valor,
    TextoValor,
    Booleano,
    Data,
    Hora,
    Repetidas,  // the last
};
constexpr size_t kQuais = static_cast<size_t>(Qual::Repetidas) + 1;

// The shape of the last cell of a column that `celulaComum` took: a column's cells mostly differ
// from the one above only in their attributes' values and their text, so a cell of the same
// shape is read by comparing the bytes between those with the ones above, and looking for where
// each value and the text end. The bytes compared were checked once in the cell above (names,
// quotes, the paragraph's and the cell's tags), and each value and text is searched for the bytes
// `celulaComum` refuses in it: a cell of the same shape is the one `celulaComum` would take, read
// the same way; any other goes to it.
class Molde {
  public:
    static constexpr size_t kMaxVariaveis = AtributosComuns::kMax + 1;

    bool pronto() const { return fixas_ > 0; }

    // The cell `celula` (the first `tamanho` bytes of it) that `celulaComum` took, with its
    // attributes and paragraph.
    void refaz(const char* celula, size_t tamanho, const AtributosComuns& atributos,
               bool paragrafo, std::string_view texto, const std::string (&nomes)[kQuais]) {
        atributos_ = atributos.n;
        paragrafo_ = paragrafo;
        const char* p = celula;
        size_t k = 0;
        const auto ate = [&](std::string_view v) {
            fixa_[k++] = std::string_view(p, static_cast<size_t>(v.data() - p));
            p = v.data() + v.size();
        };
        for (size_t i = 0; i < atributos.n; ++i)
            ate(atributos.lista[i].second);
        if (paragrafo) ate(texto);
        fixa_[k++] = std::string_view(p, static_cast<size_t>(celula + tamanho - p));
        fixas_ = k;
        for (size_t q = 0; q < kQuais; ++q) {
            indice_[q] = -1;
            // The first of two attributes of one name, as the lookup by name finds it.
            for (size_t i = 0; i < atributos.n; ++i)
                if (atributos.lista[i].first == nomes[q]) {
                    indice_[q] = static_cast<int8_t>(i);
                    break;
                }
        }
    }

    // How many bytes of `xml` a cell of this shape takes, with the values of its attributes and
    // its text in `partes`; 0 for a cell of any other shape.
    size_t casa(std::string_view xml, std::string_view (&partes)[kMaxVariaveis]) const {
        const char* p = xml.data();
        const char* const fim = p + xml.size();
        const auto segue = [&](std::string_view s) {
            if (static_cast<size_t>(fim - p) < s.size() ||
                !detalhe::mesmosBytes(p, s.data(), s.size()))
                return false;
            p += s.size();
            return true;
        };
        for (size_t i = 0; i + 1 < fixas_; ++i) {
            if (!segue(fixa_[i])) return 0;
            const char* const inicio = p;
            if (i < atributos_) {
                if (!(p = detalhe::fimDoValor(p, fim))) return 0;
            } else {
                p = detalhe::primeiroDe<'<', '\0'>(p, fim);
                if (p >= fim || *p != '<') return 0;
            }
            partes[i] = std::string_view(inicio, static_cast<size_t>(p - inicio));
        }
        if (!segue(fixa_[fixas_ - 1])) return 0;
        return static_cast<size_t>(p - xml.data());
    }

    // Of a cell it took: the attribute `q`, as the lookup by name gives it.
    std::optional<std::string_view> atributo(Qual q, const std::string_view* partes) const {
        const int8_t i = indice_[static_cast<size_t>(q)];
        if (i < 0) return std::nullopt;
        return partes[i];
    }
    bool paragrafo() const { return paragrafo_; }
    std::string_view texto(const std::string_view* partes) const {
        return paragrafo_ ? partes[atributos_] : std::string_view();
    }

  private:
    // The bytes before each value and the text, and after the last of them.
    std::string_view fixa_[kMaxVariaveis + 1];
    size_t fixas_ = 0;
    size_t atributos_ = 0;
    bool paragrafo_ = false;
    int8_t indice_[kQuais] = {};
};

class LeitorOds {
  public:
    LeitorOds(VarreduraXml& x, OuvinteDeLinhas* ouvinte, Recorte* recorte)
        : x_(x),
          n_(x),
          corpo_(n_(kOffice, "body")),
          planilha_(n_(kOffice, "spreadsheet")),
          tabela_(n_(kTable, "table")),
          nomeTabela_(n_(kTable, "name")),
          linha_(n_(kTable, "table-row")),
          celula_(n_(kTable, "table-cell")),
          coberta_(n_(kTable, "covered-table-cell")),
          linhasRepetidas_(n_(kTable, "number-rows-repeated")),
          colunasRepetidas_(n_(kTable, "number-columns-repeated")),
          formula_(n_(kTable, "formula")),
          tipo_(n_(kOffice, "value-type")),
          tipoExtra_(n_(kCalcExt, "value-type")),
          valor_(n_(kOffice, "value")),
          textoValor_(n_(kOffice, "string-value")),
          booleano_(n_(kOffice, "boolean-value")),
          data_(n_(kOffice, "date-value")),
          hora_(n_(kOffice, "time-value")),
          anotacao_(n_(kOffice, "annotation")),
          paragrafo_(n_(kText, "p")),
          titulo_(n_(kText, "h")),
          espacos_(n_(kText, "s")),
          quantos_(n_(kText, "c")),
          tab_(n_(kText, "tab")),
          quebra_(n_(kText, "line-break")),
          limite_(ouvinte, recorte) {
        for (const char* grupo : {"table-header-rows", "table-row-group", "table-rows"})
            grupos_.push_back(n_(kTable, grupo));
        // Without the namespaces declared there is no cell to take straight from the text.
        comum_ = celula_[0] != '\x01' && paragrafo_[0] != '\x01';
        abreCelula_ = "<" + celula_;
        fechaCelula_ = "</" + celula_ + ">";
        abreParagrafo_ = "<" + paragrafo_ + ">";
        fechaParagrafo_ = "</" + paragrafo_ + ">";
        abreLinha_ = "<" + linha_;
        fechaLinha_ = "</" + linha_ + ">";
        for (const auto& [q, nome] :
             {std::pair{Qual::Tipo, &tipo_}, {Qual::TipoExtra, &tipoExtra_},
              {Qual::Formula, &formula_}, {Qual::Valor, &valor_}, {Qual::TextoValor, &textoValor_},
              {Qual::Booleano, &booleano_}, {Qual::Data, &data_}, {Qual::Hora, &hora_},
              {Qual::Repetidas, &colunasRepetidas_}})
            nomes_[static_cast<size_t>(q)] = *nome;
    }

    // The tables of the first spreadsheet of the first body, the reader inside the root.
    void leDocumento(Pasta& pasta) {
        bool corpo = false, planilha = false;
        for (Evento e; (e = x_.proximo()) != Evento::Fim;) {
            if (e != Evento::Abre) continue;
            const size_t nivel = x_.profundidade();
            if (nivel == 2 && !corpo && x_.nome() == corpo_) {
                corpo = true;
            } else if (nivel == 3 && corpo && !planilha && x_.nome() == planilha_) {
                planilha = true;
                leTabelas(pasta);
            } else {
                x_.pula();
            }
        }
    }

  private:
    void leTabelas(Pasta& pasta) {
        for (Evento e; (e = x_.proximo()) != Evento::Fecha || x_.profundidade() >= 3;) {
            if (e != Evento::Abre) continue;
            if (x_.nome() != tabela_) {
                x_.pula();
                continue;
            }
            // Read in place: the rows told to the listener are the Pasta's own.
            Folha& folha = pasta.folhas.emplace_back();
            if (const auto nome = x_.atributo(nomeTabela_)) decodificaXml(*nome, folha.nome, true);
            limite_.comecaFolha(pasta.folhas.size() - 1, folha);
            linhaAtual_ = 0;
            leLinhas(folha);
        }
    }

    bool ehGrupo(std::string_view nome) const {
        for (const std::string& g : grupos_)
            if (g == nome) return true;
        return false;
    }

    // The rows of the table or group just opened, to its end.
    void leLinhas(Folha& folha, int nivel = 0) {
        const size_t dentro = x_.profundidade();
        for (;;) {
            // Most rows are read whole from the text, without an event for each of their tags.
            if (comum_ && linhaAtual_ < kMaxLinhas && linhaInteira(folha)) continue;
            const Evento e = x_.proximo();
            if (e == Evento::Fecha && x_.profundidade() < dentro) break;
            if (e != Evento::Abre) continue;
            if (linhaAtual_ >= kMaxLinhas) {
                x_.pula();
            } else if (x_.nome() == linha_) {
                leLinha(folha);
            } else if (ehGrupo(x_.nome())) {
                // Groups nest a few levels in real files; a file nesting thousands is refused
                // rather than followed down.
                if (nivel >= kMaxNivel) throw ErroPlanilha(kAninhada);
                leLinhas(folha, nivel + 1);
            } else {
                x_.pula();
            }
        }
    }

    // The row at the reader's place, when its start tag has the usual shape, each of its cells
    // the shape of the one above it or one `celulaComum` takes, and its end tag follows them
    // (all of it handed over): read whole, and true. Otherwise false, and the reader where it
    // was; the general reading then reads the row from its start, with the columns already asked
    // for it.
    bool linhaInteira(Folha& folha) {
        const std::string_view xml = x_.adiante();
        const char* const fim = xml.data() + xml.size();
        if (xml.size() < abreLinha_.size() ||
            !detalhe::mesmosBytes(xml.data(), abreLinha_.data(), abreLinha_.size()))
            return false;
        const char* const p =
            atributosComuns(xml.data() + abreLinha_.size(), fim, atributosDaLinha_);
        // An empty row is left to the general reading.
        if (!p || p[-2] == '/') return false;
        const size_t vezes = repeticoes(atributosDaLinha_(linhasRepetidas_), kMaxLinhas);
        const Colunas* colunas = limite_.colunas(linhaAtual_);
        celulas_.clear();
        size_t coluna = 0;
        for (size_t lido = static_cast<size_t>(p - xml.data());;) {
            const std::string_view resto = xml.substr(lido);
            if (resto.size() >= fechaLinha_.size() &&
                detalhe::mesmosBytes(resto.data(), fechaLinha_.data(), fechaLinha_.size())) {
                x_.avanca(lido + fechaLinha_.size());
                break;
            }
            const size_t tamanho = celulaRapida(resto, coluna, colunas);
            if (!tamanho) {
                colunasPedidas_ = colunas;
                return false;
            }
            lido += tamanho;
        }
        guardaLinha(folha, vezes);
        return true;
    }

    void leLinha(Folha& folha) {
        const size_t vezes = repeticoes(x_.atributo(linhasRepetidas_), kMaxLinhas);
        // Asked once for each row: a row the fast reading gave up on has them already.
        const Colunas* colunas =
            colunasPedidas_ ? *colunasPedidas_ : limite_.colunas(linhaAtual_);
        colunasPedidas_.reset();
        const size_t dentro = x_.profundidade();
        celulas_.clear();
        size_t coluna = 0;
        for (;;) {
            if (comum_) {
                if (const size_t tamanho = celulaRapida(x_.adiante(), coluna, colunas)) {
                    x_.avanca(tamanho);
                    continue;
                }
            }
            const Evento e = x_.proximo();
            if (e == Evento::Fecha && x_.profundidade() < dentro) break;
            if (e != Evento::Abre) continue;
            if (coluna >= kMaxColunas || (x_.nome() != celula_ && x_.nome() != coberta_)) {
                x_.pula();
                continue;
            }
            const size_t n = repeticoes(x_.atributo(colunasRepetidas_), kMaxColunas);
            const size_t antes = celulas_.size();
            leCelula(lugar(coluna, n));
            // Read as any other, with its checks, and dropped.
            if (!guardada(colunas, coluna, coluna + n))
                celulas_.resize(antes);
            else
                repete(coluna, antes);
            coluna += n;
        }
        guardaLinha(folha, vezes);
    }

    void guardaLinha(Folha& folha, size_t vezes) {
        // Runs of empty rows (a sheet saved to its last row writes a million of them) only move on.
        const size_t quantas = std::min(vezes, kMaxLinhas - linhaAtual_);
        if (quantas == 1)
            limite_.guardaLinha(folha, linhaAtual_, celulas_);
        else
            limite_.guardaLinhas(folha, linhaAtual_, quantas, celulas_);
        linhaAtual_ += vezes;
    }

    // The place in the row of a cell of column `coluna` repeated `n` times: room made for it up to
    // its last column, an empty cell to be read into.
    Celula& lugar(size_t coluna, size_t n) {
        celulas_.resize(std::min(coluna + n, kMaxColunas));
        return celulas_.back();
    }

    // After a cell of column `coluna` was read into `lugar`, with `antes` cells in the row before:
    // an empty one gives its room back, another is repeated over its columns.
    void repete(size_t coluna, size_t antes) {
        if (celulas_.back().tipo == Celula::Tipo::Vazia) {
            celulas_.resize(antes);
            return;
        }
        for (size_t k = coluna; k + 1 < celulas_.size(); ++k)
            celulas_[k] = celulas_.back();
    }

    // The cell at the start of `xml` when it has the shape of the one above it in its column, or
    // one `celulaComum` takes: read into the row when its columns are kept, `coluna` moved past
    // it, and how many bytes it takes; 0 for any other (the general reading has it).
    size_t celulaRapida(std::string_view xml, size_t& coluna, const Colunas* colunas) {
        size_t n = 1;
        const size_t antes = celulas_.size();
        std::string_view(&partes)[Molde::kMaxVariaveis] = partes_;
        Molde* const molde = coluna < kMaxColunas ? &moldes_[coluna] : nullptr;
        size_t tamanho = molde && molde->pronto() ? molde->casa(xml, partes) : 0;
        if (tamanho) {
            if (const auto r = molde->atributo(Qual::Repetidas, partes))
                n = repeticoes(r, kMaxColunas);
            // A cell read past has nothing more to check.
            if (guardada(colunas, coluna, coluna + n))
                celulaDe(lugar(coluna, n), [&](Qual q) { return molde->atributo(q, partes); },
                         [&](std::string& t) {
                             textoDoParagrafo(molde->paragrafo(), molde->texto(partes), t);
                         });
        } else {
            AtributosComuns& atributos = atributos_;
            std::string_view paragrafo;
            bool temParagrafo = false;
            tamanho = celulaComum(xml, abreCelula_, fechaCelula_, abreParagrafo_, fechaParagrafo_,
                                  atributos, paragrafo, temParagrafo);
            if (!tamanho || !molde) return tamanho;
            molde->refaz(xml.data(), tamanho, atributos, temParagrafo, paragrafo, nomes_);
            n = repeticoes(atributos(colunasRepetidas_), kMaxColunas);
            if (guardada(colunas, coluna, coluna + n))
                celulaDe(lugar(coluna, n),
                         [&](Qual q) { return atributos(nomes_[static_cast<size_t>(q)]); },
                         [&](std::string& t) { textoDoParagrafo(temParagrafo, paragrafo, t); });
        }
        if (celulas_.size() > antes) repete(coluna, antes);
        coluna += n;
        return tamanho;
    }

    // The cell just opened, read to its end: its paragraphs are decoded only when its value is
    // their text.
    void leCelula(Celula& out) {
        bool leuTexto = false;
        celulaDe(out, [&](Qual q) { return x_.atributo(nomes_[static_cast<size_t>(q)]); },
                 [&](std::string& t) {
                     leuTexto = true;
                     textoDosParagrafos(t);
                 });
        if (!leuTexto) x_.pula();
    }

    // The text of a cell's one paragraph of plain text, as written: the same decoding, and the
    // same complaint, as the general reading's.
    void textoDoParagrafo(bool paragrafo, std::string_view escrito, std::string& out) const {
        if (paragrafo && !decodificaXml(escrito, out)) x_.invalido();
    }

    // Into `out` (an empty cell): the cell of the attributes `atributo` gives (by what they say);
    // `texto` appends the text of its paragraphs, asked for only when that is its value.
    template <class Atributos, class Texto>
    void celulaDe(Celula& out, const Atributos& atributo, Texto&& texto) const {
        const auto valor = [&](Qual q) { return atributo(q).value_or(std::string_view()); };
        const std::string_view tipo = valor(Qual::Tipo);
        const std::optional<std::string_view> formula = atributo(Qual::Formula);
        if (valor(Qual::TipoExtra) == "error") {
            out.tipo = Celula::Tipo::SemValor;
            texto(out.texto);
            return;
        }
        if (tipo == "float" || tipo == "percentage" || tipo == "currency") {
            const std::string_view v = valor(Qual::Valor);
            double n = 0;
            if (!numeroSalvo(v, n)) {
                if (formula) return semValor(*formula, out);
                out.tipo = Celula::Tipo::Texto;
                texto(out.texto);
                return;
            }
            out.tipo = Celula::Tipo::Numero;
            out.numero = n;
            out.percentual = tipo == "percentage";
        } else if (tipo == "string") {
            out.tipo = Celula::Tipo::Texto;
            if (const auto v = atributo(Qual::TextoValor))
                decodificaXml(*v, out.texto, true);
            else
                texto(out.texto);
        } else if (tipo == "boolean") {
            out.tipo = Celula::Tipo::Texto;
            out.texto = valor(Qual::Booleano) == "true" ? "VERDADEIRO" : "FALSO";
        } else if (tipo == "date" || tipo == "time") {
            out.tipo = Celula::Tipo::Texto;
            decodificaXml(valor(tipo == "date" ? Qual::Data : Qual::Hora), out.texto, true);
        } else if (formula) {
            semValor(*formula, out);
        } else {
            texto(out.texto);
            if (!out.texto.empty()) out.tipo = Celula::Tipo::Texto;
        }
    }

    static void semValor(std::string_view formula, Celula& out) {
        out.tipo = Celula::Tipo::SemValor;
        decodificaXml(formula, out.texto, true);
        // "of:=A1*2": the formula without its namespace.
        if (const size_t dois = out.texto.find(":="); dois != std::string::npos)
            out.texto.erase(0, dois + 1);
    }

    // The text of the paragraphs of the cell just opened, one line each, to the cell's end.
    void textoDosParagrafos(std::string& out) {
        bool primeiro = true;
        const size_t dentro = x_.profundidade();
        for (Evento e; (e = x_.proximo()) != Evento::Fecha || x_.profundidade() >= dentro;) {
            if (e != Evento::Abre) continue;
            if (x_.nome() != paragrafo_ && x_.nome() != titulo_) {
                x_.pula();
                continue;
            }
            if (!primeiro) out += '\n';
            primeiro = false;
            if (out.size() > kMaxTexto || !x_.textoSimples(out)) textoDe(out, 0);
        }
    }

    // The text of the element just opened, to its end.
    void textoDe(std::string& out, int nivel) {
        if (nivel >= kMaxNivel) throw ErroPlanilha(kAninhada);
        const size_t dentro = x_.profundidade();
        for (Evento e; (e = x_.proximo()) != Evento::Fecha || x_.profundidade() >= dentro;) {
            if (out.size() > kMaxTexto) {
                // What is past the limit is read past, not kept.
                if (e == Evento::Abre) x_.pula();
                continue;
            }
            if (e == Evento::Texto) {
                x_.texto(out);
            } else if (e != Evento::Abre) {
                continue;
            } else if (x_.nome() == anotacao_) {
                x_.pula();
            } else if (x_.nome() == espacos_) {
                out.append(repeticoes(x_.atributo(quantos_), 1024), ' ');
                x_.pula();
            } else if (x_.nome() == tab_) {
                out += '\t';
                x_.pula();
            } else if (x_.nome() == quebra_) {
                out += '\n';
                x_.pula();
            } else {
                textoDe(out, nivel + 1);
            }
        }
    }

    static constexpr size_t kMaxTexto = 64 * 1024;
    static constexpr int kMaxNivel = 64;
    static constexpr const char* kAninhada =
        "a planilha está danificada: tem elementos aninhados demais.";

    VarreduraXml& x_;
    Nomes n_;
    std::string corpo_, planilha_, tabela_, nomeTabela_, linha_, celula_, coberta_,
        linhasRepetidas_, colunasRepetidas_, formula_, tipo_, tipoExtra_, valor_, textoValor_,
        booleano_, data_, hora_, anotacao_, paragrafo_, titulo_, espacos_, quantos_, tab_, quebra_;
    std::vector<std::string> grupos_;
    bool comum_ = false;
    std::string abreCelula_, fechaCelula_, abreParagrafo_, fechaParagrafo_, abreLinha_, fechaLinha_;
    std::vector<Celula> celulas_;
    std::string nomes_[kQuais];  // by Qual
    // Of the cell being read, kept here so that they are not cleared for every cell.
    AtributosComuns atributos_, atributosDaLinha_;
    std::string_view partes_[Molde::kMaxVariaveis];
    std::unique_ptr<Molde[]> moldes_ = std::make_unique<Molde[]>(kMaxColunas);  // by column
    size_t linhaAtual_ = 0;
    // The columns asked for the row the fast reading gave up on (null: all of them).
    std::optional<const Colunas*> colunasPedidas_;
    Limite limite_;
};

Pasta leOdsRecortada(std::string_view bytes, OuvinteDeLinhas* ouvinte, Recorte* recorte) {
    ArquivoZip zip(bytes);
    std::optional<EntradaZip> entrada = zip.retira("content.xml");
    if (!entrada) throw ErroPlanilha("o arquivo não tem nenhuma folha de planilha.");
    // Unpacked while it is read (on another core, or a step ahead on this thread).
    Descompactacao xml(std::move(*entrada));
    Pasta pasta;
    const DesisteSeFalhar desisteSeFalhar(ouvinte);
    pasta.formato = Formato::Ods;
    try {
        VarreduraXml x(xml, "o conteúdo");
        // The root's namespaces name everything in it.
        Evento e;
        while ((e = x.proximo()) != Evento::Abre && e != Evento::Fim) {
        }
        if (e == Evento::Abre) LeitorOds(x, ouvinte, recorte).leDocumento(pasta);
    } catch (const ErroPlanilha&) {
        // A damaged entry is told as such, whatever its bytes looked like.
        xml.confere();
        throw;
    }
    xml.confere();
    if (pasta.folhas.empty()) throw ErroPlanilha("o arquivo não tem nenhuma folha de planilha.");
    return pasta;
}

}  // namespace

Pasta leOds(std::string_view bytes, OuvinteDeLinhas* ouvinte, Recorte* recorte) {
    return comRecorte([&](OuvinteDeLinhas* o, Recorte* r) { return leOdsRecortada(bytes, o, r); },
                      ouvinte, recorte);
}

}  // namespace planilha
