#pragma once
// What every prendal-cli command that opens a quotation shares: the core's messages on standard
// error, and the core itself assembled as the program assembles it.

#include <memory>
#include <string_view>

#include "files/filesystem.h"
#include "quotation/clock.h"
#include "quotation/dialogs.h"
#include "quotation/proposta.h"

namespace cli {

// The core's messages go to standard error in UTF-8, one per line ("\r" breaks become lines).
// Nobody is there to answer a question: it is printed and gets its default answer, or No when
// the command must never go on without a person's yes.
class ConsoleDialogs : public quotation::Dialogs {
  public:
    enum class Answers { Default, No };
    explicit ConsoleDialogs(Answers answers = Answers::Default) : answers_(answers) {}

    void information(std::string_view text) override;
    void warning(std::string_view text) override;
    void error(std::string_view text) override;
    bool askYesNo(std::string_view text, bool defaultYes) override;
    void focus(const quotation::FocusTarget&) override {}

  private:
    Answers answers_;
};

// The disk as prendal-cli uses it. With PRENDAL_CLI_PAUSA_MS set to a number of milliseconds,
// every step on the disk first prints a line "pausa: <step>" on standard error and waits that
// long, so that a test can interrupt a save between any two of its steps.
files::FileSystem& consoleFileSystem();

// The quotation core with every rule, as the program builds it.
struct Core {
    explicit Core(ConsoleDialogs::Answers answers = ConsoleDialogs::Answers::Default);
    ConsoleDialogs dialogs;
    quotation::SystemClock clock;
    quotation::Proposta p;
};

}  // namespace cli
