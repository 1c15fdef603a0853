#pragma once
// prendal-cli quote export and quote import (cli_planilha.cpp), run from the quote command.

#include <string>

namespace cli {

// Writes the items of the quotation `arquivo` as the .xlsx `planilha`; 0 on success.
int exportaPlanilha(const std::string& arquivo, const std::string& planilha);
// Imports the prices of `planilha` into the quotation `arquivo` and confirms it, into `retorno`
// when given (the quotation file then stays as it is), else beside it as quote confirm does.
int importaPlanilha(const std::string& arquivo, const std::string& planilha,
                    const std::string& retorno);

}  // namespace cli
