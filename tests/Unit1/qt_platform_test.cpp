// The Qt versions of the platform layer: message boxes, the file dialog, the error box and
// the player that keeps the window painted while a sample plays.
#include "Unit1/qt_platform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "fixtures/fixtures.h"
#include "platform/sdl_player.h"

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
    void errorBox();
    void fileDialogChoosesNewFile();
    void fileDialogCancelled();
    void backgroundPlayerKeepsWindowThreadRunning();
    void backgroundPlayerWithSdl();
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

void QtPlatformTest::fileDialogChoosesNewFile() {
    fx::TempDir dir;
    fx::WriteFile(dir / "viejo.tr4", fx::Bytes{1});
    TOpenDialog dialog;
    dialog.Title = "Abrir Archivo Tr";
    dialog.Filter = "Tomb Raider 4 (*.tr4)|*.tr4";
    dialog.FileName = dir / "viejo.tr4";
    QString title, directory;
    QStringList filters, proposed;
    QFileDialog::FileMode mode = QFileDialog::Directory;
    WhenShown<QFileDialog> script([&](QFileDialog* box) {
        title = box->windowTitle();
        filters = box->nameFilters();
        proposed = box->selectedFiles();
        directory = box->directory().absolutePath();
        mode = box->fileMode();
        box->selectFile(QString::fromStdString(dir / "nuevo.tr4"));  // does not exist
        static_cast<QDialog*>(box)->accept();  // as the dialog's Open button does
    });
    QtFileDialogRunner runner;
    QVERIFY(runner.Run(dialog));
    QVERIFY(script.Seen());
    QCOMPARE(title, QStringLiteral("Abrir Archivo Tr"));
    QCOMPARE(filters, QStringList{"Tomb Raider 4 (*.tr4)"});
    QCOMPARE(directory, QString::fromStdString(dir.Path()));
    QCOMPARE(proposed, QStringList{QString::fromStdString(dir / "viejo.tr4")});
    QCOMPARE(mode, QFileDialog::AnyFile);
    QCOMPARE(dialog.FileName, dir / "nuevo.tr4");
    QCOMPARE(dialog.Title, std::string("Abrir Archivo Tr"));
}

void QtPlatformTest::fileDialogCancelled() {
    TOpenDialog dialog;
    dialog.FileName = "41";
    WhenShown<QFileDialog> script([](QFileDialog* box) { box->reject(); });
    QtFileDialogRunner runner;
    QVERIFY(!runner.Run(dialog));
    QVERIFY(script.Seen());
    QCOMPARE(dialog.FileName, std::string("41"));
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

QTEST_MAIN(QtPlatformTest)
#include "qt_platform_test.moc"
