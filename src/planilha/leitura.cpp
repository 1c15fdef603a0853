#include "planilha/leitura.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "planilha/zip.h"

namespace planilha {

const Celula& Folha::celula(size_t linha, size_t coluna) const {
    static const Celula vazia;
    if (linha >= linhas.size() || coluna >= linhas[linha].size()) return vazia;
    return linhas[linha][coluna];
}

void Limite::conta(size_t n) {
    if (n > kMaxCelulas - celulas_)
        throw ErroPlanilha("a planilha tem células demais para ser importada (mais de " +
                           std::to_string(kMaxCelulas) + ").");
    celulas_ += n;
}

void Limite::comecaFolha(size_t indice, const Folha& folha) {
    proxima_ = 0;
    proximaLida_ = 0;
    mascara_ = nullptr;
    if (ouvinte_) ouvinte_->folha(indice, folha.nome);
    if (recorte_) recorte_->folha();
}

bool Limite::emOrdem(size_t linha) {
    if (!ouvinte_) return false;
    if (linha >= proxima_) return true;
    // A row told may be written again: the listener stops reading what it was told first.
    paraDeDizer();
    return false;
}

void Limite::paraDeDizer() {
    if (!ouvinte_) return;
    ouvinte_->desiste();
    ouvinte_ = nullptr;
}

void Limite::guardaLinhas(Folha& folha, size_t linha, size_t vezes,
                          const std::vector<Celula>& celulas) {
    size_t cheias = 0;
    for (const Celula& c : celulas)
        cheias += c.tipo != Celula::Tipo::Vazia;
    if (cheias == 0 || vezes == 0) return;
    conta(cheias > kMaxCelulas / vezes ? kMaxCelulas + 1 : cheias * vezes);
    const bool diz = emOrdem(linha);
    if (folha.linhas.size() < linha + vezes) folha.linhas.resize(linha + vezes);
    for (size_t k = 0; k < vezes; ++k) {
        folha.linhas[linha + k] = celulas;
        if (diz) ouvinte_->linha(linha + k, folha.linhas[linha + k]);
    }
    if (diz) proxima_ = linha + vezes;
    // The copies say nothing the first does not.
    lida(linha, folha.linhas[linha]);
}

void Limite::guardaLinha(Folha& folha, size_t linha, std::vector<Celula>& celulas) {
    size_t cheias = 0, ultima = 0;
    for (size_t c = 0; c < celulas.size(); ++c) {
        if (celulas[c].tipo == Celula::Tipo::Vazia) continue;
        ++cheias;
        ultima = c + 1;
    }
    celulas.resize(ultima);
    if (cheias == 0) return;
    conta(cheias);
    const bool diz = emOrdem(linha);
    if (folha.linhas.size() <= linha) folha.linhas.resize(linha + 1);
    std::vector<Celula>& destino = folha.linhas[linha];
    if (destino.empty()) {
        // The row takes the buffer its cells were read into; the next row's is taken at once,
        // as large.
        const size_t largura = celulas.capacity();
        destino = std::move(celulas);
        celulas = std::vector<Celula>();
        celulas.reserve(largura);
        if (diz) {
            ouvinte_->linha(linha, destino);
            proxima_ = linha + 1;
        }
        lida(linha, destino);
        return;
    }
    if (destino.size() < ultima) destino.resize(ultima);
    for (size_t c = 0; c < ultima; ++c)
        if (celulas[c].tipo != Celula::Tipo::Vazia) destino[c] = std::move(celulas[c]);
    celulas.clear();
}

bool numeroSalvo(std::string_view texto, double& v) {
    // Up to 15 digits, a point among them or not: the digits make an integer a double holds
    // exactly, and dividing it by a power of ten a double holds exactly is rounded once, as
    // from_chars rounds.
    static constexpr double kPotencias[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = texto.data();
    const char* const fim = p + texto.size();
    const bool negativo = p < fim && *p == '-';
    p += negativo;
    uint64_t m = 0;
    int digitos = 0, decimais = -1;
    for (; p < fim; ++p) {
        if (*p >= '0' && *p <= '9') {
            m = m * 10 + static_cast<unsigned>(*p - '0');
            ++digitos;
            decimais += decimais >= 0;
        } else if (*p == '.' && decimais < 0 && digitos > 0) {
            decimais = 0;
        } else {
            break;
        }
    }
    if (p == fim && digitos > 0 && digitos <= 15 && decimais != 0) {
        const double d = static_cast<double>(m) / kPotencias[decimais < 0 ? 0 : decimais];
        v = negativo ? -d : d;
        return true;
    }
    const auto r = std::from_chars(texto.data(), fim, v);
    return r.ec == std::errc() && r.ptr == fim && std::isfinite(v);
}

std::string nomeColuna(size_t coluna) {
    std::string out;
    for (size_t n = coluna + 1; n > 0; n = (n - 1) / 26)
        out.insert(out.begin(), static_cast<char>('A' + (n - 1) % 26));
    return out;
}

namespace {

// The archive form of a spreadsheet, from what it holds.
bool ehOds(std::string_view bytes) {
    ArquivoZip zip(bytes);
    if (std::optional<std::string> tipo = zip.le("mimetype"))
        return tipo->rfind("application/vnd.oasis.opendocument.spreadsheet", 0) == 0;
    return !zip.tem("xl/workbook.xml") && !zip.tem("_rels/.rels") && zip.tem("content.xml");
}

}  // namespace

Pasta lePlanilha(std::string_view bytes, OuvinteDeLinhas* ouvinte, Recorte* recorte) {
    if (pareceZip(bytes))
        return ehOds(bytes) ? leOds(bytes, ouvinte, recorte) : leXlsx(bytes, ouvinte, recorte);
    // The compound file of the old .xls, and of a .xlsx saved with a password.
    if (bytes.size() >= 8 &&
        bytes.substr(0, 8) == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        throw ErroPlanilha(
            "a planilha está no formato antigo do Excel (.xls) ou protegida por senha: salve-a "
            "como .xlsx, .ods ou .csv, sem senha, e importe de novo.");
    return leCsv(bytes);
}

}  // namespace planilha
