#pragma once
// The recovery journal of the open quotation: nothing typed is lost when the program ends without
// a confirmation (a crash, a desktop that logs out, a power cut).
//
// Every stored change of the supplier's data is recorded (see Recorder) and kept on disk by a
// background writer (see Writer) in a journal of the opened file, in the user's state folder.
// When a quotation is opened and a journal of it is found, the person is asked whether to recover
// the changes: yes re-applies them through the rules (see replay), no discards them. The journal
// goes away after a successful confirmation and when the person chooses to leave without saving.
//
// The window calls the hooks below: after a successful open, after a successful confirmation,
// when the person discards the changes, and to write at once (a page switch, a print, the close
// question).

#include <chrono>
#include <memory>
#include <string>

#include "quotation/proposta.h"
#include "recovery/disk.h"
#include "recovery/format.h"
#include "recovery/recorder.h"
#include "recovery/writer.h"

namespace recovery {

// The question put when a journal is found; the date and time are those of its last change.
std::string perguntaRecuperacao(quotation::DateTimeNow quando, bool arquivoMudou);

class Journal {
  public:
    // `folder` holds the journals (journalFolder() for the program); empty records nothing.
    // Build it right after the quotation's rules are attached.
    Journal(quotation::Proposta& p, Disk& disk, std::string folder,
            std::chrono::milliseconds period = std::chrono::milliseconds(500));
    ~Journal();  // what is pending is written; the journal stays for the next open
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // A quotation was opened (the previous one's journal stays as it is): offers the changes of
    // a journal of this file, sets aside one that cannot be read, and records from now on.
    void aposAbrir();
    // The quotation was confirmed: its journal goes, and the return file gets one of its own.
    void aposConfirmar();
    // The person chose to leave without saving: the journal goes, nothing more is recorded.
    void descarta();
    // Writes what is pending at once (waiting for the disk when `espera`); tells the person once
    // when the journal cannot be written.
    bool grava(bool espera);

    // The journal file of the open quotation; empty when nothing is being recorded.
    const std::string& arquivo() const { return journal_; }

  private:
    void comecaSessao(const Identity& identity);
    FileResult terminaSessao(bool manter);
    // Offers the journal found at journal_; the changes to re-apply, when the person wants them.
    bool ofereceDiario(const Identity& identity, std::vector<Record>& aplicar);
    bool guardaAParte(const std::string& motivo);
    void contaFalhas();

    quotation::Proposta& p_;
    Disk& disk_;
    std::string folder_;
    std::string quotation_, journal_;
    std::unique_ptr<Lock> lock_;
    Writer writer_;
    Recorder recorder_;
};

// What the journal of `quotationPath` in `folder` holds, as lines of text for support; false with
// the reason in `out` when there is none or it cannot be read.
bool descreveDiario(Disk& disk, const std::string& folder, const std::string& quotationPath,
                    std::string& out);

}  // namespace recovery
