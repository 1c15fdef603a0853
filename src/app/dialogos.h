#pragma once
// How the program talks to the person: every message of the core, the rules and the controls goes
// through quotation::Dialogs. DialogosMensagem shows them as modal message boxes captioned
// "Atenção" with Portuguese buttons; DialogosJanela is what the main window hands to the core: it
// closes the wait window before any message (a stay-on-top window must never hide a question),
// passes the message on, and moves the keyboard focus where a rule asks.

#include <QString>
#include <functional>

#include "quotation/dialogs.h"

class QWidget;

namespace app {

inline const QString kCaptionAtencao = QStringLiteral("Atenção");

// "\r" and "\r\n" line breaks of the core's texts as the message box shows them.
QString textoMensagem(std::string_view utf8);

class DialogosMensagem : public quotation::Dialogs {
  public:
    explicit DialogosMensagem(QWidget* parent) : parent_(parent) {}

    void information(std::string_view text) override;
    void warning(std::string_view text) override;
    void error(std::string_view text) override;
    bool askYesNo(std::string_view text, bool defaultYes) override;
    // The focus is the window's business (DialogosJanela); a message box moves nothing.
    void focus(const quotation::FocusTarget&) override {}

  private:
    QWidget* parent_;
};

class DialogosJanela : public quotation::Dialogs {
  public:
    // `destino` shows the messages (message boxes, or a script in tests); not owned.
    DialogosJanela(quotation::Dialogs& destino, std::function<void()> antesDaMensagem,
                   std::function<void(const quotation::FocusTarget&)> foca)
        : destino_(destino), antes_(std::move(antesDaMensagem)), foca_(std::move(foca)) {}

    void information(std::string_view text) override;
    void warning(std::string_view text) override;
    void error(std::string_view text) override;
    bool askYesNo(std::string_view text, bool defaultYes) override;
    void focus(const quotation::FocusTarget& target) override;

  private:
    quotation::Dialogs& destino_;
    std::function<void()> antes_;
    std::function<void(const quotation::FocusTarget&)> foca_;
};

// Runs a handler of the window: a silent abort ends it quietly (the rule that refused has already
// said why, or had nothing to say); any other failure ends it with its reason in an error box.
// Nothing escapes into the event loop.
void protegido(quotation::Dialogs& dialogs, const std::function<void()>& handler);

}  // namespace app
