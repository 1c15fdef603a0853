#pragma once
// The title band: the banner text, white Arial 20 pt bold italic, on a horizontal gradient from
// #408080 to #53A6A7 inside a raised bump border.

#include <QWidget>

namespace app {

class PainelTitulo : public QWidget {
    Q_OBJECT
  public:
    explicit PainelTitulo(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
};

// The font the layouts and the banner are measured in (Arial, or its metric twin).
QFont fonteArial(int pontos);

}  // namespace app
