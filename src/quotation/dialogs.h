#pragma once
// How the quotation's rules talk to the person at the keyboard. The program shows these as
// modal message boxes captioned "Atenção"; tests answer them from a script. Texts are UTF-8 and
// may hold "\r" line breaks.

#include <string>
#include <string_view>

namespace quotation {

// Where a rule sends the keyboard focus: a table (`cdsItens`, `cdsItensDoLote`, `cdsFornec`) and
// the field whose control should take it. The window maps it to a grid column or an edit (and
// brings the page that holds it to the front).
struct FocusTarget {
    std::string table;
    std::string field;

    bool operator==(const FocusTarget&) const = default;
};

class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // Information icon, OK button.
    virtual void information(std::string_view text) = 0;
    // Warning icon, OK button.
    virtual void warning(std::string_view text) = 0;
    // Error icon, OK button.
    virtual void error(std::string_view text) = 0;
    // Question icon, Yes and No buttons; `defaultYes` picks the default button. True for Yes.
    virtual bool askYesNo(std::string_view text, bool defaultYes) = 0;
    // Moves the keyboard focus to the control of `target`.
    virtual void focus(const FocusTarget& target) = 0;
};

}  // namespace quotation
