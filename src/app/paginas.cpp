/*
 * Places, finds and locks the edits of the registration and proposal pages. editComRotulo links
 * each caption to its edit as buddy. rotuloDe later finds the caption by scanning the parent's
 * direct child labels for that link. trava sets the read-only state, and podeDigitar reads it
 * back.
 */
#include "app/paginas.h"

#include <QApplication>

#include "app/tfprincipal.h"
#include "controls/edbdate.h"

namespace app {

DBEdit* editComRotulo(TFPrincipal& janela, const QString& rotulo, int x, int y, int largura,
                      QWidget* parent) {
    auto* l = new QLabel(rotulo, parent);
    l->move(x, y);
    auto* e = new DBEdit(janela.dialogos(), parent);
    // With y 40 the caption sits at 40 and the edit at 55, 21 pixels high.
    e->setGeometry(x, y + kAbaixoDoRotulo, largura, kAlturaEdit);
    l->setBuddy(e);
    return e;
}

QLabel* rotuloDe(QWidget* edit) {
    if (!edit->parentWidget()) return nullptr;
    // Only direct children are scanned, so a caption made under another parent is not found.
    for (QLabel* l : edit->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (l->buddy() == edit) return l;
    }
    return nullptr;
}

void trava(DBEdit& edit, bool travado) {
    edit.setReadOnly(travado);
    edit.setFocusPolicy(travado ? Qt::ClickFocus : Qt::StrongFocus);
    QPalette pal = edit.palette();
    // The menu colour of the desktop's palette, as menus are painted.
    pal.setColor(QPalette::Base, travado ? QApplication::palette("QMenu").color(QPalette::Window)
                                         : QApplication::palette().color(QPalette::Base));
    edit.setPalette(pal);
}

bool podeDigitar(const DBEdit& edit) {
    return edit.isVisible() && edit.isEnabled() && !edit.ReadOnly();
}

bool podeDigitar(const controls::TEvDBDateEdit& edit) {
    return edit.isVisible() && edit.isEnabled() && !edit.ReadOnly();
}

}  // namespace app
