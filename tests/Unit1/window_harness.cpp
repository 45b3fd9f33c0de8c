/*
 * Implements the test doubles that the harness installs in the platform layer, and the harness
 * helpers that drive a real TForm1. The constructor installs the scripted boxes, dialogs, error
 * box and player. It points the executable path into the temporary folder and writes the names
 * file there before it creates the form, so the form finds them from its start. The destructor
 * destroys the form first and only then uninstalls them. The helpers write fixture files into the
 * same folder and deliver user input as QTest mouse and key events, or, for Open, through the
 * dialog script.
 */
#include "window_harness.h"

#include <QAbstractButton>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "trformato/soundnames.h"

int ScriptedMessageBox::Show(const std::string& text, const std::string& caption, unsigned type) {
    shown.push_back({text, caption, type});
    // Masking off the icon and default-button bits keeps MB_YESNO | MB_DEFBUTTON2 counted as a
    // question.
    const unsigned buttons = type & MB_TYPEMASK;
    if (buttons != MB_YESNO && buttons != MB_YESNOCANCEL) return IDOK;
    if (answers.empty()) return buttons == MB_YESNO ? IDNO : IDCANCEL;
    int answer = answers.front();
    answers.pop_front();
    return answer;
}

bool ScriptedFileDialogs::Run(TOpenDialog& dialog, FileDialogMode mode) {
    // This is recorded before the choice overwrites FileName, so `proposed` is the name the form
    // offered, not the one chosen.
    shown.push_back({dialog.Title, dialog.Filter, dialog.FileName, mode});
    if (choices.empty()) return false;
    std::optional<std::string> choice = choices.front();
    choices.pop_front();
    // A queued nullopt cancels one dialog and uses up its entry. An empty string is returned as a
    // choice, not as a cancel.
    if (!choice) return false;
    dialog.FileName = *choice;
    return true;
}

bool HoldingPlayer::PlayWav(const std::uint8_t*, std::size_t) {
    ++calls;
    // Polls every 10 ms, up to 500 times. Once stopped, the flag stays set until Resume, so later
    // calls also return false at once and count in stoppedCalls.
    for (int i = 0; i < 500 && !stopped; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (stopped) ++stoppedCalls;
    return !stopped;
}

void RecordingErrorBox::Show(const std::string& message, const std::string& title) {
    shown.push_back({message, title});
}

WindowHarness::WindowHarness() {
    platform::SetMessageBox(&boxes);
    platform::SetFileDialogRunner(&dialogs);
    platform::SetErrorBox(&errors);
    platform::SetSoundPlayer(&player);
    platform::SetExecutablePath(dir / "quenvar");
    WriteNames(NamesFile());
    // The window's settings go to a folder of the test's own.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir / "config"));
    qputenv("HOME", QByteArray::fromStdString(dir / "home"));
    form = std::make_unique<TForm1>();
    form->show();
    // A window that is never exposed only prints a warning, and the harness goes on.
    if (!QTest::qWaitForWindowExposed(form.get())) std::fprintf(stderr, "window not exposed\n");
}

WindowHarness::~WindowHarness() {
    // The form is reset while the doubles are still installed, so its teardown never meets null
    // platform hooks.
    form.reset();
    platform::SetExecutablePath("");
    platform::SetSoundPlayer(nullptr);
    platform::SetErrorBox(nullptr);
    platform::SetFileDialogRunner(nullptr);
    platform::SetMessageBox(nullptr);
}

fx::Bytes WindowHarness::NamesFile() {
    std::string text;
    for (int i = 0; i < SlotCount; ++i) {
        char head[16];  // room for any int, so that no build warns of truncation
        // For example, i = 7 gives "0007 NAME_7\r\n", and slot 3 gives the line "0003 \r\n".
        std::snprintf(head, sizeof head, "%04d ", i);
        text += head;
        if (i == 4)
            text += "Ca\xF1\xF3n \x80";  // Windows-1252: n tilde, o acute, euro sign
        else if (i != 3)
            text += "NAME_" + std::to_string(i);
        text += "\r\n";
    }
    text += "/FIN\r\n";
    return fx::Bytes(text.begin(), text.end());
}

std::string WindowHarness::NamesPath() const {
    return dir / SoundNamesFile;
}

void WindowHarness::WriteNames(const fx::Bytes& contents) const {
    fx::WriteFile(NamesPath(), contents);
}

void WindowHarness::RemoveNames() const {
    std::filesystem::remove(NamesPath());
}

std::string WindowHarness::WriteLevel(const std::string& name, const fx::Spec& spec) const {
    fx::WriteFile(dir / name, fx::Build(spec).Bytes);
    return dir / name;
}

std::string WindowHarness::WriteBytes(const std::string& name, const fx::Bytes& bytes) const {
    fx::WriteFile(dir / name, bytes);
    return dir / name;
}

void WindowHarness::Open(const std::string& path) {
    // Queued for the next file dialog the command runs. If the command shows none, the choice
    // waits for a later dialog.
    dialogs.choices.push_back(path);
    form->N1->trigger();
}

void WindowHarness::ClickRow(QListWidget* list, int row) {
    QListWidgetItem* item = list->item(row);
    if (item == nullptr) {
        std::fprintf(stderr, "no line %d in %s\n", row, qPrintable(list->objectName()));
        return;
    }
    // Rows outside the viewport, such as row 369 of a 97-pixel list, have no clickable rectangle
    // until scrolled into view.
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

void WindowHarness::ClickSlot(int row) {
    ClickRow(form->ListBox2, row);
}
void WindowHarness::ClickSample(int row) {
    ClickRow(form->ListBox3, row);
}

void WindowHarness::Click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

void WindowHarness::Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    // Ctrl+A then Backspace clears the old text, so the typing replaces it instead of appending.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

QStringList WindowHarness::Lines(const QListWidget* list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
}

void WindowHarness::CloseWindow() {
    // Going through the window handle delivers a close event that the form may refuse, as a title
    // bar button would.
    form->windowHandle()->close();
}

bool WindowHarness::DropFile(QWidget* onto, const std::string& path) {
    const QPoint at = onto->mapTo(form.get(), onto->rect().center());
    // The widget that receives the drag: the one under the point, or the first of its
    // parents that takes drops.
    QWidget* target = form->childAt(at);
    if (target == nullptr) target = form.get();
    while (!target->isWindow() && !target->acceptDrops()) target = target->parentWidget();
    if (!target->acceptDrops()) return false;
    const QPointF pos = target->mapFrom(form.get(), at);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QDragEnterEvent enter(pos.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(pos.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &move);
    if (!move.isAccepted()) {
        // A refused move ends the drag with a leave event, as a real drag does.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(target, &leave);
        return false;
    }
    QDropEvent drop(pos, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &drop);
    // Runs the work the drop handler posted, so its command has finished before the caller checks.
    QCoreApplication::processEvents();
    return drop.isAccepted();
}
