/*
 * Opens a spreadsheet's zip archive from bytes in memory with libzip and takes entries out under
 * two limits: one per entry, and one on the total unpacked so far (lidos_). retira reads a stored
 * or deflated entry's compressed bytes as they are, counting its declared size up front, and
 * leaves unpacking either to EntradaZip::descompacta (libdeflate, all at once) or to
 * Descompactacao (ISA-L, step by step, so a reader can use the start of a part while the rest is
 * unpacked). Other methods are unpacked by libzip through leStream. Descompactacao runs on its own
 * thread, or, under DescompactaNaLeitura, inside the reader's calls; either way it publishes how
 * many bytes are ready.
 */
#include "planilha/zip.h"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>

#include <algorithm>
#include <zip.h>

namespace planilha {

namespace {

const char* const kDanificado = "o arquivo compactado da planilha está danificado.";

// limite >> 20 gives mebibytes: a limit of 1 << 30 prints as 1024.
[[noreturn]] void grandeDemais(size_t limite) {
    throw ErroPlanilha("a planilha é grande demais para ser importada (passa de " +
                       std::to_string(limite >> 20) + " MB descompactada).");
}

// A zip_file_t closed however its reading ends.
struct Aberto {
    // May be null; the destructor closes it only if fecha has not already done so.
    zip_file_t* f;
    ~Aberto() {
        if (f) zip_fclose(f);
    }
    // The checksum is verified when the whole entry has been read and it is closed.
    bool fecha() {
        const int r = zip_fclose(f);
        f = nullptr;
        return r == 0;
    }
};

}  // namespace

struct ArquivoZip::Estado {
    zip_t* zip = nullptr;
};

// The four bytes a zip local file header starts with.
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
    // ZIP_CHECKCONS has libzip check the archive's directory for consistency on open.
    e_->zip = zip_open_from_source(fonte, ZIP_RDONLY | ZIP_CHECKCONS, &erro);
    if (!e_->zip) {
        // On failure the source still belongs to the caller and is freed here.
        zip_source_free(fonte);
        zip_error_fini(&erro);
        throw ErroPlanilha(kDanificado);
    }
    zip_error_fini(&erro);
}

ArquivoZip::~ArquivoZip() {
    // Closes without writing anything back.
    if (e_->zip) zip_discard(e_->zip);
}

long long ArquivoZip::indice(std::string_view nome) const {
    const std::string n(nome);
    // An exact match is tried first, then a case-insensitive one, so "xl/Workbook.xml" is found
    // for "xl/workbook.xml". The result is negative when neither matches.
    zip_int64_t i = zip_name_locate(e_->zip, n.c_str(), ZIP_FL_ENC_GUESS);
    if (i < 0) i = zip_name_locate(e_->zip, n.c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
    return i;
}

bool ArquivoZip::tem(std::string_view nome) const {
    return indice(nome) >= 0;
}

void ArquivoZip::conta(size_t tamanho) {
    if (tamanho > kMaxEntrada) grandeDemais(kMaxEntrada);
    // Written as a subtraction so that lidos_ + tamanho cannot overflow; this keeps lidos_ at or
    // below kMaxDescompactado.
    if (tamanho > kMaxDescompactado - lidos_) grandeDemais(kMaxDescompactado);
    lidos_ += tamanho;
}

std::optional<std::string> ArquivoZip::le(std::string_view nome) {
    std::optional<EntradaZip> e = retira(nome);
    if (!e) return std::nullopt;
    const Bloco b = std::move(*e).descompacta();
    return std::string(b);
}

std::optional<EntradaZip> ArquivoZip::retira(std::string_view nome) {
    const long long indice = this->indice(nome);
    if (indice < 0) return std::nullopt;
    const auto i = static_cast<zip_uint64_t>(indice);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(e_->zip, i, 0, &st) != 0) throw ErroPlanilha(kDanificado);
    constexpr zip_uint64_t kPrecisa = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD |
                                      ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
    EntradaZip out;
    // The fast path needs the sizes, method and CRC to be known, no encryption, and deflate or
    // store.
    if ((st.valid & kPrecisa) == kPrecisa && st.encryption_method == ZIP_EM_NONE &&
        (st.comp_method == ZIP_CM_DEFLATE || st.comp_method == ZIP_CM_STORE)) {
        // What the archive says the entry unpacks to is what it is let unpack to: the memory is
        // taken once, and an entry that unpacks to more or less is damaged.
        if (st.size > kMaxEntrada) grandeDemais(kMaxEntrada);
        // Counted before any byte is read, so a huge declared size fails at once.
        conta(static_cast<size_t>(st.size));
        if (st.comp_size > kMaxEntrada) throw ErroPlanilha(kDanificado);
        // ZIP_FL_COMPRESSED gives the raw bytes: libzip neither unpacks nor checks them, and the
        // CRC is checked later against crc_.
        Aberto f{zip_fopen_index(e_->zip, i, ZIP_FL_COMPRESSED)};
        if (!f.f) throw ErroPlanilha(kDanificado);
        out.dados_.resize(static_cast<size_t>(st.comp_size));
        if (zip_fread(f.f, out.dados_.data(), st.comp_size) !=
            static_cast<zip_int64_t>(st.comp_size))
            throw ErroPlanilha(kDanificado);
        f.fecha();
        out.tamanho_ = static_cast<size_t>(st.size);
        out.crc_ = st.crc;
        out.deflate_ = st.comp_method == ZIP_CM_DEFLATE;
        // A stored entry's data must be exactly its declared size.
        if (!out.deflate_ && out.dados_.size() != out.tamanho_) throw ErroPlanilha(kDanificado);
        return out;
    }
    // Other methods are rare in spreadsheets: libzip unpacks them, counted as they come.
    out.dados_ = leStream(indice);
    out.tamanho_ = out.dados_.size();
    // libzip checked the CRC when leStream closed the entry, so descompacta skips it.
    out.verificada_ = true;
    return out;
}

Bloco EntradaZip::descompacta() && {
    // The output is exactly the declared size.
    Bloco out(tamanho_);
    if (!deflate_) {
        std::copy(dados_.begin(), dados_.end(), out.data());
    } else {
        libdeflate_decompressor* d = libdeflate_alloc_decompressor();
        if (!d) throw std::bad_alloc();
        // With no actual-size pointer, libdeflate fails unless the data fills the buffer exactly,
        // so an entry that unpacks to more or fewer bytes is damaged.
        const libdeflate_result r = libdeflate_deflate_decompress(d, dados_.data(), dados_.size(),
                                                                  out.data(), out.size(), nullptr);
        libdeflate_free_decompressor(d);
        if (r != LIBDEFLATE_SUCCESS) throw ErroPlanilha(kDanificado);
    }
    // The compressed bytes are released once unpacked.
    dados_ = {};
    if (!verificada_ && libdeflate_crc32(0, out.data(), out.size()) != crc_)
        throw ErroPlanilha(kDanificado);
    return out;
}

std::string ArquivoZip::leStream(long long indice) {
    Aberto f{zip_fopen_index(e_->zip, static_cast<zip_uint64_t>(indice), 0)};
    // Encrypted entries and unknown compression methods end here too.
    if (!f.f) throw ErroPlanilha(kDanificado);
    std::string dados;
    // A 64 KiB buffer on the stack, reused for each read.
    char bloco[64 * 1024];
    for (;;) {
        const zip_int64_t n = zip_fread(f.f, bloco, sizeof bloco);
        if (n < 0) throw ErroPlanilha(kDanificado);
        if (n == 0) break;
        const size_t novos = static_cast<size_t>(n);
        // Both limits are checked before appending; the total includes earlier entries through
        // lidos_.
        if (dados.size() + novos > kMaxEntrada) grandeDemais(kMaxEntrada);
        if (lidos_ + dados.size() + novos > kMaxDescompactado) grandeDemais(kMaxDescompactado);
        dados.append(bloco, novos);
    }
    // Closing is where libzip reports a bad checksum.
    if (!f.fecha()) throw ErroPlanilha(kDanificado);
    lidos_ += dados.size();
    return dados;
}

Descompactacao::Descompactacao(EntradaZip entrada, size_t passo)
    : entrada_(std::move(entrada)), passo_(std::max<size_t>(passo, 1)) {
    if (!entrada_.deflate_ || entrada_.verificada_) {
        // Stored, or already unpacked by libzip: there is nothing to wait for.
        bloco_ = std::move(entrada_).descompacta();
        pronto_ = bloco_.size();
        terminou_ = true;
        return;
    }
    // The whole output is allocated up front; the reader reads its start while later steps fill
    // the rest.
    bloco_ = Bloco(entrada_.tamanho_);
    // No thread: espera and confere drive avanca from the reader's own calls.
    if (DescompactaNaLeitura::ligada()) {
        naLeitura_ = true;
        comeca();
        return;
    }
    thread_ = std::thread([this] {
        try {
            descompacta();
        } catch (...) {
            // Out of memory for the unpacker's state: told to the reader where it waits.
            {
                const std::lock_guard trava(m_);
                erro_ = std::current_exception();
                danificada_ = true;
                // terminou_ is set so that a reader waiting in espera or confere wakes up and
                // rethrows erro_.
                terminou_ = true;
            }
            cv_.notify_all();
        }
    });
}

Descompactacao::~Descompactacao() {
    // para_ stops the unpacking loop between steps; the join keeps the thread from touching
    // members after they are destroyed.
    para_ = true;
    if (thread_.joinable()) thread_.join();
}

size_t Descompactacao::espera(size_t ate) {
    // Asking for more than the entry holds asks for all of it.
    ate = std::min(ate, bloco_.size());
    // In on-reading mode, the caller inflates step by step until enough is ready or the entry
    // ends.
    if (naLeitura_)
        while (!terminou_ && pronto_.load(std::memory_order_relaxed) < ate)
            avanca();
    size_t pronto = pronto_.load(std::memory_order_acquire);
    if (pronto < ate) {
        std::unique_lock trava(m_);
        // entrega stores under the same mutex, so a notification between the check and the wait is
        // never lost.
        cv_.wait(trava, [&] {
            pronto = pronto_.load(std::memory_order_acquire);
            return pronto >= ate || terminou_;
        });
    }
    // The entry ended short of ate: for a damaged 100-byte entry that stopped at 60, espera(50)
    // gives 60 but espera(100) throws.
    if (pronto < ate) {
        if (erro_) std::rethrow_exception(erro_);
        throw ErroPlanilha(kDanificado);
    }
    return pronto;
}

void Descompactacao::confere() {
    // Drives or waits for the unpacking to its end, then reports any error.
    if (naLeitura_)
        while (!terminou_)
            avanca();
    if (!terminou_) {
        std::unique_lock trava(m_);
        cv_.wait(trava, [&] { return terminou_.load(); });
    }
    if (erro_) std::rethrow_exception(erro_);
    if (danificada_) throw ErroPlanilha(kDanificado);
}

void Descompactacao::entrega(size_t pronto, bool fim, bool danificada) {
    {
        const std::lock_guard trava(m_);
        // Stored under the lock so a waiter's predicate sees it; release pairs with the acquire in
        // espera, so the bytes written before are visible.
        pronto_.store(pronto, std::memory_order_release);
        danificada_ = danificada;
        terminou_ = fim;
    }
    cv_.notify_all();
}

void Descompactacao::descompacta() {
    comeca();
    while (!para_ && avanca()) {
    }
    // When para_ stops the loop first, the entry is ended as damaged so that no waiter is left
    // blocked.
    if (!terminou_) termina(false);
}

void Descompactacao::comeca() {
    estado_ = std::make_unique<inflate_state>();
    inflate_state* s = estado_.get();
    isal_inflate_init(s);
    s->crc_flag = ISAL_GZIP_NO_HDR;  // the checksum zip uses
    s->next_in = reinterpret_cast<uint8_t*>(entrada_.dados_.data());
    // Input is the whole compressed entry, fed from the start.
    s->avail_in = static_cast<uint32_t>(entrada_.dados_.size());
}

bool Descompactacao::avanca() {
    inflate_state* s = estado_.get();
    const size_t total = bloco_.size();
    // At most passo_ bytes per call, so progress is handed over in steps.
    const size_t passo = std::min(passo_, total - feito_);
    s->next_out = reinterpret_cast<uint8_t*>(bloco_.data()) + feito_;
    s->avail_out = static_cast<uint32_t>(passo);
    // Any inflate error ends the entry as damaged.
    if (isal_inflate(s) != ISAL_DECOMP_OK) {
        termina(false);
        return false;
    }
    const size_t novos = passo - s->avail_out;
    if (s->block_state == ISAL_BLOCK_FINISH || feito_ + novos == total) {
        // The end of the entry's data and the end of its size must meet: one more byte
        // asked for is a byte too many.
        uint8_t mais;
        // Probes for one byte past the declared size. For a declared size of 100, filled without
        // the final block being reached, the entry is whole only if the probe produces nothing and
        // reaches the end.
        s->next_out = &mais;
        s->avail_out = 1;
        const bool inteira = feito_ + novos == total &&
                             (s->block_state == ISAL_BLOCK_FINISH ||
                              (isal_inflate(s) == ISAL_DECOMP_OK && s->avail_out == 1 &&
                               s->block_state == ISAL_BLOCK_FINISH)) &&
                             s->crc == entrada_.crc_;
        feito_ += novos;
        termina(inteira);
        return false;
    }
    if (novos == 0 && s->avail_in == 0) {  // the data ends before the entry does
        termina(false);
        return false;
    }
    feito_ += novos;
    // Publishes progress without ending the entry.
    entrega(feito_, false, false);
    return true;
}

void Descompactacao::termina(bool inteira) {
    // The compressed data and inflate state are released once the entry ends.
    entrada_.dados_ = {};
    estado_.reset();
    const size_t total = bloco_.size();
    // Only a whole, checked entry is handed over to its end.
    entrega(inteira ? total : std::min(feito_, total - (total > 0)), true, !inteira);
}

namespace {
// One switch per thread, so turning it on affects only the reader on that thread.
thread_local bool descompactaNaLeitura = false;
}  // namespace

// Saves the earlier value so nested guards restore it in turn.
DescompactaNaLeitura::DescompactaNaLeitura() : antes_(descompactaNaLeitura) {
    descompactaNaLeitura = true;
}
DescompactaNaLeitura::~DescompactaNaLeitura() {
    descompactaNaLeitura = antes_;
}
bool DescompactaNaLeitura::ligada() {
    return descompactaNaLeitura;
}

}  // namespace planilha
