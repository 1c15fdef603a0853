#include "planilha/zip.h"

#include <zip.h>

namespace planilha {

namespace {

const char* const kDanificado = "o arquivo compactado da planilha está danificado.";

}  // namespace

struct ArquivoZip::Estado {
    zip_t* zip = nullptr;
};

bool pareceZip(std::string_view bytes) {
    return bytes.size() >= 4 && bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4);
}

ArquivoZip::ArquivoZip(std::string_view bytes) : e_(std::make_unique<Estado>()) {
    zip_error_t erro;
    zip_error_init(&erro);
    // The buffer is only read; libzip does not free it.
    zip_source_t* fonte = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &erro);
    if (!fonte) {
        zip_error_fini(&erro);
        throw ErroPlanilha(kDanificado);
    }
    e_->zip = zip_open_from_source(fonte, ZIP_RDONLY | ZIP_CHECKCONS, &erro);
    if (!e_->zip) {
        zip_source_free(fonte);
        zip_error_fini(&erro);
        throw ErroPlanilha(kDanificado);
    }
    zip_error_fini(&erro);
}

ArquivoZip::~ArquivoZip() {
    if (e_->zip) zip_discard(e_->zip);
}

long long ArquivoZip::indice(std::string_view nome) const {
    const std::string n(nome);
    zip_int64_t i = zip_name_locate(e_->zip, n.c_str(), ZIP_FL_ENC_GUESS);
    if (i < 0) i = zip_name_locate(e_->zip, n.c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
    return i;
}

bool ArquivoZip::tem(std::string_view nome) const {
    return indice(nome) >= 0;
}

std::optional<std::string> ArquivoZip::le(std::string_view nome) {
    const long long indice = this->indice(nome);
    if (indice < 0) return std::nullopt;
    zip_file_t* arquivo = zip_fopen_index(e_->zip, static_cast<zip_uint64_t>(indice), 0);
    if (!arquivo) {
        // Encrypted entries and unknown compression methods end here too.
        throw ErroPlanilha(kDanificado);
    }
    std::string dados;
    // The size the archive declares is only a hint: what is unpacked is counted as it comes.
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(e_->zip, static_cast<zip_uint64_t>(indice), 0, &st) == 0 &&
        (st.valid & ZIP_STAT_SIZE) && st.size <= kMaxEntrada)
        dados.reserve(static_cast<size_t>(st.size));
    char bloco[64 * 1024];
    for (;;) {
        const zip_int64_t n = zip_fread(arquivo, bloco, sizeof bloco);
        if (n < 0) {
            zip_fclose(arquivo);
            throw ErroPlanilha(kDanificado);
        }
        if (n == 0) break;
        const size_t novos = static_cast<size_t>(n);
        if (dados.size() + novos > kMaxEntrada ||
            lidos_ + dados.size() + novos > kMaxDescompactado) {
            zip_fclose(arquivo);
            throw ErroPlanilha(
                "a planilha é grande demais para ser importada (passa de " +
                std::to_string(
                    (dados.size() + novos > kMaxEntrada ? kMaxEntrada : kMaxDescompactado) >> 20) +
                " MB descompactada).");
        }
        dados.append(bloco, novos);
    }
    // The checksum is verified when the whole entry has been read.
    if (zip_fclose(arquivo) != 0) throw ErroPlanilha(kDanificado);
    lidos_ += dados.size();
    return dados;
}

}  // namespace planilha
