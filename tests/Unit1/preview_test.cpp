// "Escuchar como en el juego" driven with real clicks and keys: the button beside "Play >",
// Shift+Space, the "Escuchar" menu's controls and the table's, what the recording player
// is given to play (the preview's frames, pulled to their end), and what the window says
// when nothing sounded.
#include "Unit1/preview.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <cmath>

#include "Unit1/tableview.h"
#include "audio/gamepreview.h"
#include "tr_sonidos/tr_sonidos.h"
#include "window_harness.h"

namespace {

// Slot 0: 1 s of sound at pitch +64 (speed 1.5), full volume, range 10 blocks. Slot 1:
// empty. Slot 2: 0.1 s at range 5. Slot 3: volume 0. Slot 4: a sample that is no sound.
fx::Spec PreviewSpec() {
    fx::Spec s;
    s.SoundMap.assign(SlotCount, -1);
    for (int i = 0; i < 4; ++i) s.SoundMap[std::size_t(i == 0 ? 0 : i + 1)] = std::int16_t(i);
    s.Details = {{0, 255, 9, 0, 64, 1 << 2},
                 {1, 255, 4, 0, 0, 1 << 2},
                 {2, 0, 9, 0, 0, 1 << 2},
                 {3, 255, 9, 0, 0, 1 << 2}};
    s.Samples = {fx::Wav(22050, 22050, 1), fx::Wav(2205, 22050, 2), fx::Wav(2205, 22050, 3),
                 fx::Bytes(80, 0x44)};
    return s;
}

float Peak(const std::vector<float>& v, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    float p = 0;
    for (std::size_t i = from; i < std::min(to, v.size()); ++i) p = std::max(p, std::fabs(v[i]));
    return p;
}

// Types a value into a spin box as a user does: select what it shows, type, Enter.
void TypeInto(QAbstractSpinBox* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

}  // namespace

class PreviewTest : public QObject {
    Q_OBJECT
    std::unique_ptr<WindowHarness> h;
    TForm1* form() { return h->form.get(); }
    TSoundTablePage* page() { return form()->TablePage; }
    const std::vector<fx::RecordingPlayer::Source>& sources() { return h->player.Sources; }
    // Opens the "Escuchar" menu with a click on its title.
    void OpenEscuchar() {
        QMenuBar* bar = form()->MainMenu1;
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(form()->Escuchar1->menuAction()).center());
        QTRY_VERIFY(form()->Escuchar1->isVisible());
    }

  private slots:
    void init() {
        h = std::make_unique<WindowHarness>();
        h->Open(h->WriteLevel("preview.tr4", PreviewSpec()));
    }
    void cleanup() { h.reset(); }

    void everyWayInPlaysTheSlotAsTheGame();
    void controlsShapeThePreview();
    void silenceIsExplained();
};

// The button, Shift+Space on the slot list, the table's button and Shift+Space on the
// table each play the selected slot once as the game would: at speed 1.5 its second of
// sound lasts 2/3 s. They are off without a slot with sound; Space in the table still
// plays the samples one after the other, as "Play >" does.
void PreviewTest::everyWayInPlaysTheSlotAsTheGame() {
    QVERIFY(!form()->Button9->isEnabled());
    QVERIFY(!form()->EscucharJuego1->isEnabled());
    h->ClickSlot(1);
    QVERIFY(!form()->Button9->isEnabled());
    QTest::keyClick(form()->ListBox2, Qt::Key_Space, Qt::ShiftModifier);
    QCOMPARE(sources().size(), std::size_t(0));

    h->ClickSlot(0);
    QVERIFY(form()->Button9->isEnabled() && form()->EscucharJuego1->isEnabled());
    h->Click(form()->Button9);
    QTest::keyClick(form()->ListBox2, Qt::Key_Space, Qt::ShiftModifier);
    QTest::keyClick(form(), Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(form()->Views->currentWidget(), page());
    QVERIFY(page()->GamePlay->isEnabled());
    h->Click(page()->GamePlay);
    QTest::keyClick(page()->Table, Qt::Key_Space, Qt::ShiftModifier);
    QCOMPARE(sources().size(), std::size_t(4));
    for (const auto& s : sources()) {
        QCOMPARE(s.Rate, audio::PreviewRate);
        QVERIFY2(std::fabs(double(s.Frames.size()) - 29400) < 150,
                 std::to_string(s.Frames.size()).c_str());
        QVERIFY(Peak(s.Frames) > 0.1f);
    }
    QTest::keyClick(page()->Table, Qt::Key_Space);
    QCOMPARE(sources().size(), std::size_t(4));
    QCOMPARE(h->player.Played.size(), std::size_t(1));
    QCOMPARE(form()->Button9->text(), QStringLiteral("Escuchar como en el juego"));
    QVERIFY(h->boxes.shown.empty());
    QVERIFY(h->errors.shown.empty());
}

// Veces and Cada typed in the table give three triggers 0.2 s apart; a distance typed in
// the "Escuchar" menu is the table's too and lowers the sound by the quarter-sine curve
// (six blocks of ten: 1 - sin 45 degrees). The distance reaches only to the slot's range.
void PreviewTest::controlsShapeThePreview() {
    h->ClickSlot(2);  // 0.1 s, range 5
    h->Click(form()->Button9);
    QCOMPARE(sources().size(), std::size_t(1));
    const float full = Peak(sources()[0].Frames);

    TPreviewControls* table = page()->Preview;
    TPreviewControls* menu = form()->PreviewControls1;
    QTest::keyClick(form(), Qt::Key_T, Qt::ControlModifier);
    QVERIFY(!table->Interval->isEnabled());
    TypeInto(table->Times, QStringLiteral("3"));
    QVERIFY(table->Interval->isEnabled());
    TypeInto(table->Interval, QStringLiteral("200"));
    h->Click(page()->GamePlay);
    QCOMPARE(sources().size(), std::size_t(2));
    const std::vector<float>& three = sources()[1].Frames;
    QVERIFY(std::fabs(double(three.size()) - (0.4 + 0.1) * 44100) < 150);
    for (double at : {0.0, 0.2, 0.4}) {
        const auto from = std::size_t(at * 44100);
        QVERIFY(Peak(three, from, from + 4410) > full * 0.9f);
        QVERIFY(Peak(three, from + 4500, from + 8700) < 0.01f);
    }

    // The classic view's menu shows the same; range 5: the distance stops there.
    form()->Clasica1->trigger();
    OpenEscuchar();
    QCOMPARE(menu->Times->value(), 3);
    QCOMPARE(menu->Interval->value(), 200);
    QCOMPARE(menu->Range->text(), QStringLiteral("alcance: 5 bloques"));
    TypeInto(menu->Times, QStringLiteral("1"));
    for (int i = 0; i < 12; ++i) QTest::keyClick(menu->Distance, Qt::Key_Up);  // 0.5 each
    QCOMPARE(menu->Distance->value(), 5.0);
    QCOMPARE(table->Distance->value(), 5.0);
    QTest::keyClick(form()->Escuchar1, Qt::Key_Escape);

    h->ClickSlot(0);  // range 10
    OpenEscuchar();
    QCOMPARE(menu->Distance->maximum(), 10.0);
    TypeInto(menu->Distance, QStringLiteral("0"));
    QTest::keyClick(form()->Escuchar1, Qt::Key_Escape);
    h->Click(form()->Button9);
    OpenEscuchar();
    TypeInto(menu->Distance, QStringLiteral("6"));
    QCOMPARE(table->Distance->value(), 6.0);
    QTest::keyClick(form()->Escuchar1, Qt::Key_Escape);
    h->Click(form()->Button9);
    QCOMPARE(sources().size(), std::size_t(4));
    const float near = Peak(sources()[2].Frames), far = Peak(sources()[3].Frames);
    QVERIFY2(std::fabs(far / near - (1 - std::sqrt(0.5))) < 0.01,
             std::to_string(far / near).c_str());
    // A slot of a shorter range brings the distance down to it.
    h->ClickSlot(2);
    QCOMPARE(menu->Distance->value(), 5.0);
    QVERIFY(h->boxes.shown.empty());
}

// A preview in which nothing sounded says why: a record the game plays at volume 0, a
// sample that is no sound.
void PreviewTest::silenceIsExplained() {
    h->ClickSlot(3);
    h->Click(form()->Button9);
    QCOMPARE(h->boxes.shown.size(), std::size_t(1));
    QCOMPARE(h->boxes.shown[0].text,
             std::string("Ningún disparo sonó: el juego no lo reproduce con este volumen a esta "
                         "distancia."));
    QCOMPARE(h->boxes.shown[0].type, unsigned(MB_ICONINFORMATION | MB_OK));
    h->ClickSlot(4);
    h->Click(form()->Button9);
    QCOMPARE(h->boxes.shown.size(), std::size_t(2));
    QCOMPARE(h->boxes.shown[1].text,
             std::string("No se pudo reproducir ningún sonido: la muestra no es audio que se "
                         "pueda decodificar."));
    QVERIFY(h->errors.shown.empty());
}

QTEST_MAIN(PreviewTest)
#include "preview_test.moc"
