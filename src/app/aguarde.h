#pragma once
// The wait window TFrmAguarde shown while a quotation file is copied in: borderless, on top of the
// other windows, 220/255 opaque, a message, a 12-frame animation, and once records are counted a
// 2-pixel progress line with a "k de n" counter. MostraAguarde shows, updates and closes it.

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "controls/egauge.h"

namespace app {

class TFrmAguarde : public QWidget {
    Q_OBJECT
  public:
    explicit TFrmAguarde(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;   // the message
    QLabel* LbRecNo = nullptr;  // "37 de 120"
    controls::TEvGauge* progresso = nullptr;
    // Frame of the animation on show (0 to 11).
    int quadroAtual() const { return quadro_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QTimer animacao_;
    std::vector<QPixmap> quadros_;
    int quadro_ = 0;
    QLabel* animador_ = nullptr;
};

// The one wait window, or null when none exists. Destroying it in any way empties the reference.
TFrmAguarde* FrmAguarde();
// Creates the hidden instance the program body starts with.
void criaFrmAguarde();

// Shows (`mostrar`) or closes the wait window with `texto` at `tamanhoFonte` points; a position or
// maximum above 0 shows the progress line and the counter, both 0 or less hide them. Lets pending
// window messages run, so that windows repaint and the animation moves during a long copy; while
// records are counted the screen is brought up to date at most every few hundredths of a second
// (the first and the last record always), which a person cannot tell from every record and which
// keeps long opens quick. Never fails.
void MostraAguarde(bool mostrar, const QString& texto, int posicao, int maximo, int tamanhoFonte);

}  // namespace app
