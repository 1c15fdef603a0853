#pragma once
// Spreadsheet files made by the tests: zip archives in memory (libzip), an .xlsx filled by editing
// the cells of an exported one, an .ods written from rows of cells, and the cells of a sheet read
// back for checking; a part handed over in pieces, and the events read from it.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "planilha/xml.h"

namespace arquivos {

using Entradas = std::vector<std::pair<std::string, std::string>>;

// A zip archive of `entradas` (name, bytes), deflated unless `armazena`.
std::string zip(const Entradas& entradas, bool armazena = false);
// Every entry of an archive, by name.
std::map<std::string, std::string> entradas(const std::string& zip);

// A cell written by a test: a number, a text, or a formula with its saved value (empty: none).
struct Formula {
    std::string formula;  // "B2*2"
    std::string valor;    // the saved value as text; empty for a formula saved without one
};
using Valor = std::variant<double, std::string, Formula>;

// The exported workbook `xlsx` with the cells of `folha` (its name) set: "K2" = 12.5, "O2" =
// "ACME" (an inline string)... A cell that does not exist yet is added to its row.
std::string preencheXlsx(const std::string& xlsx, const std::string& folha,
                         const std::map<std::string, Valor>& celulas);

// An .ods of sheets, each a name and its rows of cells (std::monostate-like empty text "" is an
// empty cell). Formulas are written as LibreOffice writes them ("of:=...").
struct FolhaOds {
    std::string nome;
    std::vector<std::vector<Valor>> linhas;
};
std::string ods(const std::vector<FolhaOds>& folhas);

// A small .xlsx of one sheet named `nome`: `celulas` is the inside of its sheetData (rows and
// cells as written), with the shared strings and the styles parts when given (their whole XML).
std::string xlsx(const std::string& celulas, const std::string& textos = "",
                 const std::string& estilos = "", const std::string& nome = "Plan1");

// `s` with every `de` in it replaced by `por`.
std::string substitui(std::string s, std::string_view de, std::string_view por);
// The same XML with the tags the readers take from the text in a shape only the general reading
// takes: an .ods content's cells of the prefix `tabela` (a tab after the cell's name, a blank
// before its end tag's '>'), and an .xlsx sheet's rows, cells and values (the same, for their
// start and end tags).
std::string odsNaFormaGeral(const std::string& conteudo, std::string_view tabela = "table");
std::string xlsxNaFormaGeral(const std::string& folha);

// The text of the workbook part `parte` (for checks on styles and protection).
std::string parte(const std::string& xlsx, const std::string& nome);

// A text handed over `passo` bytes at a time, as the unpacking thread hands a part over. What is
// not handed over yet is not there: the block holds '<' in its place, so a reader that looked past
// what it was given would read other XML.
class TextoAosPoucos : public planilha::TextoEmCurso {
  public:
    TextoAosPoucos(std::string texto, size_t passo);
    std::string_view inteiro() const override { return bloco_; }
    size_t espera(size_t ate) override;
    const char* fimDoPronto() const { return bloco_.data() + pronto_; }

  private:
    std::string texto_, bloco_;
    size_t passo_, pronto_ = 0;
};

// Every event of a reading, names, attributes and texts decoded (the text of an element named "v"
// taken as the readers take a value), ending with the complaint if there is one. With `fonte`, the
// reader must never be found past what it has handed over.
std::string eventos(planilha::VarreduraXml& x, const TextoAosPoucos* fonte = nullptr);

}  // namespace arquivos
