#pragma once
// The 18 significant digits of a value, shared by TextoFixo and Arredonda.

#include <cstdint>

namespace funcoes::detail {

inline constexpr uint64_t kDez17 = 100000000000000000ULL;
inline constexpr uint64_t kDez18 = 1000000000000000000ULL;

// A positive finite value written with 18 significant digits, half to even at the eighteenth:
// value ~ digitos x 10^(expoente - 17), with digitos in [10^17, 10^18).
struct Significativos {
    uint64_t digitos = 0;
    int expoente = 0;
};

Significativos significativos(long double positivo);

// 10^n for n in 0..19.
uint64_t potenciaDez(int n);

}  // namespace funcoes::detail
