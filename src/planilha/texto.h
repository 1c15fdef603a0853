#pragma once
// Text helpers of the spreadsheet layer: column titles compared the way a person reads them, and
// numbers written as text in a cell.

#include <string>
#include <string_view>

namespace planilha {

// A title as compared: lower case, Portuguese accents and the cedilla dropped, blanks trimmed and
// collapsed, none around '/' ("Marca/Modelo" and "MARCA / MODELO" are both "marca/modelo").
std::string normalizaTitulo(std::string_view utf8);

// Reads a number written as text: blanks, a leading "R$" and a trailing "%" allowed; `decimal` is
// the decimal separator (',' or '.'), the other one groups thousands in threes; 0 reads it as the
// grid reads a typed number (a comma is decimal, a lone point too). `comPercento` tells whether a
// '%' followed it. False when the text is no number.
bool leNumeroTexto(std::string_view texto, char decimal, double& valor, bool& comPercento);

// A number from a spreadsheet as the spreadsheet shows it: to 15 significant digits, so that
// 0.1 + 0.2 saved as 0.30000000000000004 is read as 0.3.
double arredonda15(double v);

// A number as a short text with a decimal comma ("123", "1,5"), for a number typed where text
// is wanted (a brand of digits).
std::string numeroComoTexto(double v);

}  // namespace planilha
