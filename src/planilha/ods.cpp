// .ods (OpenDocument spreadsheet): the tables of content.xml, their rows and cells with the
// repetitions a spreadsheet program writes for runs of equal cells (an empty run is skipped, never
// spelt out), the value a cell saved, and the text of its paragraphs.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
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
    explicit Nomes(pugi::xml_node raiz) {
        for (pugi::xml_attribute a = raiz.first_attribute(); a; a = a.next_attribute()) {
            const std::string_view n = a.name();
            if (n == "xmlns")
                prefixos_[a.value()] = "";
            else if (n.substr(0, 6) == "xmlns:")
                prefixos_[a.value()] = std::string(n.substr(6)) + ":";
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
size_t repeticoes(pugi::xml_attribute a, size_t maximo) {
    if (!a) return 1;
    const unsigned long long n = a.as_ullong(1);
    if (n == 0) return 1;
    return n > maximo ? maximo : static_cast<size_t>(n);
}

class LeitorOds {
  public:
    explicit LeitorOds(pugi::xml_node raiz)
        : n_(raiz),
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
          quebra_(n_(kText, "line-break")) {
        for (const char* grupo : {"table-header-rows", "table-row-group", "table-rows"})
            grupos_.push_back(n_(kTable, grupo));
    }

    void leTabelas(pugi::xml_node planilha, Pasta& pasta) {
        for (pugi::xml_node t : planilha.children(tabela_.c_str())) {
            Folha folha;
            folha.nome = t.attribute(nomeTabela_.c_str()).value();
            linhaAtual_ = 0;
            leLinhas(t, folha);
            pasta.folhas.push_back(std::move(folha));
        }
    }

  private:
    bool ehGrupo(const char* nome) const {
        for (const std::string& g : grupos_)
            if (g == nome) return true;
        return false;
    }

    void leLinhas(pugi::xml_node pai, Folha& folha, int nivel = 0) {
        for (pugi::xml_node r = pai.first_child(); r; r = r.next_sibling()) {
            if (linhaAtual_ >= kMaxLinhas) return;
            if (r.type() != pugi::node_element) continue;
            if (ehGrupo(r.name())) {
                // Groups nest a few levels in real files; a file nesting thousands is refused
                // rather than followed down.
                if (nivel >= kMaxNivel) throw ErroPlanilha(kAninhada);
                leLinhas(r, folha, nivel + 1);
            } else if (linha_ == r.name()) {
                leLinha(r, folha);
            }
        }
    }

    void leLinha(pugi::xml_node r, Folha& folha) {
        const size_t vezes = repeticoes(r.attribute(linhasRepetidas_.c_str()), kMaxLinhas);
        std::vector<Celula> celulas;
        size_t coluna = 0;
        for (pugi::xml_node c = r.first_child(); c && coluna < kMaxColunas; c = c.next_sibling()) {
            if (c.type() != pugi::node_element || (celula_ != c.name() && coberta_ != c.name()))
                continue;
            const size_t n = repeticoes(c.attribute(colunasRepetidas_.c_str()), kMaxColunas);
            Celula celula = leCelula(c);
            if (celula.tipo != Celula::Tipo::Vazia) {
                const size_t ate = std::min(coluna + n, kMaxColunas);
                celulas.resize(ate);
                for (size_t k = coluna; k < ate; ++k)
                    celulas[k] = celula;
            }
            coluna += n;
        }
        // Runs of empty rows (a sheet saved to its last row writes a million of them) only move on.
        limite_.guardaLinhas(folha, linhaAtual_, std::min(vezes, kMaxLinhas - linhaAtual_),
                             celulas);
        linhaAtual_ += vezes;
    }

    Celula leCelula(pugi::xml_node c) {
        Celula out;
        const std::string_view tipo = c.attribute(tipo_.c_str()).value();
        const pugi::xml_attribute formula = c.attribute(formula_.c_str());
        if (std::string_view(c.attribute(tipoExtra_.c_str()).value()) == "error") {
            out.tipo = Celula::Tipo::SemValor;
            out.texto = textoDosParagrafos(c);
            return out;
        }
        if (tipo == "float" || tipo == "percentage" || tipo == "currency") {
            const std::string_view v = c.attribute(valor_.c_str()).value();
            double n = 0;
            const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
            if (r.ec != std::errc() || r.ptr != v.data() + v.size() || !std::isfinite(n)) {
                if (formula) return semValor(formula);
                out.tipo = Celula::Tipo::Texto;
                out.texto = textoDosParagrafos(c);
                return out;
            }
            out.tipo = Celula::Tipo::Numero;
            out.numero = n;
            out.percentual = tipo == "percentage";
        } else if (tipo == "string") {
            out.tipo = Celula::Tipo::Texto;
            const pugi::xml_attribute v = c.attribute(textoValor_.c_str());
            out.texto = v ? std::string(v.value()) : textoDosParagrafos(c);
        } else if (tipo == "boolean") {
            out.tipo = Celula::Tipo::Texto;
            out.texto = std::string_view(c.attribute(booleano_.c_str()).value()) == "true"
                            ? "VERDADEIRO"
                            : "FALSO";
        } else if (tipo == "date" || tipo == "time") {
            out.tipo = Celula::Tipo::Texto;
            out.texto = c.attribute((tipo == "date" ? data_ : hora_).c_str()).value();
        } else if (formula) {
            return semValor(formula);
        } else {
            std::string texto = textoDosParagrafos(c);
            if (!texto.empty()) {
                out.tipo = Celula::Tipo::Texto;
                out.texto = std::move(texto);
            }
        }
        return out;
    }

    static Celula semValor(pugi::xml_attribute formula) {
        Celula out;
        out.tipo = Celula::Tipo::SemValor;
        std::string_view f = formula.value();
        // "of:=A1*2": the formula without its namespace.
        if (const size_t dois = f.find(":="); dois != std::string_view::npos)
            f.remove_prefix(dois + 1);
        out.texto = std::string(f);
        return out;
    }

    std::string textoDosParagrafos(pugi::xml_node c) {
        std::string out;
        bool primeiro = true;
        for (pugi::xml_node p = c.first_child(); p; p = p.next_sibling()) {
            if (p.type() != pugi::node_element) continue;
            if (paragrafo_ != p.name() && titulo_ != p.name()) continue;
            if (!primeiro) out += '\n';
            primeiro = false;
            textoDe(p, out, 0);
        }
        return out;
    }

    void textoDe(pugi::xml_node no, std::string& out, int nivel) {
        if (nivel >= kMaxNivel) throw ErroPlanilha(kAninhada);
        for (pugi::xml_node c = no.first_child(); c; c = c.next_sibling()) {
            if (out.size() > kMaxTexto) return;
            if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
                out += c.value();
            } else if (c.type() != pugi::node_element || anotacao_ == c.name()) {
                continue;
            } else if (espacos_ == c.name()) {
                out.append(repeticoes(c.attribute(quantos_.c_str()), 1024), ' ');
            } else if (tab_ == c.name()) {
                out += '\t';
            } else if (quebra_ == c.name()) {
                out += '\n';
            } else {
                textoDe(c, out, nivel + 1);
            }
        }
    }

    static constexpr size_t kMaxTexto = 64 * 1024;
    static constexpr int kMaxNivel = 64;
    static constexpr const char* kAninhada =
        "a planilha está danificada: tem elementos aninhados demais.";

    Nomes n_;
    std::string tabela_, nomeTabela_, linha_, celula_, coberta_, linhasRepetidas_,
        colunasRepetidas_, formula_, tipo_, tipoExtra_, valor_, textoValor_, booleano_, data_,
        hora_, anotacao_, paragrafo_, titulo_, espacos_, quantos_, tab_, quebra_;
    std::vector<std::string> grupos_;
    size_t linhaAtual_ = 0;
    Limite limite_;
};

}  // namespace

Pasta leOds(std::string_view bytes) {
    ArquivoZip zip(bytes);
    std::optional<std::string> xml = zip.le("content.xml");
    if (!xml) throw ErroPlanilha("o arquivo não tem nenhuma folha de planilha.");
    pugi::xml_document doc;
    leXml(doc, *xml, "o conteúdo");
    const pugi::xml_node raiz = doc.document_element();
    const Nomes n(raiz);
    const pugi::xml_node corpo = raiz.child(n(kOffice, "body").c_str());
    const pugi::xml_node planilha = corpo.child(n(kOffice, "spreadsheet").c_str());
    Pasta pasta;
    pasta.formato = Formato::Ods;
    LeitorOds(raiz).leTabelas(planilha, pasta);
    if (pasta.folhas.empty()) throw ErroPlanilha("o arquivo não tem nenhuma folha de planilha.");
    return pasta;
}

}  // namespace planilha
