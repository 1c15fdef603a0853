#pragma once
// Handing a written proposal to the desktop's mail client as an attachment, through xdg-email
// (xdg-utils), which finds whichever client the desktop has set up.

#include <QString>
#include <QStringList>
#include <functional>

namespace printing {

// Runs a command and gives its exit code, or -1 when it cannot be started. A seam: tests fake it.
using CommandRunner = std::function<int(const QString& program, const QStringList& args)>;

// Runs `program` without a shell. A command still running after `waitMs` is taken as started well
// (a mail client opened by it may keep it waiting for as long as it stays open): it is left to
// run and 0 is returned; what it started outlives this program.
int runCommand(const QString& program, const QStringList& args, int waitMs = 5000);

enum class MailResult {
    Opened,        // the mail client opened a message with the file attached
    NoMailClient,  // nothing on this desktop opens mail (or xdg-email is missing)
    Failed,        // a mail client was found but did not open
};

// Opens a new message in the desktop's mail client with `file` attached.
MailResult attachToMail(const QString& file, const CommandRunner& run);

}  // namespace printing
