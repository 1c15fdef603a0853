#pragma once
// Spreadsheets as the supplier's office program saves them: .xlsx (Office Open XML), .ods
// (OpenDocument) and .csv. A file is read whole into plain cells (numbers, text, or a cell with
// no value to take) and nothing else: no formula is ever evaluated, the value a spreadsheet
// program saved with a formula is taken as it is.
//
// The files come from outside and are read as hostile: the archive's entries are looked up by
// name and read into memory, never extracted; what they unpack to is capped before it is
// allocated; XML is read without entity declarations; the number of rows, columns and cells kept
// is capped. A file that cannot be read ends in ErroPlanilha with one Portuguese sentence.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace planilha {

// Why a file cannot be taken as a spreadsheet; the text is for the person and names no file (the
// caller puts the file's name in front).
class ErroPlanilha : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Celula {
    enum class Tipo : uint8_t {
        Vazia,
        Numero,
        Texto,     // also booleans and dates, as the spreadsheet wrote them
        SemValor,  // a formula saved without its value, or an error value (#DIV/0!)
    };
    Tipo tipo = Tipo::Vazia;
    // The cell shows its number as a percentage: 0.1 is what a person sees as 10%.
    bool percentual = false;
    double numero = 0;
    // UTF-8 text; for SemValor the formula ("=B2*2") or the error ("#DIV/0!").
    std::string texto;
};

struct Folha {
    std::string nome;
    // Row r (0-based) holds its cells by column (0-based); missing cells are empty.
    std::vector<std::vector<Celula>> linhas;

    const Celula& celula(size_t linha, size_t coluna) const;
};

enum class Formato { Xlsx, Ods, Csv };

struct Pasta {
    Formato formato = Formato::Xlsx;
    std::vector<Folha> folhas;
    // How numbers written as text are read: 0 as the grid reads a typed number; ',' or '.' the
    // decimal separator a .csv file was found to use.
    char separadorDecimal = 0;
};

// ---- limits against hostile files
// What one entry of an archive may unpack to, and all entries read together.
inline constexpr size_t kMaxEntrada = 96u << 20;
inline constexpr size_t kMaxDescompactado = 192u << 20;
// What is kept of a sheet: rows and columns past these are ignored, and a sheet with more cells
// than the total is refused.
inline constexpr size_t kMaxLinhas = 1u << 20;
inline constexpr size_t kMaxColunas = 256;
inline constexpr size_t kMaxCelulas = 2u << 20;
// A .csv larger than this is refused (it is read whole).
inline constexpr size_t kMaxCsv = 96u << 20;

// Hears each row of a sheet as soon as it is final, while the rest of the file is still being
// read, so that what is done with the rows can be done meanwhile on another core. The cells told
// are those the Pasta will hold: they stay where they are, unchanged, as long as it lives.
class OuvinteDeLinhas {
  public:
    virtual ~OuvinteDeLinhas() = default;
    // The sheet at `indice` of the Pasta's `folhas` begins; its rows follow.
    virtual void folha(size_t indice, const std::string& nome) = 0;
    // Row `linha` (0-based) of that sheet. Rows come in ascending order, each once; rows without
    // cells are not told.
    virtual void linha(size_t linha, std::span<const Celula> celulas) = 0;
    // What was told may change or go (a row written again, the read ended in an error): once this
    // returns, nothing told is read any more, and nothing more is told.
    virtual void desiste() noexcept = 0;
};

// The columns of a row a reader keeps, by index.
using Colunas = std::bitset<kMaxColunas>;

// What of each sheet a reader of an .xlsx or .ods keeps, for a caller that uses only some of its
// columns (the import uses a handful; the sheet also has descriptions, quantities, totals): every
// cell of a sheet's first rows, until one of them tells which columns the rows after it need;
// from there on, the cells of the other columns are read past as XML (checked as the reading
// checks them) but neither turned into values nor kept. That holds only for rows that come in
// ascending order: a file with a row out of order or written twice is read again, every cell.
class Recorte {
  public:
    virtual ~Recorte() = default;
    // The next sheet begins.
    virtual void folha() = 0;
    // Before row `linha` (0-based; ascending within a sheet) is read: the columns to keep of it,
    // or null for every one. What is given stays valid until the next call.
    virtual const Colunas* colunas(size_t linha) = 0;
    // Row `linha` was read with every cell (colunas gave null); told only when it has any.
    virtual void lida(size_t linha, std::span<const Celula> celulas) = 0;
};

// Reads a spreadsheet file; the form is found from the content (an archive is .xlsx or .ods by
// what it holds, anything else is taken as text), never from the name. `ouvinte` hears the rows
// of an .xlsx or .ods as they are read; a .csv tells none (how its numbers read is only known once
// the whole file is read). With `recorte`, an .xlsx or .ods keeps only the cells it says (a .csv
// keeps every one).
Pasta lePlanilha(std::string_view bytes, OuvinteDeLinhas* ouvinte = nullptr,
                 Recorte* recorte = nullptr);

Pasta leXlsx(std::string_view bytes, OuvinteDeLinhas* ouvinte = nullptr,
             Recorte* recorte = nullptr);
Pasta leOds(std::string_view bytes, OuvinteDeLinhas* ouvinte = nullptr,
            Recorte* recorte = nullptr);
Pasta leCsv(std::string_view bytes);

// The column letters of a 0-based column index ("A", "Z", "AA").
std::string nomeColuna(size_t coluna);

}  // namespace planilha
