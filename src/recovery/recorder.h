#pragma once
// Hears every stored change of the supplier's data in a quotation and hands it over, encoded as a
// journal record, while it is armed:
//
// - an item or lot item stored: its key (ITEMORC and ITEM for an item, ITEMP and ITEM for a lot
//   item, never a row position) and the fields assigned to it since it went into edit state, in
//   order, as they were given (by the grid, the lot window, the replication...); what the field
//   rules assigned in turn is not recorded, since re-applying the given values runs them again;
// - a field of the supplier record assigned: recorded at once, since the registration and
//   proposal pages keep the record in edit state until the confirmation;
// - a lot item deleted, and the lot items' change log merged (the lot window's OK) or cancelled
//   (its Cancel).
//
// What is stored while a savepoint of the table engine is open on the tables (a trial shown before
// it is kept, quotation::Ensaio) waits: it is recorded when the outermost one is kept, and
// forgotten when it is rolled back.
//
// It attaches itself as the quotation's last rule installer: it wraps the field change events and
// the table events the rules set, and watches the tables for merges and cancellations. Loads are
// never recorded. Build it right after the rules are attached (pricing's montaProposta).

#include <functional>
#include <memory>
#include <string_view>

#include "quotation/clock.h"
#include "quotation/proposta.h"

namespace recovery {

class Recorder {
  public:
    using Sink = std::function<void(std::string_view record)>;

    Recorder(quotation::Proposta& p, Sink sink);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Records only while armed. Arming forgets what was assigned to rows not yet stored.
    void setArmed(bool on);
    bool armed() const;

    struct State;  // what the hooks in the tables share with the recorder

  private:
    std::shared_ptr<State> s_;
};

}  // namespace recovery
