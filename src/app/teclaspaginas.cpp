/*
 * Moves focus on Return, Enter, Down and Up in the edits the filter is installed on, the way Tab
 * and Shift+Tab would. proximaParada walks the focus chain to the next widget that takes tab
 * focus. The filter moves focus there but returns false, so the edit still receives the key.
 */
#include "app/teclaspaginas.h"

#include <QKeyEvent>
#include <QWidget>

namespace app {

QWidget* proximaParada(QWidget* de, bool frente) {
    QWidget* janela = de->window();
    for (QWidget* w = frente ? de->nextInFocusChain() : de->previousInFocusChain(); w && w != de;
         w = frente ? w->nextInFocusChain() : w->previousInFocusChain()) {
        // Widgets of other windows, and widgets with a focus proxy, are passed over. The walk ends
        // back at `de` with null.
        if (w->window() != janela || w->focusProxy()) continue;
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() &&
            w->isVisibleTo(janela))
            return w;
    }
    return nullptr;
}

void EditCodigoKeyDown::instala(QWidget* edit) {
    edit->installEventFilter(this);
}

bool EditCodigoKeyDown::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* edit = qobject_cast<QWidget*>(watched);
    if (!edit) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool frente = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down;
    if (!frente && key != Qt::Key_Up) return false;
    if (QWidget* alvo = proximaParada(edit, frente))
        alvo->setFocus(frente ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return false;
}

}  // namespace app
