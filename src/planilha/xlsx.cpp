// .xlsx (Office Open XML spreadsheet): the workbook's sheets through its relationships, shared
// strings, the cells' percentage formats from the styles, and the cells of every sheet.

#include <charconv>
#include <cmath>
#include <map>
#include <optional>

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

// The text of a shared or inline string: its runs, without the phonetic guides.
void textoDe(pugi::xml_node no, std::string& out, int nivel = 0) {
    // Runs do not nest in a real file; one that nests them deeply is refused, not followed down.
    if (nivel > 8)
        throw ErroPlanilha("a planilha está danificada: tem elementos aninhados demais.");
    for (pugi::xml_node c = no.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        const std::string_view n = nomeLocal(c.name());
        if (n == "t") {
            out += c.text().get();
        } else if (n == "r") {
            textoDe(c, out, nivel + 1);
        }
    }
}

std::vector<std::string> textosCompartilhados(ArquivoZip& zip, const std::string& parte) {
    std::vector<std::string> out;
    std::optional<std::string> texto = zip.le(parte);
    if (!texto) return out;
    pugi::xml_document doc;
    leXml(doc, *texto, "a lista de textos", pugi::parse_embed_pcdata);
    for (pugi::xml_node si : doc.document_element().children()) {
        if (si.type() != pugi::node_element || nomeLocal(si.name()) != "si") continue;
        if (out.size() >= kMaxCelulas)
            throw ErroPlanilha("a planilha tem textos demais para ser importada.");
        std::string s;
        textoDe(si, s);
        out.push_back(std::move(s));
    }
    return out;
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
    const auto res = std::from_chars(ref.data() + i, ref.data() + ref.size(), r);
    if (res.ec != std::errc() || res.ptr != ref.data() + ref.size() || r == 0) return false;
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
    const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), v);
    return r.ec == std::errc() && r.ptr == texto.data() + texto.size() && std::isfinite(v);
}

class LeitorXlsx {
  public:
    LeitorXlsx(std::vector<std::string>& textos, std::vector<bool>& percentuais)
        : textos_(textos), percentuais_(percentuais) {}

    void leFolha(std::string& xml, Folha& folha, Limite& limite) {
        pugi::xml_document doc;
        leXml(doc, xml, "a folha \"" + folha.nome + "\"", pugi::parse_embed_pcdata);
        const pugi::xml_node dados = filho(doc.document_element(), "sheetData");
        size_t linha = 0;
        bool primeira = true;
        for (pugi::xml_node row : dados.children()) {
            if (row.type() != pugi::node_element || nomeLocal(row.name()) != "row") continue;
            const unsigned long long r = row.attribute("r").as_ullong(0);
            linha = r > 0 ? static_cast<size_t>(r - 1) : (primeira ? 0 : linha + 1);
            primeira = false;
            if (linha >= kMaxLinhas) break;
            size_t coluna = 0;
            bool primeiraCelula = true;
            for (pugi::xml_node c : row.children()) {
                if (c.type() != pugi::node_element || nomeLocal(c.name()) != "c") continue;
                // Without a reference of its own (or with one that is no use), a cell follows
                // the one before it.
                const size_t seguinte = primeiraCelula ? 0 : coluna + 1;
                primeiraCelula = false;
                size_t col = seguinte, lin = linha;
                if (const pugi::xml_attribute ref = c.attribute("r")) {
                    if (!referencia(ref.value(), col, lin) || lin != linha) col = seguinte;
                }
                coluna = col;
                if (col >= kMaxColunas) continue;
                Celula celula = leCelula(c);
                if (celula.tipo == Celula::Tipo::Vazia) continue;
                limite.guarda(folha, linha, col, std::move(celula));
            }
        }
    }

  private:
    Celula leCelula(pugi::xml_node c) {
        Celula out;
        const std::string_view t = c.attribute("t").value();
        const pugi::xml_node v = filho(c, "v");
        const pugi::xml_node f = filho(c, "f");
        const auto semValor = [&] {
            out.tipo = Celula::Tipo::SemValor;
            out.texto = std::string("=") + f.text().get();
        };
        if (t == "s") {
            if (!v) return out;
            const unsigned long long i = v.text().as_ullong(~0ull);
            if (i >= textos_.size())
                throw ErroPlanilha(
                    "a planilha está danificada: uma célula aponta para um texto "
                    "que não existe.");
            out.tipo = Celula::Tipo::Texto;
            out.texto = textos_[static_cast<size_t>(i)];
        } else if (t == "inlineStr") {
            out.tipo = Celula::Tipo::Texto;
            textoDe(filho(c, "is"), out.texto);
        } else if (t == "str") {
            if (!v) {
                if (f) semValor();
                return out;
            }
            out.tipo = Celula::Tipo::Texto;
            out.texto = v.text().get();
        } else if (t == "e") {
            out.tipo = Celula::Tipo::SemValor;
            out.texto = v.text().get();
        } else if (t == "b") {
            out.tipo = Celula::Tipo::Texto;
            out.texto = std::string_view(v.text().get()) == "1" ? "VERDADEIRO" : "FALSO";
        } else if (t == "d") {
            out.tipo = Celula::Tipo::Texto;
            out.texto = v.text().get();
        } else {
            if (!v) {
                if (f) semValor();
                return out;
            }
            double n = 0;
            if (numero(v.text().get(), n)) {
                out.tipo = Celula::Tipo::Numero;
                out.numero = n;
                const unsigned long long s = c.attribute("s").as_ullong(0);
                out.percentual = s < percentuais_.size() && percentuais_[static_cast<size_t>(s)];
            } else {
                out.tipo = Celula::Tipo::Texto;
                out.texto = v.text().get();
            }
        }
        return out;
    }

    std::vector<std::string>& textos_;
    std::vector<bool>& percentuais_;
};

const char* const kSemFolha = "o arquivo não tem nenhuma folha de planilha.";

}  // namespace

Pasta leXlsx(std::string_view bytes) {
    ArquivoZip zip(bytes);
    std::string livro = "xl/workbook.xml";
    for (const auto& [id, r] : relacoes(zip, "_rels/.rels")) {
        if (terminaCom(r.tipo, "/officeDocument")) livro = r.alvo;
    }
    std::optional<std::string> xml = zip.le(livro);
    if (!xml) throw ErroPlanilha(kSemFolha);
    const auto rels = relacoes(zip, livro);

    std::vector<std::string> textos;
    std::vector<bool> percentuais;
    for (const auto& [id, r] : rels) {
        if (terminaCom(r.tipo, "/sharedStrings"))
            textos = textosCompartilhados(zip, r.alvo);
        else if (terminaCom(r.tipo, "/styles"))
            percentuais = estilosPercentuais(zip, r.alvo);
    }

    pugi::xml_document doc;
    leXml(doc, *xml, "a lista de folhas");
    Pasta pasta;
    pasta.formato = Formato::Xlsx;
    Limite limite;
    LeitorXlsx leitor(textos, percentuais);
    for (pugi::xml_node s : filho(doc.document_element(), "sheets").children()) {
        if (s.type() != pugi::node_element || nomeLocal(s.name()) != "sheet") continue;
        const auto r = rels.find(atributo(s, "id").value());
        // Chart sheets and dialog sheets hold no cells.
        if (r == rels.end() || !terminaCom(r->second.tipo, "/worksheet")) continue;
        std::optional<std::string> folhaXml = zip.le(r->second.alvo);
        if (!folhaXml) continue;
        Folha folha;
        folha.nome = s.attribute("name").value();
        leitor.leFolha(*folhaXml, folha, limite);
        pasta.folhas.push_back(std::move(folha));
    }
    if (pasta.folhas.empty()) throw ErroPlanilha(kSemFolha);
    return pasta;
}

}  // namespace planilha
