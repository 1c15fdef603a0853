#pragma once
// What the registration and proposal pages share: a caption over its edit at a fixed place (the
// pages keep the positions and widths of their design), the locked look of an edit, and the
// test of the page-entry focus.

#include <QLabel>
#include <QString>

#include "app/dbedit.h"

namespace controls {
class TEvDBDateEdit;
}

namespace app {

class TFPrincipal;

inline constexpr int kAlturaEdit = 21;
inline constexpr int kAbaixoDoRotulo = 15;  // from the caption's top to its edit's top

// A caption at (x, y) and, under it, an edit `largura` pixels wide whose refusals are told
// through the window's message boxes.
DBEdit* editComRotulo(TFPrincipal& janela, const QString& rotulo, int x, int y, int largura,
                      QWidget* parent);
// The caption placed over `edit` (its buddy).
QLabel* rotuloDe(QWidget* edit);
// Locked: read-only, no tab stop (a click still enters it), on the menu colour. Open: typing,
// tab stop, on the window colour.
void trava(DBEdit& edit, bool travado);
// The page-entry focus goes to an edit that is visible, enabled and not read-only.
bool podeDigitar(const DBEdit& edit);
bool podeDigitar(const controls::TEvDBDateEdit& edit);

}  // namespace app
