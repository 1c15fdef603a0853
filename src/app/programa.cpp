#include "app/programa.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <thread>

#include <fontconfig/fontconfig.h>

#include "app/aguarde.h"
#include "app/tfprincipal.h"
#include "recovery/disk.h"

namespace app {

namespace {

// Runs a task once, after the first paint of the watched window has gone through.
class PrimeiraPintura : public QObject {
  public:
    PrimeiraPintura(QWidget& w, std::function<void()> f) : QObject(&w), w_(w), f_(std::move(f)) {
        w.installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == &w_ && e->type() == QEvent::Paint) {
            w_.removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                const std::function<void()> f = std::move(f_);
                deleteLater();
                f();
            });
        }
        return false;
    }

  private:
    QWidget& w_;
    std::function<void()> f_;
};

// fontconfig reads its whole configuration (some fifty files under /etc/fonts) and the caches of
// the font folders the first time a text is measured, which the window does as soon as it is
// built. A thread of its own starts it first thing, so that the second processor does it while Qt
// loads its platform; the window waits for it before its first text. fontconfig keeps the first
// configuration loaded, but two threads loading at once would each read all of it: so nothing else
// may use fonts until `espera`.
class InicioFontes {
  public:
    InicioFontes() : t_([] { FcInit(); }) {}
    ~InicioFontes() { espera(); }
    InicioFontes(const InicioFontes&) = delete;
    InicioFontes& operator=(const InicioFontes&) = delete;
    void espera() {
        if (t_.joinable()) t_.join();
    }

  private:
    std::thread t_;
};

// A file manager passes one plain path (some pass a file URL).
QString caminhoDoArgumento(const QString& arg) {
    if (arg.startsWith(QStringLiteral("file:"))) {
        const QUrl url(arg);
        if (url.isLocalFile()) return url.toLocalFile();
    }
    return arg;
}

}  // namespace

void preparaAplicacao(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("prendal"));
    // The entry the menu and the file manager start us from (on Wayland, the window's app id).
    QGuiApplication::setDesktopFileName(QStringLiteral("prendal"));
    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    QLocale::setDefault(brasil);
    auto* t = new QTranslator(&app);
    if (t->load(brasil, QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(t);
    else
        delete t;
}

void depoisDaPrimeiraPintura(QWidget& janela, std::function<void()> tarefa) {
    new PrimeiraPintura(janela, std::move(tarefa));
}

bool abreDaLinhaDeComando(TFPrincipal& janela, const QStringList& args) {
    if (args.isEmpty()) return false;
    if (args.size() > 1) {
        janela.dialogos().information("Informe um único arquivo de cotação para abrir.");
        return false;
    }
    return janela.abreArquivo(caminhoDoArgumento(args.first()));
}

int executaPrograma(int argc, char** argv, std::function<void(QWidget&)> aoPintar) {
    InicioFontes fontes;
    QApplication app(argc, argv);
    preparaAplicacao(app);
    fontes.espera();

    AmbientePrincipal ambiente;
    ambiente.pastaRecuperacao = recovery::journalFolder();
    TFPrincipal janela(ambiente);
    depoisDaPrimeiraPintura(janela, [&janela, aoPintar = std::move(aoPintar)] {
        // Looking the icon up in the desktop's icon themes takes milliseconds that the first
        // window need not wait for; the task bar shows it a moment later. Likewise the wait
        // window (a load before this point makes its own).
        QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("prendal")));
        criaFrmAguarde();
        if (aoPintar) aoPintar(janela);
    });
    janela.show();

    // Qt has taken its own options out of argv by now.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // Once the window is up, so that the wait window and any message stand over it.
    if (!args.isEmpty())
        QTimer::singleShot(0, &janela, [&janela, args] { abreDaLinhaDeComando(janela, args); });
    const int rc = QApplication::exec();
    delete FrmAguarde();
    return rc;
}

}  // namespace app
