/*
 * Keeps process-wide hooks for messages, sound, file dialogs and error boxes, each a global
 * pointer that falls back to a stderr or silent default when given null; only the file-dialog
 * runner has no default. The free functions such as MessageBoxA and PlaySoundMemory forward to
 * whichever hook is installed. MessagePrefix installs itself over the current box and restores it
 * when destroyed, so prefixes nest and must end in reverse order.
 */
#include "platform/platform.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/translate.h"

namespace {

class DefaultMessageBox final : public IMessageBox {
  public:
    int Show(const std::string& text, const std::string& caption, unsigned type) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        // Never a Yes nobody gave: a question is declined, and cancelled when it can be.
        switch (type & MB_TYPEMASK) {
            case MB_YESNO:
                return IDNO;
            case MB_YESNOCANCEL:
                return IDCANCEL;
            default:
                return IDOK;
        }
    }
};

class SilentPlayer final : public ISoundPlayer {
  public:
    bool PlayWav(const std::uint8_t*, std::size_t) override { return false; }
    std::string WhyNotPlayed() const override {
        return Tr("platform", "no hay ningún reproductor de sonido");
    }
};

class StderrErrorBox final : public IErrorBox {
  public:
    void Show(const std::string& message, const std::string& title) override {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
    }
};

// Defaults live as statics so the pointers below start valid; only gRunner may stay null.
DefaultMessageBox gDefaultBox;
SilentPlayer gSilentPlayer;
StderrErrorBox gStderrErrorBox;

IMessageBox* gBox = &gDefaultBox;
ISoundPlayer* gPlayer = &gSilentPlayer;
IFileDialogRunner* gRunner = nullptr;
IErrorBox* gErrorBox = &gStderrErrorBox;
std::string gExePath;

}  // namespace

bool TOpenDialog::Execute(FileDialogMode mode) {
    // With no runner installed, Execute returns false without showing anything.
    return gRunner != nullptr && gRunner->Run(*this, mode);
}

namespace platform {

void SetMessageBox(IMessageBox* box) {
    gBox = box ? box : &gDefaultBox;
}

// Remembers the current box before taking its place, so nested prefixes chain: with outer "a: "
// and inner "b: ", MessageBoxA("t") reaches the inner one, which passes "b: t" to the outer, which
// shows "a: b: t".
MessagePrefix::MessagePrefix(std::string prefix) : prefix_(std::move(prefix)), inner_(gBox) {
    gBox = this;
}
MessagePrefix::~MessagePrefix() {
    gBox = inner_;
}
int MessagePrefix::Show(const std::string& text, const std::string& caption, unsigned type) {
    return inner_->Show(prefix_ + text, caption, type);
}
void SetSoundPlayer(ISoundPlayer* player) {
    gPlayer = player ? player : &gSilentPlayer;
}
void SetFileDialogRunner(IFileDialogRunner* runner) {
    gRunner = runner;
}
void SetErrorBox(IErrorBox* box) {
    gErrorBox = box ? box : &gStderrErrorBox;
}
void SetExecutablePath(const std::string& path) {
    gExePath = path;
}
IErrorBox& ErrorBox() {
    return *gErrorBox;
}

std::string ErrorBoxText(const std::exception& e) {
    std::string text = e.what();
    // A period is added only where missing: "Disk full" becomes "Disk full.", and an empty text
    // becomes ".".
    if (text.empty() || text.back() != '.') text += '.';
    return text;
}

void ShowException(const std::exception& e) {
    gErrorBox->Show(ErrorBoxText(e), ApplicationTitle());
}

std::string ApplicationTitle() {
    // The executable's file name without extension: /usr/bin/quenvar-cli gives quenvar-cli; an
    // unknown path gives an empty title.
    return std::filesystem::path(ExecutablePath()).stem().string();
}

}  // namespace platform

int MessageBoxA(const std::string& text, const std::string& caption, unsigned type) {
    return gBox->Show(text, caption, type);
}

bool PlaySoundMemory(const std::uint8_t* data, std::size_t size) {
    return gPlayer->PlayWav(data, size);
}

bool PlaySoundSource(ISoundSource& source) {
    return gPlayer->PlaySource(source);
}

std::string SoundFailureText() {
    return gPlayer->WhyNotPlayed();
}

void StopSound() {
    gPlayer->Stop();
}

void ResumeSound() {
    gPlayer->Resume();
}

std::string ExecutablePath() {
    // A path set with SetExecutablePath wins; otherwise /proc/self/exe is read on each call, and
    // any error gives an empty string.
    if (!gExePath.empty()) return gExePath;
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}
