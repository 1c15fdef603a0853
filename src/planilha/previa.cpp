// The preview as text, for prendal-cli (the window lists the same sections), and the changed
// values as the grid shows them.
#include "planilha/importa.h"

#include <stdexcept>

#include "dataset/conversions.h"

namespace planilha {

namespace {

// An empty value is shown as "(vazio)" so that a cell cleared or filled reads as a visible change
// in the "antes -> depois" line instead of a blank.
std::string vazio(std::string s) {
    return s.empty() ? "(vazio)" : s;
}

}  // namespace

// Without a campo the value cannot be formatted, so the text is empty and the preview prints it as
// "(vazio)"; depois does the same.
std::string Mudanca::antes() const {
    return campo ? dataset::displayText(*campo, valorAntes) : std::string();
}

std::string Mudanca::depois() const {
    return campo ? dataset::displayText(*campo, valorDepois) : std::string();
}

// An empty ordem is accepted and replaces any earlier one; a non-empty one must have exactly one
// entry per item, or logic_error is thrown and ordem_ is left as it was.
void Mudancas::ordena(std::vector<uint32_t> ordem) {
    if (!ordem.empty() && ordem.size() != itens_.size())
        throw std::logic_error("alterações em ordem sem o lugar de cada uma");
    ordem_ = std::move(ordem);
}

// The counts line is always written; the sheet names and each list follow only when non-empty, and
// every line ends in a newline.
std::string textoPrevia(const Previa& p) {
    std::string out;
    const auto linha = [&](const std::string& s) { out += s + "\n"; };
    if (!p.folhaItens.empty()) linha("Folha dos itens: " + p.folhaItens);
    if (!p.folhaItensDoLote.empty()) linha("Folha dos itens dos lotes: " + p.folhaItensDoLote);
    linha("Linhas lidas: " + std::to_string(p.linhasLidas) +
          "; itens alterados: " + std::to_string(p.itensAlterados) +
          "; sem alteração: " + std::to_string(p.semAlteracao) + ".");
    if (!p.mudancas.empty()) {
        linha("Alterações:");
        for (const Mudanca& m : p.mudancas)
            linha("  " + m.item + ", " + m.coluna + ": " + vazio(m.antes()) + " -> " +
                  vazio(m.depois()));
    }
    const auto secao = [&](const char* titulo, const std::vector<std::string>& itens) {
        if (itens.empty()) return;
        linha(titulo);
        for (const std::string& s : itens)
            linha("  " + s);
    };
    secao("Itens não encontrados:", p.naoEncontrados);
    secao("Células que não são números:", p.naoNumericos);
    secao("Itens repetidos:", p.duplicados);
    secao("Códigos que não conferem:", p.divergentes);
    secao("Recusados pelas regras (ficam como estão):", p.recusados);
    secao("Avisos:", p.avisos);
    secao("Não importado:", p.ignorados);
    return out;
}

}  // namespace planilha
