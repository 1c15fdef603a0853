/*
 * Ties the recorder, the background writer, the disk and the quotation's dialogs into one
 * recording session per opened file. A session takes a lock beside the journal, writes the header
 * frame, then arms the recorder so that each recorded change is appended to the writer. Opening a
 * quotation first looks for an existing journal, which is offered, discarded or renamed aside, and
 * re-applies accepted changes through replay while the writer holds them back. terminaSessao must
 * run before a new session starts, since it disarms the recorder, stops the writer and releases
 * the lock. descreveDiario reads a journal without any session, producing a text summary for
 * support.
 */
#include "recovery/journal.h"

#include <cstdio>
#include <ctime>

#include "dataset/conversions.h"
#include "dataset/datetime.h"
#include "recovery/replay.h"

namespace recovery {

namespace {

// Formats a journal timestamp through a printf pattern that must take day, month, year, hour,
// minute and second in that order; patterns may stop early, as the question's does after the
// minutes.
std::string dataHora(quotation::DateTimeNow quando, const char* formato) {
    const dataset::CivilDate d = dataset::decodeDate(quando.date);
    const dataset::ClockTime t = dataset::decodeTime(quando.time);
    char buf[64];
    std::snprintf(buf, sizeof buf, formato, d.day, d.month, d.year, t.hour, t.minute, t.second);
    return buf;
}

// What follows a journal's name when it is set aside, before the moment it was.
const std::string kAParte = ".ilegivel-";

constexpr const char* kOutraJanela =
    "Esta cotação já está aberta em outra janela do programa. As alterações feitas nesta janela "
    "não poderão ser recuperadas se o programa for interrompido.";

}  // namespace

std::string perguntaRecuperacao(quotation::DateTimeNow quando, bool arquivoMudou) {
    std::string texto = "Foram encontradas alterações não salvas desta cotação, feitas em " +
                        dataHora(quando, "%02d/%02d/%04d às %02d:%02d") + ". Deseja recuperá-las?";
    if (arquivoMudou)
        texto +=
            "\r\rAtenção: o arquivo da cotação foi modificado depois dessas alterações. "
            "Recuperadas, elas serão aplicadas sobre o arquivo como ele está agora, pelas regras "
            "da digitação; confira os itens antes de confirmar.";
    return texto;
}

// The recorder's callback is the only path from a recorded change to the writer, and each append
// is followed by a check for a write error so the person hears of it.
Journal::Journal(quotation::Proposta& p, Disk& disk, std::string folder,
                 std::chrono::milliseconds period)
    : p_(p),
      disk_(disk),
      folder_(std::move(folder)),
      writer_(disk, period),
      recorder_(p, [this](std::string_view record) {
          writer_.append(record);
          contaFalhas();
      }) {}

Journal::~Journal() {
    terminaSessao(true);
}

// Takes the writer's pending error, if any, and turns it into a warning; called after every append
// and flush.
void Journal::contaFalhas() {
    if (std::optional<std::string> erro = writer_.takeError())
        p_.dialogs().warning(
            "Não foi possível gravar o registro de recuperação das alterações: " + *erro +
            ". As alterações continuam no programa, mas não poderão ser recuperadas se ele for "
            "interrompido: confirme a cotação assim que puder.");
}

bool Journal::grava(bool espera) {
    const bool ok = writer_.flush(espera);
    contaFalhas();
    return ok;
}

// Disarming comes first so no change reaches a writer that is stopping. With `manter` false the
// lock file is removed whenever a lock is held; with true, only when no journal exists to keep. It
// is removed before lock_.reset() gives up the lock.
FileResult Journal::terminaSessao(bool manter) {
    recorder_.setArmed(false);
    FileResult r = writer_.stop(manter);
    // The lock goes with the journal, and with a session that never wrote one; it is removed
    // while still held.
    if (lock_ && (!manter || !disk_.exists(journal_))) disk_.remove(lockPath(journal_));
    lock_.reset();
    journal_.clear();
    quotation_.clear();
    return r;
}

// The writer must be started with the header before the recorder is armed, or the first change
// would have no journal to go to.
void Journal::comecaSessao(const Identity& identity) {
    writer_.start(folder_, journal_, encodeHeader({quotation_, identity}));
    recorder_.setArmed(true);
}

// The previous session ends keeping its journal, so switching files never loses the last one's
// changes.
void Journal::aposAbrir() {
    terminaSessao(true);
    if (folder_.empty() || p_.caminho().empty()) return;
    const std::string quotation = normalPath(p_.caminho());
    const std::string journal = journalPath(folder_, quotation);
    // A file whose identity cannot be read is recorded with a default Identity.
    const Identity identity = disk_.identity(p_.caminho()).value_or(Identity{});
    // The lock lives beside the journal: the folder is made now.
    if (FileResult r = disk_.createFolder(folder_); !r) {
        p_.dialogs().warning(
            "Não foi possível criar a pasta do registro de recuperação: " + r.error +
            ". As alterações desta cotação não poderão ser "
            "recuperadas se o programa for interrompido.");
        return;
    }
    // A second window on the same quotation fails to take the lock and records nothing, leaving
    // the other window's journal alone.
    lock_ = disk_.lock(lockPath(journal));
    if (!lock_) {
        p_.dialogs().information(kOutraJanela);
        return;
    }
    quotation_ = quotation;
    journal_ = journal;

    std::vector<Record> aplicar;
    // ofereceDiario returns false only when a journal is still sitting at journal_ (unreadable and
    // not renamed, or refused and not deleted); then no session starts.
    if (disk_.exists(journal_) && !ofereceDiario(identity, aplicar)) {
        // A journal that could not be set aside is never written over.
        lock_.reset();
        journal_.clear();
        quotation_.clear();
        return;
    }
    comecaSessao(identity);
    if (aplicar.empty()) return;

    // The changes come back as new changes of this journal, written all at once when they are
    // all in: until then the journal they came from stays whole. That write replaces it in one
    // step, so the window need not wait for it.
    writer_.hold(true);
    ReplayResult r = replay(p_, aplicar);
    writer_.hold(false);
    // recorded() tells whether replay produced any change; grava(false) does not wait for the
    // disk. When nothing came back, the old journal is removed instead of being left to be offered
    // again.
    if (writer_.recorded())
        grava(false);
    else
        disk_.remove(journal_);  // nothing came back: the person has been told why below
    if (!r.refused.empty()) p_.dialogs().warning(refusalMessage(r.refused));
}

// Returns true when recording may start: the journal was emptied, deleted, renamed aside, or its
// records moved into `aplicar` (the file itself is then left for the new session's write to
// replace).
bool Journal::ofereceDiario(const Identity& identity, std::vector<Record>& aplicar) {
    std::string bytes;
    if (FileResult r = disk_.read(journal_, bytes); !r) return guardaAParte(r.error);
    ParseResult parsed = parseJournal(bytes);
    if (parsed.error) return guardaAParte(*parsed.error);
    // A journal that decodes but names another path is treated like damage and set aside. An empty
    // parse has no header worth comparing.
    if (!parsed.empty && parsed.journal.header.path != quotation_)
        return guardaAParte("é de outro arquivo, \"" + parsed.journal.header.path + "\"");
    std::vector<Record>& records = parsed.journal.records;
    if (parsed.empty || records.empty()) {
        // Nothing was ever recorded in it: there is nothing to offer or to keep.
        disk_.remove(journal_);
        return true;
    }
    // Any difference in size or modification time counts as changed; the question's default answer
    // is then no, otherwise yes.
    const bool mudou = !(parsed.journal.header.identity == identity);
    // A file changed since is never taken on a default answer.
    if (p_.dialogs().askYesNo(perguntaRecuperacao(records.back().when, mudou), !mudou)) {
        aplicar = std::move(records);
    } else if (FileResult r = disk_.remove(journal_); !r) {
        p_.dialogs().warning("O registro de recuperação não pôde ser excluído: " + r.error);
        return false;
    }
    return true;
}

// Renames the journal to its name plus ".ilegivel-" and a YYYYMMDD-HHMMSS stamp of the quotation's
// clock. Returns true when renamed, so a fresh session can start; false leaves it in place and
// nothing is recorded.
bool Journal::guardaAParte(const std::string& motivo) {
    const quotation::DateTimeNow agora = p_.clock().now();
    const dataset::CivilDate d = dataset::decodeDate(agora.date);
    const dataset::ClockTime t = dataset::decodeTime(agora.time);
    char carimbo[32];
    std::snprintf(carimbo, sizeof carimbo, "%04d%02d%02d-%02d%02d%02d", d.year, d.month, d.day,
                  t.hour, t.minute, t.second);
    // A journal set aside before within the same second keeps its name: renaming over it would
    // lose it.
    const std::string base = journal_ + kAParte + carimbo;
    std::string aParte = base;
    // A second clash in the same second gives the stamp "-2", then "-3", and so on, until a free
    // name is found.
    for (int n = 2; disk_.exists(aParte); ++n)
        aParte = base + "-" + std::to_string(n);
    if (FileResult r = disk_.rename(journal_, aParte); !r) {
        p_.dialogs().warning("O registro de recuperação desta cotação não pôde ser lido (" +
                             motivo + ") nem guardado à parte (" + r.error +
                             "). Ele fica onde está, e as alterações desta cotação não serão "
                             "registradas enquanto ele estiver lá.");
        return false;
    }
    p_.dialogs().warning("O registro de recuperação desta cotação não pôde ser lido (" + motivo +
                         "). Ele foi guardado à parte, sem que nada dele fosse aplicado, em \"" +
                         aParte + "\".");
    return true;
}

// Ending with `manter` false removes the confirmed quotation's journal. A new session then starts
// on whatever path the quotation now has; if its lock is taken, nothing is recorded and no message
// is shown.
void Journal::aposConfirmar() {
    terminaSessao(false);
    if (folder_.empty() || p_.caminho().empty()) return;
    quotation_ = normalPath(p_.caminho());
    journal_ = journalPath(folder_, quotation_);
    lock_ = disk_.lock(lockPath(journal_));
    if (!lock_) {
        journal_.clear();
        quotation_.clear();
        return;
    }
    comecaSessao(disk_.identity(p_.caminho()).value_or(Identity{}));
}

// Ends the session without keeping the journal; nothing more is recorded until the next open or
// confirmation.
void Journal::descarta() {
    terminaSessao(false);
}

namespace {

// Renders one value for the support text. Null, text, bytes and nested values return early; other
// kinds are formatted by valueText under the field type matching their kind.
std::string valor(const dataset::Value& v) {
    using dataset::FieldType;
    using dataset::ValueKind;
    FieldType type = FieldType::String;
    switch (v.kind()) {
        case ValueKind::Null:
            return "(vazio)";
        case ValueKind::Int:
            type = FieldType::Integer;
            break;
        case ValueKind::Float:
            type = FieldType::Float;
            break;
        case ValueKind::Bool:
            type = FieldType::Boolean;
            break;
        case ValueKind::Date:
            type = FieldType::Date;
            break;
        case ValueKind::Time:
            type = FieldType::Time;
            break;
        case ValueKind::DateTime:
            type = FieldType::DateTime;
            break;
        case ValueKind::Text:
            // Text goes through a Memo field definition and is wrapped in double quotes.
            return "\"" + dataset::valueText(dataset::FieldDef::of("", FieldType::Memo), v) + "\"";
        case ValueKind::Bytes:
        case ValueKind::Nested:
            // Byte and nested values show only their length, as in "(12 bytes)".
            return "(" + std::to_string(v.asBytes().size()) + " bytes)";
    }
    std::string t = dataset::valueText(dataset::FieldDef::of("", type), v);
    if (type == FieldType::Integer) t = std::to_string(v.asInt());  // no thousands dots here
    return t;
}

std::string pares(const std::vector<FieldValue>& fields, const char* sep) {
    std::string out;
    for (const FieldValue& f : fields) {
        if (!out.empty()) out += sep;
        out += f.field + "=" + valor(f.value);
    }
    return out;
}

// The nanosecond time is truncated to whole seconds and shown in the machine's local time zone.
std::string identidade(const Identity& id) {
    const std::time_t secs = static_cast<std::time_t>(id.mtimeNs / 1000000000);
    std::tm local{};
    localtime_r(&secs, &local);
    char buf[80];
    std::snprintf(buf, sizeof buf, "%llu bytes, modificado em %02d/%02d/%04d %02d:%02d:%02d",
                  static_cast<unsigned long long>(id.size), local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    return buf;
}

// ItensDoLote, and any value outside the enum, leave the switch and get "Item do lote".
const char* tabela(TableId id) {
    switch (id) {
        case TableId::Fornec:
            return "Fornecedor";
        case TableId::Itens:
            return "Item";
        case TableId::ItensDoLote:
            break;
    }
    return "Item do lote";
}

// Builds one line such as the timestamp, two spaces, then "Item a=1 gravado: b=2; c=3", with key
// pairs separated by spaces and field pairs by "; ".
std::string linha(const Record& r) {
    std::string out = dataHora(r.when, "%02d/%02d/%04d %02d:%02d:%02d") + "  ";
    const std::string key = pares(r.key, " ");
    const std::string quem = std::string(tabela(r.table)) + (key.empty() ? "" : " " + key);
    switch (r.kind) {
        case Kind::Post:
            out += quem + " gravado";
            if (!r.fields.empty()) out += ": " + pares(r.fields, "; ");
            break;
        case Kind::Assign:
            out += quem + ": " + pares(r.fields, "; ");
            break;
        case Kind::Cancel:
            out += quem + ": edição cancelada";
            break;
        case Kind::Delete:
            out += quem + " excluído";
            break;
        case Kind::Merge:
            out += quem + ": alterações incorporadas (Confirmar da janela do lote)";
            break;
        case Kind::CancelAll:
            out += quem + ": alterações desfeitas (Cancelar da janela do lote)";
            break;
    }
    return out;
}

// The journals of this quotation set aside because they could not be read, one line each.
std::string guardadosAParte(Disk& disk, const std::string& folder, const std::string& journal) {
    // The prefix is the journal's file name (everything after the last '/', or the whole path when
    // there is none) followed by ".ilegivel-", matching names made by guardaAParte.
    const std::string prefixo = journal.substr(journal.find_last_of('/') + 1) + kAParte;
    std::string out;
    for (const std::string& nome : disk.list(folder)) {
        if (nome.starts_with(prefixo))
            out += "Guardado à parte por não poder ser lido: " + folder + "/" + nome + "\n";
    }
    return out;
}

}  // namespace

// Returns false, with the reason in `out`, when no journal exists, reading fails or parsing fails;
// an empty journal still returns true.
bool descreveDiario(Disk& disk, const std::string& folder, const std::string& quotationPath,
                    std::string& out) {
    const std::string quotation = normalPath(quotationPath);
    const std::string journal = journalPath(folder, quotation);
    const std::string aParte = guardadosAParte(disk, folder, journal);
    if (!disk.exists(journal)) {
        out = "Não há registro de recuperação de \"" + quotation + "\" (procurado em \"" + journal +
              "\").";
        // The last character of the list, its trailing newline, is dropped so the text does not
        // end with a blank line.
        if (!aParte.empty()) out += "\n" + aParte.substr(0, aParte.size() - 1);
        return false;
    }
    std::string bytes;
    if (FileResult r = disk.read(journal, bytes); !r) {
        out = r.error;
        return false;
    }
    const ParseResult parsed = parseJournal(bytes);
    if (parsed.error) {
        out = "O registro de recuperação \"" + journal + "\" não pôde ser lido: " + *parsed.error;
        return false;
    }
    out = "Registro de recuperação: " + journal + "\n";
    if (parsed.empty) {
        out += "Nenhuma alteração foi gravada nele.\n";
        return true;
    }
    const Contents& c = parsed.journal;
    out += "Cotação: " + c.header.path + "\n";
    out += "Arquivo quando aberto: " + identidade(c.header.identity) + "\n";
    // The current identity is read from the normalized path; a missing file and a changed file are
    // reported differently.
    const std::optional<Identity> agora = disk.identity(quotation);
    if (!agora)
        out += "O arquivo da cotação não existe mais.\n";
    else if (!(*agora == c.header.identity))
        out += "O arquivo da cotação mudou desde então: " + identidade(*agora) + "\n";
    // The count covers only complete records; a torn last write is mentioned but not counted.
    out += std::to_string(c.records.size()) +
           (c.records.size() == 1 ? " alteração" : " alterações") +
           (c.tornTail ? " (a última gravação foi interrompida e não conta)" : "") + ":\n";
    for (const Record& r : c.records)
        out += linha(r) + "\n";
    out += aParte;
    return true;
}

}  // namespace recovery
