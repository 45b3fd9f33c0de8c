// The window as people use it beyond single commands: dropping files on it, finding a
// slot by typing, listing only the slots with sound, and what happens to the mouse, the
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

QList<int> ShownLines(const QListWidget* list) {
    QList<int> shown;
    for (int i = 0; i < list->count(); ++i)
        if (!list->isRowHidden(i)) shown << i;
    return shown;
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
    // Ticks or unticks "solo usados" in the slot list's context menu, with the mouse; true
    // when the menu offered it.
    bool ToggleSoloUsados() {
        bool shown = false;
        QTimer::singleShot(50, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) return;
            shown = menu->actions().contains(form()->SoloUsados1);
            QTest::mouseClick(menu, Qt::LeftButton, {},
                              menu->actionGeometry(form()->SoloUsados1).center());
        });
        QWidget* viewport = form()->ListBox2->viewport();
        QListWidgetItem* first = nullptr;
        for (int i = 0; i < form()->ListBox2->count() && first == nullptr; ++i)
            if (!form()->ListBox2->isRowHidden(i)) first = form()->ListBox2->item(i);
        const QPoint at = first ? form()->ListBox2->visualItemRect(first).center() : QPoint(5, 5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &event);
        return shown;
    }
    // Waits until a new search starts with the next key typed into a list.
    static void PauseTyping() { QTest::qWait(QApplication::keyboardInputInterval() + 50); }

  private slots:
    void init() { h = std::make_unique<WindowHarness>(); }
    void cleanup() { h.reset(); }

    void dropLevelOnWindow();
    void dropLevelAsksAboutChanges();
    void dropWavOnSampleList();
    void dropsNotTaken();

    void typeToFindSlot();
    void onlyUsedSlots();
    void hidingTheSelectedSlotClearsIt();

    void playingLineAndButton();
    void secondClickOnPlayStops();
    void inputDuringPlaybackIsDropped();
    void closeDuringPlayback();
};

// A level dropped anywhere on the window (here on the slot list) opens as "Abrir" would.
void UsageTest::dropLevelOnWindow() {
    const std::string path = h->WriteLevel("typical.tr4", fx::TypicalTR4());
    QVERIFY(h->DropFile(form()->ListBox2, path));
    QCOMPARE(form()->LevelFileName(), path);
    QCOMPARE(form()->Level.FormatKind, 4);
    QCOMPARE(form()->ListBox2->count(), 370);
    QVERIFY(form()->Button1->isEnabled());
    QVERIFY(h->dialogs.shown.empty());
    // The next "Abrir" proposes the dropped file.
    h->dialogs.choices.push_back(std::nullopt);
    form()->N1->trigger();
    QCOMPARE(h->dialogs.shown.at(0).proposed, path);
}

void UsageTest::dropLevelAsksAboutChanges() {
    OpenUsageLevel();
    h->ClickSlot(0);
    h->Type(form()->Edit3, QStringLiteral("77"));
    h->Click(form()->Button8);
    const std::string other = h->WriteLevel("typical.tr4", fx::TypicalTR4());
    h->boxes.answers.push_back(IDCANCEL);
    QVERIFY(h->DropFile(form()->GroupBox3, other));
    QCOMPARE(h->boxes.shown.size(), std::size_t(1));
    QCOMPARE(h->boxes.shown[0].text, std::string("¿Guardar los cambios en uso.tr4?"));
    QCOMPARE(form()->LevelFileName(), level);
    QVERIFY(form()->Modified());
    h->boxes.answers.push_back(IDNO);
    QVERIFY(h->DropFile(form()->Edit1, other));  // the panel's fields too
    QCOMPARE(form()->LevelFileName(), other);
    QVERIFY(!form()->Modified());
}

// A WAV file dropped on the sample list is added to the selected slot.
void UsageTest::dropWavOnSampleList() {
    OpenUsageLevel();
    h->ClickSlot(1);
    const fx::Bytes wav = fx::Wav(90, 22050, 42);
    QVERIFY(h->DropFile(form()->ListBox3, h->WriteBytes("GOLPE.WAV", wav)));
    QCOMPARE(form()->Label2->text(), QStringLiteral("Wav samples usados = 4"));
    QCOMPARE(WindowHarness::Lines(form()->ListBox3),
             (QStringList{"1.wav", "2.wav", "3.wav", "4.wav"}));
    QCOMPARE(form()->ListBox2->ItemIndex(), 1);
    QVERIFY(form()->Modified());
    h->dialogs.choices.push_back(level);
    form()->f1->trigger();
    TR2_Nivel saved;
    LoadLevel(saved, level);
    QCOMPARE(fx::Bytes(saved.Samples.at(4).Data.begin(), saved.Samples.at(4).Data.end()), wav);
    // Another file on the sample list is refused, saying why.
    QVERIFY(h->DropFile(form()->ListBox3, h->WriteBytes("notas.txt", fx::Bytes{1})));
    QCOMPARE(h->boxes.shown.back().text,
             std::string("No se agregó \"notas.txt\": solo se agregan archivos .wav."));
    QCOMPARE(form()->ListBox3->count(), 4);
}

// Drops the window does not take: a WAV file anywhere but on the sample list, a WAV file
// on it with no slot selected, several files at once.
void UsageTest::dropsNotTaken() {
    const std::string wav = h->WriteBytes("golpe.wav", fx::Wav());
    OpenUsageLevel();
    const TR2_Nivel before = form()->Level;
    QVERIFY(!h->DropFile(form()->ListBox3, wav));  // no slot selected yet
    h->ClickSlot(1);
    QVERIFY(!h->DropFile(form()->ListBox2, wav));
    QVERIFY(!h->DropFile(form()->Button3, wav));
    QVERIFY(form()->Level == before);
    QVERIFY(h->boxes.shown.empty());
    QVERIFY(h->errors.shown.empty());
    QCOMPARE(form()->LevelFileName(), level);
}

// Typing in the slot list selects the next slot whose name holds the text, or the slot
// with the typed number, and shows it in the panel as a click would.
void UsageTest::typeToFindSlot() {
    OpenUsageLevel();
    form()->ListBox2->setFocus();
    QTest::keyClicks(form()->ListBox2, QStringLiteral("name_1"));
    QCOMPARE(form()->ListBox2->ItemIndex(), 1);
    QCOMPARE(form()->Label2->text(), QStringLiteral("Wav samples usados = 3"));
    QCOMPARE(form()->Edit1->text(), QStringLiteral("78"));
    PauseTyping();
    QTest::keyClicks(form()->ListBox2, QStringLiteral("NAME"));  // the next one, any case
    QCOMPARE(form()->ListBox2->ItemIndex(), 6);
    QCOMPARE(form()->Edit3->text(), QStringLiteral("2"));
    PauseTyping();
    QTest::keyClicks(form()->ListBox2, QStringLiteral("name"));  // past the last: from the top
    QCOMPARE(form()->ListBox2->ItemIndex(), 0);
    PauseTyping();
    QTest::keyClicks(form()->ListBox2, QStringLiteral("0"));  // a number: that slot
    QCOMPARE(form()->ListBox2->ItemIndex(), 0);
    QCOMPARE(form()->Edit1->text(), QStringLiteral("100"));
    PauseTyping();
    QTest::keyClicks(form()->ListBox2, QStringLiteral("368"));  // an empty slot, by number
    QCOMPARE(form()->ListBox2->ItemIndex(), 368);
    QVERIFY(!form()->Edit1->isEnabled());
    PauseTyping();
    QTest::keyClicks(form()->ListBox2, QStringLiteral("zzz"));  // no such name: nothing moves
    QCOMPARE(form()->ListBox2->ItemIndex(), 368);
    PauseTyping();
    // Each key refines the number: slot 99 is the last one the digits name.
    QTest::keyClicks(form()->ListBox2, QStringLiteral("99999999999999999999"));
    QCOMPARE(form()->ListBox2->ItemIndex(), 99);
    QVERIFY(h->errors.shown.empty());
}

// "solo usados" in the slot list's context menu hides the empty slots; selecting, moving
// with the keyboard and finding work on what is shown, and the view survives an Open.
void UsageTest::onlyUsedSlots() {
    OpenUsageLevel();
    h->ClickSlot(1);
    auto toggleFromMenu = [this] { return ToggleSoloUsados(); };
    QVERIFY(toggleFromMenu());
    QVERIFY(form()->SoloUsados1->isChecked());
    QCOMPARE(ShownLines(form()->ListBox2), (QList<int>{0, 1, 3, 4, 6}));
    QCOMPARE(form()->ListBox2->ItemIndex(), 1);  // the context menu selected nothing
    QTest::keyClick(form()->ListBox2, Qt::Key_Down);
    QCOMPARE(form()->ListBox2->ItemIndex(), 3);
    QCOMPARE(form()->Edit3->text(), QStringLiteral("255"));
    PauseTyping();
    QTest::keyClicks(form()->ListBox2, QStringLiteral("2"));  // hidden: not found
    QCOMPARE(form()->ListBox2->ItemIndex(), 3);

    h->Open(h->WriteLevel("typical.tr4", fx::TypicalTR4()));
    QList<int> withSound;
    for (int i = 0; i < form()->ListBox2->count(); ++i)
        if (form()->ListBox2->item(i)->text() != QLatin1String("vacio")) withSound << i;
    QCOMPARE(ShownLines(form()->ListBox2), withSound);
    QVERIFY(withSound.size() < 370);

    QVERIFY(toggleFromMenu());
    QVERIFY(!form()->SoloUsados1->isChecked());
    QCOMPARE(ShownLines(form()->ListBox2).size(), 370);
}

// An empty slot found by typing its number, then hidden by "solo usados": it is no longer
// selected, the panel shows no slot, and "Agregar Wav" has no slot to add to.
void UsageTest::hidingTheSelectedSlotClearsIt() {
    OpenUsageLevel();
    h->ClickSlot(1);
    form()->ListBox2->setFocus();
    QTest::keyClicks(form()->ListBox2, QStringLiteral("300"));
    QCOMPARE(form()->ListBox2->ItemIndex(), 300);
    QVERIFY(ToggleSoloUsados());
    QVERIFY(form()->ListBox2->isRowHidden(300));
    QCOMPARE(form()->ListBox2->ItemIndex(), -1);
    QCOMPARE(form()->Label2->text(), QStringLiteral("Wav samples usados: -"));
    QCOMPARE(form()->ListBox3->count(), 0);
    const TR2_Nivel before = form()->Level;
    h->dialogs.choices.push_back(h->WriteBytes("nuevo.wav", fx::Wav()));
    h->Click(form()->Button4);
    QCOMPARE(h->dialogs.shown.size(), std::size_t(1));  // the Open's alone
    QVERIFY(form()->Level == before);
    QVERIFY(!form()->Modified());
    // The keyboard goes on from the top of what is shown.
    QTest::keyClick(form()->ListBox2, Qt::Key_Down);
    QCOMPARE(form()->ListBox2->ItemIndex(), 0);
    QCOMPARE(form()->Edit1->text(), QStringLiteral("100"));
    QVERIFY(h->errors.shown.empty());
}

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

// Looks at the window as each sample starts (on the window's thread, as nothing plays
// for real): what "Play >" reads and which sample lines are marked as playing.
class ObservingPlayer final : public ISoundPlayer {
  public:
    explicit ObservingPlayer(TForm1& form) : form_(form) {}
    bool PlayWav(const std::uint8_t*, std::size_t) override {
        seen << form_.Button3->text() + QLatin1Char(':') + MarkedLines(form_).join(u',');
        return true;
    }
    static QStringList MarkedLines(const TForm1& form) {
        QStringList marked;
        for (int i = 0; i < form.ListBox3->count(); ++i) {
            const QListWidgetItem* line = form.ListBox3->item(i);
            const bool bold = line->font().bold();
            const bool coloured = line->data(Qt::BackgroundRole).isValid();
            if (bold != coloured) return {QStringLiteral("half-marked")};
            if (bold) marked << line->text();
        }
        return marked;
    }
    QStringList seen;

  private:
    TForm1& form_;
};

}  // namespace

// While a slot or one sample plays, "Play >" reads "Detener" and the line of the sample
// that sounds is marked, one line at a time; both are back to normal afterwards.
void UsageTest::playingLineAndButton() {
    OpenUsageLevel();
    h->ClickSlot(1);  // 1.wav, 2.wav, 3.wav
    ObservingPlayer observer(*form());
    platform::SetSoundPlayer(&observer);
    h->Click(form()->Button3);
    QCOMPARE(observer.seen, (QStringList{"Detener:1.wav", "Detener:2.wav", "Detener:3.wav"}));
    QCOMPARE(form()->Button3->text(), QStringLiteral("Play >"));
    QCOMPARE(ObservingPlayer::MarkedLines(*form()), QStringList{});
    observer.seen.clear();
    QListWidget* list = form()->ListBox3;
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                       list->visualItemRect(list->item(1)).center());
    QCOMPARE(observer.seen, QStringList{"Detener:2.wav"});
    QCOMPARE(form()->Button3->text(), QStringLiteral("Play >"));
    QCOMPARE(ObservingPlayer::MarkedLines(*form()), QStringList{});
    platform::SetSoundPlayer(&h->player);
}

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

    // One sample, from a double click: "Detener" stops it, and so does a click on the
    // sample list, which selects nothing meanwhile.
    QListWidget* list = form()->ListBox3;
    const auto doubleClick = [list] {
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                           list->visualItemRect(list->item(0)).center());
    };
    QString during;
    QTimer::singleShot(30, [&] {
        during = form()->Button3->text();
        h->Click(form()->Button3);
    });
    doubleClick();
    QCOMPARE(during, QStringLiteral("Detener"));
    QCOMPARE(p.holding.calls.load(), 3);
    QCOMPARE(p.holding.stoppedCalls.load(), 3);
    QTimer::singleShot(30, [&] { h->ClickSample(2); });
    doubleClick();
    QCOMPARE(p.holding.calls.load(), 4);
    QCOMPARE(p.holding.stoppedCalls.load(), 4);
    QCOMPARE(form()->ListBox3->ItemIndex(), 0);
    QCOMPARE(form()->Button3->text(), QStringLiteral("Play >"));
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
    h->Type(form()->Edit3, QStringLiteral("77"));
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
