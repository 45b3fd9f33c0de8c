// The window as people use it beyond single commands: what happens to the mouse, the
// keyboard and the close button while "Play >" plays (through the program's own player
// on its worker thread).
#include <QAction>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "Unit1/qt_platform.h"
#include "tr_sonidos/tr_sonidos.h"
#include "trformato/trformato.h"
#include "window_harness.h"

namespace {

// Slots 0, 1, 3, 4 and 6 have sound (1 with samples 1 to 3); the others are empty. With
// the harness's names, slot 3's name is empty and slot 4's has no "name" in it.
fx::Spec UsageSpec() {
    fx::Spec s;
    s.SoundMap.assign(SlotCount, -1);
    s.SoundMap[0] = 0;
    s.SoundMap[1] = 1;
    s.SoundMap[3] = 2;
    s.SoundMap[4] = 3;
    s.SoundMap[6] = 3;
    s.Details = {{0, 255, 10, 0, 0, 1 << 2},
                 {1, 200, 7, 255, 0, 3 << 2},
                 {4, 0, 255, 128, 0, 1 << 2},
                 {5, 50, 2, 2, 0, 1 << 2}};
    for (int i = 0; i < 6; ++i) s.Samples.push_back(fx::Wav(16 + i, 22050, std::uint8_t(i)));
    return s;
}

}  // namespace

class UsageTest : public QObject {
    Q_OBJECT
    std::unique_ptr<WindowHarness> h;
    std::string level;
    TForm1* form() { return h->form.get(); }
    void OpenUsageLevel() {
        level = h->WriteLevel("uso.tr4", UsageSpec());
        h->Open(level);
    }

  private slots:
    void init() { h = std::make_unique<WindowHarness>(); }
    void cleanup() { h.reset(); }

    void secondClickOnPlayStops();
    void inputDuringPlaybackIsDropped();
    void closeDuringPlayback();
};

namespace {

// The program's player around a holding one, installed for one test.
class PlayerInstalled {
  public:
    PlayerInstalled() : player(holding) { platform::SetSoundPlayer(&player); }
    ~PlayerInstalled() { platform::SetSoundPlayer(nullptr); }
    PlayerInstalled(const PlayerInstalled&) = delete;
    PlayerInstalled& operator=(const PlayerInstalled&) = delete;
    HoldingPlayer holding;
    BackgroundSoundPlayer player;
};

}  // namespace

// A second click on "Play >" stops the slot's sound at once, the samples after it
// included, and starts nothing; so does Escape. Each Play plays afresh.
void UsageTest::secondClickOnPlayStops() {
    OpenUsageLevel();
    h->ClickSlot(1);  // three samples
    PlayerInstalled p;
    QTimer::singleShot(30, [this] { h->Click(form()->Button3); });
    h->Click(form()->Button3);
    QCOMPARE(p.holding.calls.load(), 1);
    QCOMPARE(p.holding.stoppedCalls.load(), 1);

    QTimer::singleShot(30, [this] { QTest::keyClick(form()->ListBox2, Qt::Key_Escape); });
    h->Click(form()->Button3);
    QCOMPARE(p.holding.calls.load(), 2);
    QCOMPARE(p.holding.stoppedCalls.load(), 2);
    QVERIFY(h->boxes.shown.empty());
    QVERIFY(h->errors.shown.empty());
}

// Clicks, typing, selection keys and shortcuts during playback are dropped, not carried
// out when the sound ends.
void UsageTest::inputDuringPlaybackIsDropped() {
    OpenUsageLevel();
    h->ClickSlot(1);
    const TR2_Nivel before = form()->Level;
    QApplication::setActiveWindow(form());
    PlayerInstalled p;
    QTimer::singleShot(30, [this] {
        h->Type(form()->Edit1, QStringLiteral("5"));
        h->Click(form()->Button8);
        QTest::keyClick(form()->Edit1, Qt::Key_Return);
        h->ClickSlot(3);
        QTest::keyClick(form()->ListBox2, Qt::Key_Down);
        QTest::keyClick(form()->ListBox2, Qt::Key_S, Qt::ControlModifier);
        h->Click(form()->Button1);
        QTest::keyClick(form()->ListBox2, Qt::Key_Escape);
    });
    h->Click(form()->Button3);
    QCoreApplication::processEvents();
    QCOMPARE(p.holding.calls.load(), 1);
    QVERIFY(form()->Level == before);
    QVERIFY(!form()->Modified());
    QCOMPARE(form()->ListBox2->ItemIndex(), 1);
    QCOMPARE(form()->Edit1->text(), QStringLiteral("78"));
    QCOMPARE(h->dialogs.shown.size(), std::size_t(1));  // the Open's
    QVERIFY(h->boxes.shown.empty());
}

// Closing the window during playback stops the sound at once and ends the program, after
// the usual question about unsaved changes.
void UsageTest::closeDuringPlayback() {
    OpenUsageLevel();
    h->ClickSlot(0);
    h->Click(form()->Button8);  // an unsaved change
    h->ClickSlot(1);
    PlayerInstalled p;
    h->boxes.answers.push_back(IDNO);
    QTimer::singleShot(30, [this] { h->CloseWindow(); });
    h->Click(form()->Button3);
    QCOMPARE(p.holding.calls.load(), 1);
    QCOMPARE(p.holding.stoppedCalls.load(), 1);
    QTRY_VERIFY(!form()->isVisible());  // closed: the program's last window
    QCOMPARE(h->boxes.shown.size(), std::size_t(1));
    QCOMPARE(h->boxes.shown[0].text, std::string("¿Guardar los cambios en uso.tr4?"));
}

QTEST_MAIN(UsageTest)
#include "usage_test.moc"
