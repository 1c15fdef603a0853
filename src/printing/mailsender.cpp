#include "printing/mailsender.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace printing {

int runCommand(const QString& program, const QStringList& args, int waitMs) {
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(args);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        return -1;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
    timer.start(waitMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (process->state() != QProcess::NotRunning) {
        // Let it go when it ends on its own. Should the program end first, only this process is
        // stopped: a mail client it started goes on.
        process->setParent(QCoreApplication::instance());
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return 0;
    }
    const int code = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    delete process;
    return code;
}

MailResult attachToMail(const QString& file, const CommandRunner& run) {
    const int code = run(QStringLiteral("xdg-email"), {QStringLiteral("--attach"), file});
    // xdg-email exits with 3 when no method to open mail exists on this desktop.
    if (code == 0) return MailResult::Opened;
    if (code == 3 || code == -1) return MailResult::NoMailClient;
    return MailResult::Failed;
}

}  // namespace printing
