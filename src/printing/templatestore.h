#pragma once
// Where the layout templates PRENDAL.LAY1 to PRENDAL.LAY4 live: read beside the program first,
// then in the user's data folder (~/.local/share/prendal); written beside the program only when
// the caller says that folder is the program's to write (not an installed program), else in the
// user's data folder, made at the first save. Files go through the program's file seam and are
// saved through a temporary file renamed into place, so a failed save leaves the old file whole.

#include <QString>
#include <memory>
#include <stdexcept>

#include "files/filesystem.h"
#include "printing/report.h"

namespace printing {

class ProposalReports;

// A template that cannot be read, used or written. what() is the message for the person, in
// Portuguese (UTF-8), naming the file and the reason.
class TemplateError : public std::runtime_error {
  public:
    explicit TemplateError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

  private:
    QString message_;
};

struct TemplateFolders {
    QString program;  // the program's own folder
    QString user;     // the user's data folder
    bool programWritable = false;
};

// The user's data folder for templates: the generic data location followed by "/prendal".
QString userTemplateFolder();

class TemplateStore {
  public:
    TemplateStore(TemplateFolders folders, files::FileSystem& fs)
        : folders_(std::move(folders)), fs_(fs) {}

    // "PRENDAL.LAY1" to "PRENDAL.LAY4".
    static QString fileName(int n);

    // The template of layout n that a print uses: beside the program, else in the user's data
    // folder; empty when there is none.
    QString find(int n) const;
    // Reads and checks a template. Throws TemplateError.
    std::unique_ptr<Report> read(const QString& path) const;
    // Loads layout n's template over its definition in `reports` when one exists, and returns
    // whether it did. A template that cannot be used throws TemplateError and leaves `reports`
    // as it was.
    bool load(int n, ProposalReports& reports) const;

    // Where a save of layout n goes.
    QString savePath(int n) const;
    // Saves `report` as layout n's template and returns the file written. Throws TemplateError;
    // a failed save leaves any older file as it was.
    QString save(int n, const Report& report);

    const TemplateFolders& folders() const { return folders_; }

  private:
    TemplateFolders folders_;
    files::FileSystem& fs_;
};

}  // namespace printing
