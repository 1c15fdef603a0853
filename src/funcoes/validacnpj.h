#pragma once
// Check digits of the CNPJ, the Brazilian company tax number.

#include <string_view>

namespace funcoes {

// True when characters 13 and 14 of `text` are the two check digits of characters 1 to 12.
// Characters 1 to 12 may be digits or upper-case letters A-Z (the alphanumeric CNPJ), each worth
// its ASCII code minus 48 ('0'..'9' are 0..9, 'A' is 17 ... 'Z' is 42); the check digits are
// always digits. Characters past the fourteenth are not looked at. Text shorter than 14
// characters, punctuation, lower-case letters or any other character among the first 14 make
// the result false. Fourteen zeros pass, as every other number whose check digits work out.
bool ValidaCNPJ(std::string_view text);

}  // namespace funcoes
