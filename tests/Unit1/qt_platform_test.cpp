// The Qt versions of the platform layer: message boxes, the file dialog, the error box and
// the player that keeps the window painted while a sample plays.
#include "Unit1/qt_platform.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <thread>

#include "fixtures/fixtures.h"
#include "audio/sdl_player.h"
#include "window_harness.h"

namespace {

// Runs act on the first modal dialog of type T that appears while the caller blocks.
template <class T>
class WhenShown {
  public:
    explicit WhenShown(std::function<void(T*)> act) : act_(std::move(act)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
                poll_.stop();
                seen_ = true;
                act_(w);
            }
        });
        poll_.start(5);
    }
    bool Seen() const { return seen_; }

  private:
    std::function<void(T*)> act_;
    QTimer poll_;
    bool seen_ = false;
};

}  // namespace

class QtPlatformTest : public QObject {
    Q_OBJECT

  private slots:
    void nameFilters_data();
    void nameFilters();
    void messageBox_data();
    void messageBox();
    void questionBoxSpeaksSpanish();
    void errorBox();
    void fileDialogChoosesNewFile_data();
    void fileDialogChoosesNewFile();
    void fileDialogCancelled();
    void fileDialogKeepsNoSettings();
    void backgroundPlayerKeepsWindowThreadRunning();
    void backgroundPlayerDropsInputAndStopsOnEscape();
    void backgroundPlayerStopsOnItsButton();
    void backgroundPlayerStopIsKeptUntilResumed();
    void backgroundPlayerSurvivesAFailingPlayer();
    void backgroundPlayerWithSdl();
    void sdlPlayerStops();
};

void QtPlatformTest::nameFilters_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("open") << "Tomb Raider 4 (*.tr4)|*.tr4" << QStringList{"Tomb Raider 4 (*.tr4)"};
    QTest::newRow("add") << "*.ADPCM Wav File|*.wav" << QStringList{"*.ADPCM Wav File (*.wav)"};
    QTest::newRow("extract") << "Wav Files(*.wav)|*.wav" << QStringList{"Wav Files(*.wav)"};
    QTest::newRow("none") << "" << QStringList{};
    QTest::newRow("two pairs, two patterns")
        << "Niveles|*.tr4;*.tr2|Todo|*" << QStringList{"Niveles (*.tr4 *.tr2)", "Todo (*)"};
}

void QtPlatformTest::nameFilters() {
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(NameFiltersOf(filter.toStdString()), expected);
}

void QtPlatformTest::messageBox_data() {
    QTest::addColumn<unsigned>("type");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("press");
    QTest::addColumn<int>("answer");
    QTest::newRow("yes/no answered yes")
        << unsigned(MB_YESNO) << int(QMessageBox::NoIcon) << int(QMessageBox::Yes | QMessageBox::No)
        << int(QMessageBox::Yes) << int(IDYES);
    QTest::newRow("yes/no answered no")
        << unsigned(MB_YESNO) << int(QMessageBox::NoIcon) << int(QMessageBox::Yes | QMessageBox::No)
        << int(QMessageBox::No) << int(IDNO);
    const int yesNoCancel = int(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QTest::newRow("yes/no/cancel answered yes")
        << unsigned(MB_YESNOCANCEL) << int(QMessageBox::NoIcon) << yesNoCancel
        << int(QMessageBox::Yes) << int(IDYES);
    QTest::newRow("yes/no/cancel answered no")
        << unsigned(MB_YESNOCANCEL) << int(QMessageBox::NoIcon) << yesNoCancel
        << int(QMessageBox::No) << int(IDNO);
    QTest::newRow("yes/no/cancel cancelled")
        << unsigned(MB_YESNOCANCEL | MB_ICONQUESTION) << int(QMessageBox::Question) << yesNoCancel
        << int(QMessageBox::Cancel) << int(IDCANCEL);
    QTest::newRow("warning") << unsigned(MB_ICONWARNING | MB_OK) << int(QMessageBox::Warning)
                             << int(QMessageBox::Ok) << int(QMessageBox::Ok) << int(IDOK);
    QTest::newRow("error icon") << unsigned(MB_ICONERROR | MB_OK) << int(QMessageBox::Critical)
                                << int(QMessageBox::Ok) << int(QMessageBox::Ok) << int(IDOK);
    QTest::newRow("plain") << unsigned(MB_OK) << int(QMessageBox::NoIcon) << int(QMessageBox::Ok)
                           << int(QMessageBox::Ok) << int(IDOK);
}

void QtPlatformTest::messageBox() {
    QFETCH(unsigned, type);
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, press);
    QFETCH(int, answer);
    QString text, title;
    int shownIcon = -1, shownButtons = -1;
    bool owned = true;
    WhenShown<QMessageBox> script([&](QMessageBox* box) {
        text = box->text();
        title = box->windowTitle();
        shownIcon = box->icon();
        shownButtons = int(box->standardButtons());
        owned = box->parentWidget() != nullptr;
        box->button(QMessageBox::StandardButton(press))->click();
    });
    QtMessageBox boxes;
    const int result = boxes.Show(
        "¿Desea silenciar todos los sonidos? ADVERTENCIA: Los valores tendrán", "SILENCIAR", type);
    QVERIFY(script.Seen());
    QCOMPARE(result, answer);
    QCOMPARE(text, QStringLiteral(
                       "¿Desea silenciar todos los sonidos? ADVERTENCIA: Los valores tendrán"));
    QCOMPARE(title, QStringLiteral("SILENCIAR"));
    QCOMPARE(shownIcon, icon);
    QCOMPARE(shownButtons, buttons);
    QVERIFY(!owned);
}

// The buttons read as the rest of the program; Escape cancels a box that can be cancelled.
void QtPlatformTest::questionBoxSpeaksSpanish() {
    QStringList texts;
    WhenShown<QMessageBox> script([&](QMessageBox* box) {
        for (auto b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
            texts << box->button(b)->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    QtMessageBox boxes;
    QCOMPARE(boxes.Show("¿Guardar los cambios en nivel.tr4?", "Quenvar", MB_YESNOCANCEL),
             int(IDCANCEL));
    QVERIFY(script.Seen());
    QCOMPARE(texts,
             (QStringList{QStringLiteral("Sí"), QStringLiteral("No"), QStringLiteral("Cancelar")}));
}

void QtPlatformTest::errorBox() {
    QString text, title;
    int icon = -1, buttons = -1;
    WhenShown<QMessageBox> script([&](QMessageBox* box) {
        text = box->text();
        title = box->windowTitle();
        icon = box->icon();
        buttons = int(box->standardButtons());
        box->button(QMessageBox::Ok)->click();
    });
    QtErrorBox box;
    box.Show("'x' is not a valid integer value.", "quenvar");
    QVERIFY(script.Seen());
    QCOMPARE(text, QStringLiteral("'x' is not a valid integer value."));
    QCOMPARE(title, QStringLiteral("quenvar"));
    QCOMPARE(icon, int(QMessageBox::Critical));
    QCOMPARE(buttons, int(QMessageBox::Ok));
}

void QtPlatformTest::fileDialogChoosesNewFile_data() {
    QTest::addColumn<FileDialogMode>("mode");
    QTest::addColumn<int>("accept");
    QTest::newRow("open") << FileDialogMode::Open << int(QFileDialog::AcceptOpen);
    QTest::newRow("save") << FileDialogMode::Save << int(QFileDialog::AcceptSave);
}

// Either mode takes a name that does not exist yet and asks nothing about replacing one
// that does; a save dialog is what lets a desktop's own dialog take a new name at all.
void QtPlatformTest::fileDialogChoosesNewFile() {
    QFETCH(FileDialogMode, mode);
    QFETCH(int, accept);
    fx::TempDir dir;
    fx::WriteFile(dir / "viejo.tr4", fx::Bytes{1});
    TOpenDialog dialog;
    dialog.Title = "Abrir Archivo Tr";
    dialog.Filter = "Tomb Raider 4 (*.tr4)|*.tr4";
    dialog.FileName = dir / "viejo.tr4";
    QString title, directory;
    QStringList filters, proposed;
    QFileDialog::FileMode fileMode = QFileDialog::Directory;
    int acceptMode = -1;
    bool confirmsOverwrite = true;
    WhenShown<QFileDialog> script([&](QFileDialog* box) {
        title = box->windowTitle();
        filters = box->nameFilters();
        proposed = box->selectedFiles();
        directory = box->directory().absolutePath();
        fileMode = box->fileMode();
        acceptMode = int(box->acceptMode());
        confirmsOverwrite = !box->testOption(QFileDialog::DontConfirmOverwrite);
        box->selectFile(QString::fromStdString(dir / "nuevo.tr4"));  // does not exist
        static_cast<QDialog*>(box)->accept();  // as the dialog's Open button does
    });
    QtFileDialogRunner runner;
    QVERIFY(runner.Run(dialog, mode));
    QVERIFY(script.Seen());
    QCOMPARE(acceptMode, accept);
    QVERIFY(!confirmsOverwrite);
    QCOMPARE(title, QStringLiteral("Abrir Archivo Tr"));
    QCOMPARE(filters, QStringList{"Tomb Raider 4 (*.tr4)"});
    QCOMPARE(directory, QString::fromStdString(dir.Path()));
    QCOMPARE(proposed, QStringList{QString::fromStdString(dir / "viejo.tr4")});
    QCOMPARE(fileMode, QFileDialog::AnyFile);
    QCOMPARE(dialog.FileName, dir / "nuevo.tr4");
    QCOMPARE(dialog.Title, std::string("Abrir Archivo Tr"));
}

void QtPlatformTest::fileDialogCancelled() {
    TOpenDialog dialog;
    dialog.FileName = "41";
    WhenShown<QFileDialog> script([](QFileDialog* box) { box->reject(); });
    QtFileDialogRunner runner;
    QVERIFY(!runner.Run(dialog, FileDialogMode::Open));
    QVERIFY(script.Seen());
    QCOMPARE(dialog.FileName, std::string("41"));
}

// main() points the user's configuration folder at an empty temporary folder before the
// application starts; using the dialogs must leave it empty.
void QtPlatformTest::fileDialogKeepsNoSettings() {
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    QVERIFY(config.endsWith(QLatin1String("config")));
    fx::TempDir dir;
    for (FileDialogMode mode : {FileDialogMode::Open, FileDialogMode::Save}) {
        TOpenDialog dialog;
        dialog.FileName = dir / "nivel.tr4";
        WhenShown<QFileDialog> script([&](QFileDialog* box) {
            box->selectFile(QString::fromStdString(dir / "otro.tr4"));
            static_cast<QDialog*>(box)->accept();
        });
        QtFileDialogRunner runner;
        QVERIFY(runner.Run(dialog, mode));
        QVERIFY(script.Seen());
    }
    QDir folder(config);
    QVERIFY(folder.exists());
    QCOMPARE(
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList());
}

namespace {

// A small window to aim input at while a sound plays.
struct InputTargets {
    QWidget window;
    QPushButton* button = new QPushButton(QStringLiteral("Aplicar"), &window);
    QPushButton* stopButton = new QPushButton(QStringLiteral("Play >"), &window);
    QLineEdit* edit = new QLineEdit(&window);
    QAction* shortcut = new QAction(&window);
    int clicks = 0, stopClicks = 0, shortcuts = 0;
    InputTargets() {
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w : std::initializer_list<QWidget*>{button, stopButton, edit})
            layout->addWidget(w);
        stopButton->setProperty(StopsSoundProperty, true);
        shortcut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
        window.addAction(shortcut);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        QObject::connect(stopButton, &QPushButton::clicked, [this] { ++stopClicks; });
        QObject::connect(shortcut, &QAction::triggered, [this] { ++shortcuts; });
        window.show();
        QApplication::setActiveWindow(&window);
        edit->setFocus();
    }
};

}  // namespace

// While a sound plays, clicks, typing and shortcuts are dropped, not kept for later;
// Escape stops the sound at once.
void QtPlatformTest::backgroundPlayerDropsInputAndStopsOnEscape() {
    InputTargets t;
    QVERIFY(QTest::qWaitForWindowActive(&t.window));
    // The shortcut works while nothing plays.
    QTest::keyClick(t.edit, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(t.shortcuts, 1);
    HoldingPlayer inner;
    BackgroundSoundPlayer player(inner);
    QTimer::singleShot(20, [&] {
        QTest::mouseClick(t.button, Qt::LeftButton);
        QTest::keyClicks(t.edit, QStringLiteral("abc"));
        QTest::keyClick(t.edit, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(t.edit, Qt::Key_Escape);
    });
    const std::uint8_t wav[4] = {};
    QVERIFY(!player.PlayWav(wav, sizeof wav));
    QCOMPARE(inner.stoppedCalls.load(), 1);
    QCoreApplication::processEvents();  // nothing was kept to be handled later
    QCOMPARE(t.clicks, 0);
    QCOMPARE(t.edit->text(), QString());
    QCOMPARE(t.shortcuts, 1);
    // Input works again once the sound has ended.
    QTest::mouseClick(t.button, Qt::LeftButton);
    QCOMPARE(t.clicks, 1);
}

// A left click on the marked button stops the sound without clicking it; other buttons
// of the mouse on it do not.
void QtPlatformTest::backgroundPlayerStopsOnItsButton() {
    InputTargets t;
    HoldingPlayer inner;
    BackgroundSoundPlayer player(inner);
    bool stoppedByRightClick = true;
    QTimer::singleShot(20, [&] {
        QTest::mouseClick(t.stopButton, Qt::RightButton);
        QTest::mouseClick(t.stopButton, Qt::MiddleButton);
        stoppedByRightClick = inner.stopped;
        QTest::mouseClick(t.stopButton, Qt::LeftButton);
    });
    const std::uint8_t wav[4] = {};
    QVERIFY(!player.PlayWav(wav, sizeof wav));
    QVERIFY(!stoppedByRightClick);
    QCOMPARE(inner.stoppedCalls.load(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(t.stopClicks, 0);
}

// A command playing several sounds stops as a whole: after Stop nothing plays until
// Resume.
void QtPlatformTest::backgroundPlayerStopIsKeptUntilResumed() {
    HoldingPlayer inner;
    BackgroundSoundPlayer player(inner);
    const std::uint8_t wav[4] = {};
    player.Stop();
    QVERIFY(!player.PlayWav(wav, sizeof wav));
    QVERIFY(!player.PlayWav(wav, sizeof wav));
    QCOMPARE(inner.calls.load(), 0);
    player.Resume();
    QTimer::singleShot(20, [&] { player.Stop(); });
    QVERIFY(!player.PlayWav(wav, sizeof wav));
    QCOMPARE(inner.calls.load(), 1);
    QCOMPARE(inner.stoppedCalls.load(), 1);
}

namespace {

class ThrowingPlayer final : public ISoundPlayer {
  public:
    bool PlayWav(const std::uint8_t*, std::size_t) override { throw std::bad_alloc(); }
};

}  // namespace

// An exception on the worker thread is a sound that could not be played, not the end of
// the program.
void QtPlatformTest::backgroundPlayerSurvivesAFailingPlayer() {
    ThrowingPlayer inner;
    BackgroundSoundPlayer player(inner);
    const std::uint8_t wav[4] = {};
    QVERIFY(!player.PlayWav(wav, sizeof wav));
    QVERIFY(!player.PlayWav(wav, sizeof wav));
}

namespace {

// Plays for as long as it takes the window thread to handle a timer, up to two seconds.
class WaitingPlayer final : public ISoundPlayer {
  public:
    std::atomic<bool> timerFired{false};
    bool sawTimerWhilePlaying = false;
    std::thread::id thread;
    std::size_t size = 0;
    bool PlayWav(const std::uint8_t*, std::size_t n) override {
        thread = std::this_thread::get_id();
        size = n;
        for (int i = 0; i < 400 && !timerFired; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sawTimerWhilePlaying = timerFired;
        return false;
    }
};

}  // namespace

void QtPlatformTest::backgroundPlayerKeepsWindowThreadRunning() {
    WaitingPlayer inner;
    BackgroundSoundPlayer player(inner);
    QTimer::singleShot(10, [&] { inner.timerFired = true; });
    const std::uint8_t wav[3] = {1, 2, 3};
    QCOMPARE(player.PlayWav(wav, sizeof wav), false);  // the inner player's answer
    QVERIFY(inner.sawTimerWhilePlaying);
    QVERIFY(inner.thread != std::this_thread::get_id());
    QCOMPARE(inner.size, std::size_t(3));
}

// The composition the program installs: the SDL player on the worker thread. A sound of
// a fifth of a second plays to its end while the window thread goes on handling events.
void QtPlatformTest::backgroundPlayerWithSdl() {
    SdlSoundPlayer sdl;
    BackgroundSoundPlayer player(sdl);
    bool timerFired = false;
    QTimer::singleShot(20, [&] { timerFired = true; });
    const fx::Bytes wav = fx::Wav(4410, 22050, 3);
    const auto start = std::chrono::steady_clock::now();
    QVERIFY(player.PlayWav(wav.data(), wav.size()));
    const auto took = std::chrono::steady_clock::now() - start;
    QVERIFY(took >= std::chrono::milliseconds(150));
    QVERIFY(timerFired);
}

// Escape during a ten-second sound closes the SDL device: the player returns, saying it
// was stopped, long before the sound's end.
void QtPlatformTest::sdlPlayerStops() {
    InputTargets t;
    SdlSoundPlayer sdl;
    BackgroundSoundPlayer player(sdl);
    const fx::Bytes wav = fx::Wav(220500, 22050, 3);
    QTimer::singleShot(100, [&] { QTest::keyClick(t.edit, Qt::Key_Escape); });
    const auto start = std::chrono::steady_clock::now();
    QVERIFY(!player.PlayWav(wav.data(), wav.size()));
    QCOMPARE(sdl.LastFailure(), SdlSoundPlayer::Failure::Stopped);
    QVERIFY(std::chrono::steady_clock::now() - start < std::chrono::seconds(5));
    // Stopped until resumed; then it plays again.
    QVERIFY(!sdl.PlayWav(wav.data(), wav.size()));
    QCOMPARE(sdl.LastFailure(), SdlSoundPlayer::Failure::Stopped);
    player.Resume();
    const fx::Bytes shortWav = fx::Wav(441, 22050, 3);
    QVERIFY(player.PlayWav(shortWav.data(), shortWav.size()));
}

// The user's configuration folder is an empty temporary one, so that a file the dialogs
// would write there shows.
int main(int argc, char** argv) {
    fx::TempDir home;
    std::filesystem::create_directory(home / "config");
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    QApplication app(argc, argv);
    QtPlatformTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "qt_platform_test.moc"
