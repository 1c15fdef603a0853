#pragma once
// The program's shared helpers: rounding of prices, the CNPJ check and the display formats.

#include "funcoes/arredonda.h"   // IWYU pragma: export
#include "funcoes/decimal.h"     // IWYU pragma: export
#include "funcoes/formato.h"     // IWYU pragma: export
#include "funcoes/validacnpj.h"  // IWYU pragma: export
