#include "app/aguarde.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <cmath>

namespace app {

namespace {

QPointer<TFrmAguarde> g_aguarde;
QElapsedTimer g_ultimaAtualizacao;
// The last call that reached the screen was counting records.
bool g_contandoAntes = false;
// Counting calls closer together than this only keep their numbers for the next update.
constexpr qint64 kIntervaloMs = 40;

QFont fonteBranca(int pontos) {
    QFont f(QStringLiteral("DejaVu Sans"), pontos);
    f.setBold(true);
    return f;
}

// Twelve dots on a ring, the brightest one turning a twelfth at each frame: the animation's
// pictures, drawn here rather than shipped. Every load makes a new wait window; the pictures are
// drawn once and kept until the application goes.
const std::vector<QPixmap>& quadrosAnimacao() {
    static std::vector<QPixmap> out;
    if (!out.empty()) return out;
    // Pictures must not outlive the application that made them.
    QObject::connect(qApp, &QObject::destroyed, [] { out.clear(); });
    for (int q = 0; q < 12; ++q) {
        QPixmap pm(48, 48);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int k = 0; k < 12; ++k) {
            const double a = (k * 30.0 - 90.0) * M_PI / 180.0;
            const int atras = (q - k + 12) % 12;  // 0: the lead dot
            const int alpha = std::max(40, 255 - atras * 30);
            p.setBrush(QColor(255, 255, 255, alpha));
            const double r = atras == 0 ? 4.5 : 3.5;
            p.drawEllipse(QPointF(24 + 17 * std::cos(a), 24 + 17 * std::sin(a)), r, r);
        }
        out.push_back(pm);
    }
    return out;
}

}  // namespace

TFrmAguarde::TFrmAguarde(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Aguarde..."));
    setFixedSize(352, 56);
    setWindowOpacity(220.0 / 255.0);

    // The pictures are drawn when the window is first shown: the program makes its wait window
    // as soon as the main window is up, long before the first load shows it.
    animador_ = new QLabel(this);
    animador_->setGeometry(6, 3, 48, 48);
    quadro_ = 5;
    animacao_.setInterval(100);
    connect(&animacao_, &QTimer::timeout, this, [this] {
        quadro_ = (quadro_ + 1) % 12;
        if (!quadros_.empty()) animador_->setPixmap(quadros_[static_cast<size_t>(quadro_)]);
    });
    animacao_.start();

    Label1 = new QLabel(QStringLiteral("Aguarde..."), this);
    Label1->setGeometry(43, 18, 302, 26);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(fonteBranca(12));

    LbRecNo = new QLabel(this);
    LbRecNo->setGeometry(300, 2, 48, 13);
    LbRecNo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LbRecNo->setFont(fonteBranca(8));
    LbRecNo->hide();

    for (QLabel* l : {Label1, LbRecNo}) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(pal);
    }

    progresso = new controls::TEvGauge(this);
    progresso->setAutoSize(false);
    progresso->setGaugeStyle(controls::TEvGauge::gsBar);
    progresso->setBevelStyle(controls::TEvGauge::bvNone);
    progresso->setBorderStyle(controls::TEvGauge::bsNone);
    progresso->setMargin(0);
    progresso->setBoxColor(QColor(0x80, 0xFF, 0x00));
    progresso->setColor(QColor(0x33, 0x34, 0x37));
    progresso->setFontColor(Qt::white);
    progresso->setProgress(0);
    progresso->setGeometry(2, 52, 349, 2);

    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TFrmAguarde::showEvent(QShowEvent* event) {
    if (quadros_.empty()) {
        quadros_ = quadrosAnimacao();
        animador_->setPixmap(quadros_[static_cast<size_t>(quadro_)]);
    }
    QWidget::showEvent(event);
}

void TFrmAguarde::paintEvent(QPaintEvent*) {
    // The background picture: a dark teal plate in the colours of the main window's title band,
    // on the button-face colour that shows at its rounded corners.
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, width(), 0);
    g.setColorAt(0, QColor(0x2E, 0x5E, 0x5E));
    g.setColorAt(1, QColor(0x40, 0x80, 0x80));
    p.setPen(QColor(0x25, 0x4B, 0x4B));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

TFrmAguarde* FrmAguarde() {
    return g_aguarde.data();
}

void criaFrmAguarde() {
    if (!g_aguarde) g_aguarde = new TFrmAguarde;
}

void MostraAguarde(bool mostrar, const QString& texto, int posicao, int maximo,
                   int tamanhoFonte) {
    try {
        const bool contando = maximo > 0 || posicao > 0;
        // Between the first and the last record, only a periodic update reaches the screen.
        // The clock is read once in 32 records: a load calls this for every record it copies.
        if (mostrar && contando && g_contandoAntes && posicao > 1 && posicao != maximo &&
            ((posicao & 31) != 0 || g_ultimaAtualizacao.elapsed() < kIntervaloMs) && g_aguarde &&
            g_aguarde->isVisible())
            return;
        g_ultimaAtualizacao.start();
        g_contandoAntes = mostrar && contando;

        if (mostrar) {
            if (!g_aguarde) g_aguarde = new TFrmAguarde;
            if (!(g_aguarde->windowFlags() & Qt::WindowStaysOnTopHint))
                g_aguarde->setWindowFlag(Qt::WindowStaysOnTopHint, true);
            g_aguarde->Label1->setFont(fonteBranca(tamanhoFonte));
            g_aguarde->Label1->setText(texto);
            g_aguarde->show();
        } else if (g_aguarde) {
            delete g_aguarde.data();
        }
        TFrmAguarde* w = g_aguarde.data();
        if (w) {
            if (contando) {
                w->progresso->show();
                w->LbRecNo->show();
            } else {
                w->progresso->hide();
                // Each under the gauge's own rules: a maximum of 0 is refused while the
                // minimum is 0, so the maximum stays.
                w->progresso->setMinValue(0);
                w->progresso->setMaxValue(0);
                w->progresso->setProgress(0);
                w->LbRecNo->hide();
                w->LbRecNo->clear();
            }
            if (maximo > 0) w->progresso->setMaxValue(maximo);
            if (posicao > 0) w->progresso->setProgress(posicao);
            if (w->progresso->isVisibleTo(w))
                w->LbRecNo->setText(QStringLiteral("%1 de %2")
                                        .arg(w->progresso->Progress())
                                        .arg(w->progresso->MaxValue()));
        }
        QCoreApplication::processEvents();
    } catch (...) {
        // The wait window never stops a load.
    }
}

}  // namespace app
