#pragma once
// The CNPJ edit of the registration page, as rules on its text: what the edit offers when it is
// entered, and what leaving it does. The window applies the result to the edit and the field.
// A CNPJ is twelve characters from 0-9 and A-Z followed by two check digits (the alphanumeric
// CNPJ; all-digit numbers check as they always did).

#include <string>
#include <string_view>

namespace supplier {

// Shown in an "Atenção" box with the error icon when a CNPJ is refused.
inline constexpr std::string_view kCnpjInvalido = "CNPJ Inválido !!!";

// Input mask of the CNPJ edit while it is being edited, in Qt's input-mask syntax: twelve
// optional digits or letters, letters shown in upper case, then two optional digits.
inline constexpr std::string_view kMascaraEdicaoCnpj = ">nnnnnnnnnnnn00";

// Text offered for editing when the CNPJ edit is entered: only the digits and letters of the
// stored text, in their order, letters in upper case. "11.222.333/0001-81" becomes
// "11222333000181" and "12.abc.345/01de-35" becomes "12ABC34501DE35".
std::string cnpjParaEdicao(std::string_view stored);

// "NN.NNN.NNN/NNNN-NN" from the first fourteen characters of `compact`, which must have at
// least fourteen.
std::string formataCnpj(std::string_view compact);

enum class SaidaCnpj {
    Vazio,     // nothing typed: accepted, the field is left as it is
    Aceito,    // the field and the edit receive `texto`, formatted
    Recusado,  // show kCnpjInvalido; the field and the edit become empty; the focus stays
};

struct ResultadoSaidaCnpj {
    SaidaCnpj saida = SaidaCnpj::Vazio;
    std::string texto;  // the formatted CNPJ when accepted, empty otherwise

    bool operator==(const ResultadoSaidaCnpj&) const = default;
};

// What leaving the CNPJ edit does with its text. Blank text is accepted as no CNPJ. Otherwise the
// text is reduced to its digits and letters (letters upper-cased, so punctuation pasted with the
// number does no harm); exactly fourteen must remain and pass ValidaCNPJ, or the CNPJ is refused.
// A text with more than fourteen digits and letters is refused rather than cut.
ResultadoSaidaCnpj cnpjAoSair(std::string_view text);

}  // namespace supplier
