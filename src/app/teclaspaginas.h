#pragma once
// EditCodigoKeyDown, the keys shared by every edit of the registration and proposal pages (the
// date edit included): Enter or Down moves the focus to the next control that is a tab stop, Up
// to the previous one. The key is not consumed, so the edit still handles it afterwards.

#include <QObject>

class QWidget;

namespace app {

class EditCodigoKeyDown : public QObject {
    Q_OBJECT
  public:
    explicit EditCodigoKeyDown(QObject* parent = nullptr) : QObject(parent) {}
    // The edit's key presses pass through here first.
    void instala(QWidget* edit);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The next (or previous) control of `de`'s window in the focus chain that takes the focus with
// Tab: visible, enabled, a tab stop. Null when there is none.
QWidget* proximaParada(QWidget* de, bool frente);

}  // namespace app
