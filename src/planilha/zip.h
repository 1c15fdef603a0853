#pragma once
// Reading entries of a zip archive held in memory (libzip), as a spreadsheet file is one. Entries
// are found by name and unpacked into memory only, never onto the disk (whole by libdeflate, or
// by ISA-L a step ahead of their reading, on another thread or on the reading thread itself); an
// entry that unpacks past its limit, or entries that together pass theirs, are refused before the
// memory is taken, however small the archive says they are.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "planilha/planilha.h"
#include "planilha/xml.h"

struct inflate_state;  // ISA-L's

namespace planilha {

// An entry's bytes unpacked: a block of memory written once by the unpacking, never filled before.
class Bloco {
  public:
    Bloco() = default;
    explicit Bloco(size_t tamanho)
        : dados_(tamanho ? new char[tamanho] : nullptr), tamanho_(tamanho) {}
    char* data() { return dados_.get(); }
    size_t size() const { return tamanho_; }
    operator std::string_view() const { return {dados_.get(), tamanho_}; }

  private:
    std::unique_ptr<char[]> dados_;
    size_t tamanho_ = 0;
};

// An entry taken out of its archive and not unpacked yet: the archive is read by one thread at a
// time, entries taken out of it can be unpacked on any.
class EntradaZip {
  public:
    // The entry's bytes unpacked and checked against its checksum. Throws ErroPlanilha when they
    // do not unpack to what the archive says.
    Bloco descompacta() &&;

  private:
    friend class ArquivoZip;
    friend class Descompactacao;
    std::string dados_;  // deflated, or already as they are
    size_t tamanho_ = 0;
    uint32_t crc_ = 0;
    bool deflate_ = false;
    bool verificada_ = false;  // libzip checked it as it unpacked it
};

// An entry unpacked while it is read, on another thread (or, under DescompactaNaLeitura, by the
// reading thread itself a step ahead of what it reads): the bytes are written in order into one
// block of the entry's size and handed over as far as they are written, so that reading a large
// part costs about its reading, not its unpacking and then its reading. Whether the entry is
// damaged (unpacks to more or less than the archive says, or to other bytes) is known at its end.
class Descompactacao : public TextoEmCurso {
  public:
    // `passo`: how many bytes are unpacked between two hand-overs (small enough for the reader to
    // start soon, large enough for the hand-overs to cost nothing).
    explicit Descompactacao(EntradaZip entrada, size_t passo = 256 << 10);
    // Stops the unpacking where it is and waits for its thread.
    ~Descompactacao() override;
    Descompactacao(const Descompactacao&) = delete;
    Descompactacao& operator=(const Descompactacao&) = delete;

    std::string_view inteiro() const override { return bloco_; }
    size_t espera(size_t ate) override;
    // Waits for the end of the unpacking; throws ErroPlanilha when the entry is damaged. What was
    // read from the entry counts only once this has passed.
    void confere();

  private:
    // On its thread: every step, until the end or until asked to stop.
    void descompacta();
    void comeca();
    // One step of `passo_` bytes, handed over; false once the entry has ended, whole or not.
    bool avanca();
    void termina(bool inteira);
    void entrega(size_t pronto, bool fim, bool danificada);

    EntradaZip entrada_;
    size_t passo_;
    bool naLeitura_ = false;  // unpacked by espera, on the reading thread
    std::unique_ptr<inflate_state> estado_;
    size_t feito_ = 0;
    Bloco bloco_;
    std::atomic<size_t> pronto_{0};
    std::atomic<bool> terminou_{false}, danificada_{false}, para_{false};
    // What stopped the unpacking other than its data (set once, at its end).
    std::exception_ptr erro_;
    std::mutex m_;
    std::condition_variable cv_;
    std::thread thread_;
};

// While one lives on a thread, the entries that thread reads are unpacked on it, a step ahead of
// the reading as it goes, not on a thread of their own: for a reading thread that shares the two
// cores with other busy work, a third busy thread would only take turns with both.
class DescompactaNaLeitura {
  public:
    DescompactaNaLeitura();
    ~DescompactaNaLeitura();
    DescompactaNaLeitura(const DescompactaNaLeitura&) = delete;
    DescompactaNaLeitura& operator=(const DescompactaNaLeitura&) = delete;
    static bool ligada();

  private:
    bool antes_;
};

class ArquivoZip {
  public:
    // Opens the archive in `bytes`, which must outlive it. Throws ErroPlanilha when it is no
    // archive or a damaged one.
    explicit ArquivoZip(std::string_view bytes);
    ~ArquivoZip();
    ArquivoZip(const ArquivoZip&) = delete;
    ArquivoZip& operator=(const ArquivoZip&) = delete;

    // The whole entry named `nome` (letter case ignored when no entry has the exact name), or
    // nothing when the archive has none. Throws ErroPlanilha when it cannot be unpacked or passes
    // the limits.
    std::optional<std::string> le(std::string_view nome);
    // The same entry taken out to be unpacked later (by EntradaZip::descompacta); the limits are
    // counted here, before anything is unpacked.
    std::optional<EntradaZip> retira(std::string_view nome);
    // Whether the archive has an entry named `nome` (letter case ignored as by `le`).
    bool tem(std::string_view nome) const;

  private:
    long long indice(std::string_view nome) const;
    std::string leStream(long long indice);
    void conta(size_t tamanho);
    struct Estado;
    std::unique_ptr<Estado> e_;
    size_t lidos_ = 0;
};

// Whether `bytes` starts as a zip archive does.
bool pareceZip(std::string_view bytes);

}  // namespace planilha
