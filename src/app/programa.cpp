#include "app/programa.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

#include "app/aguarde.h"
#include "app/tfprincipal.h"

namespace app {

namespace {

// Calls back once, after the first paint of the watched window has gone through.
class PrimeiraPintura : public QObject {
  public:
    PrimeiraPintura(QWidget& w, std::function<void(QWidget&)> f)
        : QObject(&w), w_(w), f_(std::move(f)) {
        w.installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == &w_ && e->type() == QEvent::Paint && f_) {
            auto f = std::move(f_);
            f_ = nullptr;
            QTimer::singleShot(0, &w_, [f, this] { f(w_); });
        }
        return false;
    }

  private:
    QWidget& w_;
    std::function<void(QWidget&)> f_;
};

// The standard dialogs (the file dialog above all) speak Portuguese too.
void traduzQt(QApplication& app) {
    auto* t = new QTranslator(&app);
    if (t->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
                QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(t);
    else
        delete t;
}

// A file manager passes one plain path (some pass a file URL).
QString caminhoDoArgumento(const QString& arg) {
    if (arg.startsWith(QStringLiteral("file:"))) {
        const QUrl url(arg);
        if (url.isLocalFile()) return url.toLocalFile();
    }
    return arg;
}

}  // namespace

bool abreDaLinhaDeComando(TFPrincipal& janela, const QStringList& args) {
    if (args.isEmpty()) return false;
    if (args.size() > 1) {
        janela.dialogos().information("Informe um único arquivo de cotação para abrir.");
        return false;
    }
    return janela.abreArquivo(caminhoDoArgumento(args.first()));
}

int executaPrograma(int argc, char** argv, std::function<void(QWidget&)> aoPintar) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("prendal"));
    traduzQt(app);

    TFPrincipal janela;
    criaFrmAguarde();
    if (aoPintar) new PrimeiraPintura(janela, std::move(aoPintar));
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
