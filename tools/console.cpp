/*
 * Sends the quotation core's messages to standard error and picks the disk that prendal-cli works
 * on. Core builds the dialogs, clock and Proposta together, then assembles the quotation. The file
 * system is either the plain local disk or a wrapper that announces and delays each disk step.
 */
#include "console.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "montagem/montagem.h"

namespace cli {

namespace {

void say(std::string_view text) {
    std::string line(text);
    for (char& c : line) {
        // Turning "\r" into "\n" gives each break its own line on standard error.
        if (c == '\r') c = '\n';
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    // Flushing at once keeps each message ahead of a pause's sleep, so a test sees it before the
    // step runs.
    std::fflush(stderr);
}

// The local disk, pausing before every step.
class PausingFileSystem : public files::LocalFileSystem {
  public:
    explicit PausingFileSystem(int ms) : ms_(ms) {}

    files::FileResult readFile(const std::string& path, std::string& out) const override {
        pause("ler");
        return LocalFileSystem::readFile(path, out);
    }
    files::FileResult writeNewFile(const std::string& folder, const std::string& prefix,
                                   std::string_view bytes, std::string& created) override {
        pause("gravar arquivo novo");
        return LocalFileSystem::writeNewFile(folder, prefix, bytes, created);
    }
    files::FileResult rename(const std::string& from, const std::string& to) override {
        pause("renomear");
        return LocalFileSystem::rename(from, to);
    }
    files::FileResult remove(const std::string& path) override {
        pause("excluir");
        return LocalFileSystem::remove(path);
    }
    files::FileResult syncFolder(const std::string& folder) override {
        pause("gravar pasta");
        return LocalFileSystem::syncFolder(folder);
    }

  private:
    void pause(const char* step) const {
        say(std::string("pausa: ") + step);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms_));
    }
    int ms_;
};

}  // namespace

void ConsoleDialogs::information(std::string_view text) {
    say(text);
}
void ConsoleDialogs::warning(std::string_view text) {
    say(text);
}
void ConsoleDialogs::error(std::string_view text) {
    say(text);
}
bool ConsoleDialogs::askYesNo(std::string_view text, bool defaultYes) {
    say(text);
    // Under Answers::No this is always false, whatever defaultYes says.
    return answers_ == Answers::Default && defaultYes;
}

files::FileSystem& consoleFileSystem() {
    // Being static, the variable is read only on the first call, and the delay is fixed from then
    // on. A value atoi cannot parse gives 0 ms, so steps print but do not wait.
    static const char* pause = std::getenv("PRENDAL_CLI_PAUSA_MS");
    if (pause && *pause) {
        static PausingFileSystem pausing(std::atoi(pause));
        return pausing;
    }
    static files::LocalFileSystem local;
    return local;
}

Core::Core(ConsoleDialogs::Answers answers)
    : dialogs(answers), p(dialogs, clock, consoleFileSystem()) {
    montagem::montaProposta(p);
}

}  // namespace cli
