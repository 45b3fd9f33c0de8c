// The sound details panel and the sample commands, driven through the real widgets:
// select slots and sample lines, type into the fields, tick boxes, press the buttons.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>
#include <filesystem>

#include "platform/exceptions.h"
#include "tr_sonidos/tr_sonidos.h"
#include "trformato/trformato.h"
#include "window_harness.h"

namespace {

constexpr std::uint16_t ManyBits =
    (3 << 2) | FlagLoop | FlagRadio | FlagClearedOnAdd | FlagPitch | 0x0800 | 0x8000;

// Slot 0: one sample, Volume 255, Chance 0, "Loop Sound" and "Variable".
// Slot 1: samples 1 to 3, Volume 200, Chance 255, many flag bits.
// Slot 2: empty. Slot 3: samples 40 to 44. Slot 4: an entry with no samples.
// Slot 5: a map value naming no entry. Entry 3 belongs to no slot.
fx::Spec PanelSpec() {
    fx::Spec s;
    s.SoundMap.assign(SlotCount, -1);
    s.SoundMap[0] = 0;
    s.SoundMap[1] = 1;
    s.SoundMap[3] = 2;
    s.SoundMap[4] = 4;
    s.SoundMap[5] = 60;
    s.Details = {{0, 255, 10, 0, 0, (1 << 2) | FlagLoop | FlagVariable},
                 {1, 200, 7, 255, 9, ManyBits},
                 {40, 0, 255, 128, 0, 5 << 2},
                 {45, 99, 1, 1, 0, 0},
                 {45, 50, 2, 2, 0, 0}};
    for (int i = 0; i < 45; ++i) s.Samples.push_back(fx::Wav(16 + i, 22050, std::uint8_t(i)));
    return s;
}

fx::Bytes BytesOf(const Block& b) {
    return fx::Bytes(b.begin(), b.end());
}

}  // namespace

class PanelTest : public QObject {
    Q_OBJECT
    std::unique_ptr<WindowHarness> h;
    std::string panelLevel;
    TForm1* form() { return h->form.get(); }
    TR2_SoundDetail& Entry(int slot) {
        return form()->Level.SoundDetails.at(form()->Level.SoundMap.at(slot));
    }
    void OpenPanelLevel() {
        panelLevel = h->WriteLevel("panel.tr4", PanelSpec());
        h->Open(panelLevel);
    }
    QList<QWidget*> PanelControls() {
        return {form()->Edit1,     form()->Edit3,     form()->Edit4,     form()->CheckBox1,
                form()->CheckBox2, form()->CheckBox3, form()->CheckBox4, form()->Button3,
                form()->Button5,   form()->Button6};
    }

  private slots:
    void init() { h = std::make_unique<WindowHarness>(); }
    void cleanup() { h.reset(); }

    void slotWithSound();
    void emptySlotLook();
    void otherButtonsSelectNothing_data();
    void otherButtonsSelectNothing();
    void enterInFieldApplies();
    void applyStores_data();
    void applyStores();
    void applyUnchangedRoundTrips();
    void applyOnlyVariable();
    void modeChoiceFollowsTheBoxes();
    void applyRefusesOutOfRange_data();
    void applyRefusesOutOfRange();
    void applyChecksEveryFieldFirst_data();
    void applyChecksEveryFieldFirst();
    void applyOnEmptySlotWarns();
    void muteAnsweredNo();
    void muteAnsweredYesThenApply();
    void muteWithoutEntries();
    void playSlot();
    void playOneSample();
    void playSaysWhyNothingSounded();
    void addToEmptySlot();
    void addToSlotWithThreeSamples();
    void addExtensionInAnyCase_data();
    void addExtensionInAnyCase();
    void extractAndDialogTitles();
    void extractOverExistingFile_data();
    void extractOverExistingFile();
    void replaceKeepsLines();
    void sampleLineClickChangesNothing();
    void commandsWithoutSelection();
    void commandsBeforeAnyLevel();
    void slotNamingMissingEntry();
    void longSoundMap();
    void playSlotAbove32767();
};

void PanelTest::slotWithSound() {
    OpenPanelLevel();
    h->ClickSlot(3);
    QCOMPARE(form()->Edit1->text(), QStringLiteral("0"));
    QCOMPARE(form()->Edit3->text(), QStringLiteral("255"));
    QCOMPARE(form()->Edit4->text(), QStringLiteral("50"));  // Chance 128
    // Beside the fields, what the game makes of them.
    QCOMPARE(form()->Label7->text(), QStringLiteral("juego 0 %"));
    QCOMPARE(form()->Label8->text(), QStringLiteral("256 bloques"));  // radius 255, plus one
    QCOMPARE(form()->Label9->text(), QString());
    QCOMPARE(form()->ComboBox1->currentText(), QStringLiteral("Normal"));
    QCOMPARE(form()->Label2->text(), QStringLiteral("Wav samples usados = 5"));
    QCOMPARE(WindowHarness::Lines(form()->ListBox3),
             (QStringList{"40.wav", "41.wav", "42.wav", "43.wav", "44.wav"}));
    // The label grows with its text: the count is shown whole, from the same place.
    QCOMPARE(form()->Label2->pos(), QPoint(8, 16));
    QVERIFY(form()->Label2->fontMetrics().horizontalAdvance(form()->Label2->text()) <=
            form()->Label2->width());
    QCOMPARE(form()->ListBox3->visualItemRect(form()->ListBox3->item(0)).height(), 13);
    for (QWidget* w : PanelControls()) QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));

    h->ClickSlot(0);
    QCOMPARE(form()->Edit1->text(), QStringLiteral("100"));  // Volume 255
    QCOMPARE(form()->Edit4->text(), QStringLiteral("100"));  // Chance 0: every time
    QCOMPARE(form()->Label9->text(), QStringLiteral("siempre"));
    QCOMPARE(form()->Label7->text(), QStringLiteral("juego 50 %"));         // TR4: byte x 64
    QCOMPARE(form()->ComboBox1->currentText(), QStringLiteral("Esperar"));  // Loop Sound alone
    QCOMPARE(form()->Edit3->text(), QStringLiteral("10"));
    QVERIFY(form()->CheckBox1->isChecked());
    QVERIFY(!form()->CheckBox2->isChecked());
    QVERIFY(form()->CheckBox3->isChecked());
    QVERIFY(!form()->CheckBox4->isChecked());
    QCOMPARE(WindowHarness::Lines(form()->ListBox3), QStringList{"0.wav"});

    h->ClickSlot(4);  // an entry with no samples
    QCOMPARE(form()->Label2->text(), QStringLiteral("Wav samples usados = 0"));
    QCOMPARE(form()->ListBox3->count(), 0);
    QVERIFY(form()->Edit1->isEnabled());
}

void PanelTest::emptySlotLook() {
    OpenPanelLevel();
    h->ClickSlot(1);
    h->ClickSample(0);
    h->ClickSlot(2);
    for (QLineEdit* e : {form()->Edit1, form()->Edit3, form()->Edit4})
        QCOMPARE(e->text(), QString());
    for (QCheckBox* c :
         {form()->CheckBox1, form()->CheckBox2, form()->CheckBox3, form()->CheckBox4})
        QVERIFY(!c->isChecked());
    for (QWidget* w : PanelControls()) QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    QCOMPARE(form()->ListBox3->count(), 0);
    // Nothing of the slot shown before stays: the empty slot has no samples.
    QCOMPARE(form()->Label2->text(), QStringLiteral("Wav samples usados = 0"));
    QVERIFY(form()->Button4->isEnabled());
    QVERIFY(form()->Button8->isEnabled());
    QVERIFY(form()->Button1->isEnabled());
    QVERIFY(h->errors.shown.empty());
}

void PanelTest::otherButtonsSelectNothing_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("right") << Qt::RightButton << false;
    QTest::newRow("middle") << Qt::MiddleButton << false;
    QTest::newRow("back") << Qt::BackButton << false;
    QTest::newRow("right double click") << Qt::RightButton << true;
}

// Only the left button selects, in the slot list and in the sample list: a click with
// another button leaves the selection, the panel, and what the commands act on alone.
void PanelTest::otherButtonsSelectNothing() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, doubleClick);
    OpenPanelLevel();
    auto clickWith = [&](QListWidget* list, int row) {
        const QPoint at = list->visualItemRect(list->item(row)).center();
        if (doubleClick)
            QTest::mouseDClick(list->viewport(), button, {}, at);
        else
            QTest::mouseClick(list->viewport(), button, {}, at);
    };
    // The sample list: the line chosen with the left button is the one extracted.
    h->ClickSlot(3);
    h->ClickSample(0);  // 40.wav
    clickWith(form()->ListBox3, 3);
    QCOMPARE(form()->ListBox3->ItemIndex(), 0);
    QCOMPARE(form()->ListBox3->selectedItems(), QList<QListWidgetItem*>{form()->ListBox3->item(0)});
    h->dialogs.choices.push_back(h->Path("extraido.wav"));
    h->Click(form()->Button5);
    QCOMPARE(h->dialogs.shown.back().proposed, std::string("40"));
    QCOMPARE(fx::ReadFile(h->Path("extraido.wav")), BytesOf(form()->Level.Samples[40].Data));

    // The slot list: slot 0 selected and edited, another button on slot 3, then apply.
    h->ClickSlot(0);
    h->Type(form()->Edit3, QStringLiteral("77"));
    const TR2_SoundDetail slot3 = Entry(3);
    clickWith(form()->ListBox2, 3);
    QCOMPARE(form()->ListBox2->ItemIndex(), 0);
    QCOMPARE(form()->ListBox2->selectedItems(), QList<QListWidgetItem*>{form()->ListBox2->item(0)});
    QCOMPARE(form()->Edit3->text(), QStringLiteral("77"));
    QCOMPARE(WindowHarness::Lines(form()->ListBox3), QStringList{"0.wav"});
    h->Click(form()->Button8);
    h->dialogs.choices.push_back(panelLevel);
    form()->f1->trigger();
    TR2_Nivel saved;
    LoadLevel(saved, panelLevel);
    QCOMPARE(int(saved.SoundDetails[std::size_t(saved.SoundMap[0])].Radius), 77);
    QCOMPARE(saved.SoundDetails[std::size_t(saved.SoundMap[3])], slot3);
    QVERIFY(h->errors.shown.empty());
}

// Enter in any of the three fields applies the panel, as "Aplicar cambios" does. Values
// typed and not applied are dropped when another slot is selected.
void PanelTest::enterInFieldApplies() {
    OpenPanelLevel();
    h->ClickSlot(1);
    h->Type(form()->Edit1, QStringLiteral("7"));
    h->ClickSlot(0);
    h->ClickSlot(1);
    QCOMPARE(form()->Edit1->text(), QStringLiteral("78"));
    QVERIFY(!form()->Modified());

    h->Type(form()->Edit1, QStringLiteral("40"));
    QTest::keyClick(form()->Edit1, Qt::Key_Return);
    QCOMPARE(int(Entry(1).Volume), 102);
    QVERIFY(form()->Modified());
    h->Type(form()->Edit3, QStringLiteral("33"));
    QTest::keyClick(form()->Edit3, Qt::Key_Enter);  // the keypad's Enter
    h->Type(form()->Edit4, QStringLiteral("10"));
    QTest::keyClick(form()->Edit4, Qt::Key_Return);
    h->dialogs.choices.push_back(panelLevel);
    form()->f1->trigger();
    TR2_Nivel saved;
    LoadLevel(saved, panelLevel);
    const TR2_SoundDetail& d = saved.SoundDetails[std::size_t(saved.SoundMap[1])];
    QCOMPARE(int(d.Volume), 102);
    QCOMPARE(int(d.Radius), 33);
    QCOMPARE(int(d.Chance), 25);  // 26 draws of 256: 10 %
    QVERIFY(h->errors.shown.empty());
}

void PanelTest::applyStores_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");
    QTest::newRow("volume 100") << "Edit1"
                                << "100" << 255;
    QTest::newRow("volume 0") << "Edit1"
                              << "0" << 0;
    QTest::newRow("volume 37") << "Edit1"
                               << "37" << 94;
    // The chance as the game reads it: 100 stores "always" (0), others the value whose
    // draws give the percentage, never 0.
    QTest::newRow("chance 100") << "Edit4"
                                << "100" << 0;
    QTest::newRow("chance 10") << "Edit4"
                               << "10" << 25;
    QTest::newRow("chance 1") << "Edit4"
                              << "1" << 2;
    QTest::newRow("chance 99") << "Edit4"
                               << "99" << 252;
    QTest::newRow("radius 201") << "Edit3"
                                << "201" << 201;
    QTest::newRow("radius 0") << "Edit3"
                              << "0" << 0;
}

void PanelTest::applyStores() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, stored);
    OpenPanelLevel();
    h->ClickSlot(3);  // Volume 0, Radius 255, Chance 128
    h->Type(form()->findChild<QLineEdit*>(field), typed);
    h->Click(form()->Button8);
    const TR2_SoundDetail& d = Entry(3);
    const int volume = field == "Edit1" ? stored : 0;
    const int chance = field == "Edit4" ? stored : PercentToByte(50);
    const int radius = field == "Edit3" ? stored : 255;
    QCOMPARE(int(d.Volume), volume);
    QCOMPARE(int(d.Chance), chance);
    QCOMPARE(int(d.Radius), radius);
    QCOMPARE(d.Flags, std::uint16_t(5 << 2));
    QVERIFY(h->errors.shown.empty());
    QVERIFY(h->boxes.shown.empty());
}

// A number outside its field's range is refused with a warning naming the field and the
// range, and nothing at all is stored (no wrapping to 8 bits).
void PanelTest::applyRefusesOutOfRange_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("warning");
    const QString volume = "El valor de Volume debe estar entre 0 y 100";
    const QString chance =
        "La chance debe estar entre 1 y 100 % (100 es siempre): 0 % no existe en el juego, y "
        "la más pequeña que guarda un nivel TR4 es 0,78 %";
    const QString radius = "El valor de Radio debe estar entre 0 y 255";
    QTest::newRow("volume 101") << "Edit1"
                                << "101" << volume;
    QTest::newRow("volume -1") << "Edit1"
                               << "-1" << volume;
    QTest::newRow("volume 300") << "Edit1"
                                << "300" << volume;
    QTest::newRow("chance 200") << "Edit4"
                                << "200" << chance;
    QTest::newRow("chance 0") << "Edit4"
                              << "0" << chance;
    QTest::newRow("radius 256") << "Edit3"
                                << "256" << radius;
    QTest::newRow("radius 300") << "Edit3"
                                << "300" << radius;
    QTest::newRow("radius -1") << "Edit3"
                               << "-1" << radius;
}

void PanelTest::applyRefusesOutOfRange() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, warning);
    OpenPanelLevel();
    h->ClickSlot(3);
    const TR2_Nivel before = form()->Level;
    h->Type(form()->Edit1, QStringLiteral("20"));  // a good value before the bad one
    h->Type(form()->findChild<QLineEdit*>(field), typed);
    h->Click(form()->CheckBox1);
    h->Click(form()->Button8);
    QCOMPARE(h->boxes.shown.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(h->boxes.shown[0].text), warning);
    QCOMPARE(h->boxes.shown[0].caption, std::string("Advertencia"));
    QCOMPARE(h->boxes.shown[0].type, unsigned(MB_ICONWARNING | MB_OK));
    QVERIFY(form()->Level == before);
    QVERIFY(h->errors.shown.empty());
    QCOMPARE(form()->findChild<QLineEdit*>(field)->text(), typed);  // kept for correcting
}

// A field left as shown stores nothing: its percentage would give back another value
// (Volume 200 shows 78 %, which stores 199). Only the field typed into changes.
void PanelTest::applyUnchangedRoundTrips() {
    OpenPanelLevel();
    h->ClickSlot(1);
    const TR2_SoundDetail before = Entry(1);
    QCOMPARE(form()->Edit1->text(), QStringLiteral("78"));  // Volume 200
    h->Click(form()->Button8);
    QVERIFY(Entry(1) == before);
    QVERIFY(!form()->Modified());
    h->Type(form()->Edit4, QStringLiteral("50"));
    h->Click(form()->Button8);
    TR2_SoundDetail expected = before;
    expected.Chance = 127;  // 128 draws of 256
    QVERIFY(Entry(1) == expected);
    QCOMPARE(form()->Edit1->text(), QStringLiteral("78"));
    h->Click(form()->Button8);  // again, untouched: still nothing
    QVERIFY(Entry(1) == expected);
    QCOMPARE(form()->UndoStack->count(), 1);
}

void PanelTest::applyOnlyVariable() {
    OpenPanelLevel();
    h->ClickSlot(1);
    QVERIFY(form()->CheckBox1->isChecked() && form()->CheckBox2->isChecked() &&
            !form()->CheckBox3->isChecked() && form()->CheckBox4->isChecked());
    for (QCheckBox* c :
         {form()->CheckBox1, form()->CheckBox2, form()->CheckBox3, form()->CheckBox4})
        h->Click(c);
    h->Click(form()->Button8);
    const std::uint16_t expected = (ManyBits & ~(FlagLoop | FlagRadio | FlagPitch)) | FlagVariable;
    QCOMPARE(Entry(1).Flags, expected);
    QCOMPARE(SampleCount(Entry(1)), 3);
}

void PanelTest::applyChecksEveryFieldFirst_data() {
    QTest::addColumn<QString>("volume");
    QTest::addColumn<QString>("chance");
    QTest::addColumn<QString>("radius");
    QTest::addColumn<QString>("error");    // the conversion error, or empty
    QTest::addColumn<QString>("warning");  // the range warning, or empty
    // Fields are checked in the order volume, chance, radius; the first bad one is shown.
    QTest::newRow("bad chance") << "50"
                                << "x"
                                << "9"
                                << "'x' is not a valid integer value."
                                << "";
    QTest::newRow("bad radius") << "50"
                                << "10"
                                << ""
                                << "'' is not a valid integer value."
                                << "";
    QTest::newRow("empty volume") << ""
                                  << "10"
                                  << "9"
                                  << "'' is not a valid integer value."
                                  << "";
    QTest::newRow("out of 32 bits") << "4294967296"
                                    << "10"
                                    << "9"
                                    << "'4294967296' is not a valid integer value."
                                    << "";
    QTest::newRow("volume out of range before a bad chance")
        << "150"
        << "x"
        << "9"
        << ""
        << "El valor de Volume debe estar entre 0 y 100";
    QTest::newRow("chance out of range before a bad radius")
        << "50"
        << "101"
        << "x"
        << ""
        << "La chance debe estar entre 1 y 100 % (100 es siempre): 0 % no existe en el juego, "
           "y la más pequeña que guarda un nivel TR4 es 0,78 %";
}

void PanelTest::applyChecksEveryFieldFirst() {
    QFETCH(QString, volume);
    QFETCH(QString, chance);
    QFETCH(QString, radius);
    QFETCH(QString, error);
    QFETCH(QString, warning);
    OpenPanelLevel();
    h->ClickSlot(0);  // Volume 255, Chance 0, Radius 10
    const TR2_Nivel before = form()->Level;
    h->Type(form()->Edit1, volume);
    h->Type(form()->Edit4, chance);
    h->Type(form()->Edit3, radius);
    h->Click(form()->CheckBox4);  // the flags are stored only with the rest
    h->Click(form()->Button8);
    QCOMPARE(h->errors.shown.size(), std::size_t(error.isEmpty() ? 0 : 1));
    if (!error.isEmpty()) {
        QCOMPARE(QString::fromStdString(h->errors.shown[0].message), error);
        QCOMPARE(h->errors.shown[0].title, std::string("quenvar"));
    }
    QCOMPARE(h->boxes.shown.size(), std::size_t(warning.isEmpty() ? 0 : 1));
    if (!warning.isEmpty()) QCOMPARE(QString::fromStdString(h->boxes.shown[0].text), warning);
    QVERIFY(form()->Level == before);  // nothing at all stored
    // The window goes on: the fields keep what was typed.
    QCOMPARE(form()->Edit4->text(), chance);
}

// The playing mode is one choice beside "Aplicar cambios", in step with "Loop Sound" and
// "Radio" (its two bits), and stored with the rest by "Aplicar cambios". The boxes'
// tooltips say what they do in the game.
void PanelTest::modeChoiceFollowsTheBoxes() {
    OpenPanelLevel();
    h->ClickSlot(3);  // flags: five samples, mode normal
    QComboBox* mode = form()->ComboBox1;
    QVERIFY(mode->isEnabled());
    QTest::mouseClick(mode, Qt::LeftButton);
    QAbstractItemView* list = mode->view();
    QTRY_VERIFY(list->isVisible());
    // The list opened by a press takes a release only after a double click's time, so the
    // choice is made with the keys: the last mode, Bucle.
    QTest::keyClick(list, Qt::Key_End);
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!list->isVisible());
    QVERIFY(form()->CheckBox1->isChecked() && form()->CheckBox2->isChecked());
    QCOMPARE(Entry(3).Flags, std::uint16_t(5 << 2));  // stored only when applied
    h->Click(form()->Button8);
    QCOMPARE(Entry(3).Flags, std::uint16_t((5 << 2) | 3));
    QCOMPARE(mode->currentText(), QStringLiteral("Bucle"));

    h->Click(form()->CheckBox1);  // Radio alone: value 2
    QCOMPARE(mode->currentText(), QStringLiteral("Reiniciar"));
    h->Click(form()->CheckBox2);
    QCOMPARE(mode->currentText(), QStringLiteral("Normal"));
    QVERIFY(form()->CheckBox1->toolTip().contains("solo Loop Sound: Esperar"));
    QVERIFY(form()->CheckBox3->toolTip().startsWith("Volumen aleatorio"));
    QVERIFY(form()->CheckBox4->toolTip().startsWith("Tono aleatorio"));

    // No slot selected: nothing to choose.
    h->ClickSlot(2);
    QVERIFY(!mode->isEnabled());
    QCOMPARE(mode->count(), 0);
}

void PanelTest::applyOnEmptySlotWarns() {
    OpenPanelLevel();
    const TR2_Nivel before = form()->Level;
    h->ClickSlot(2);
    h->Click(form()->Button8);
    QCOMPARE(h->boxes.shown.size(), std::size_t(1));
    QCOMPARE(h->boxes.shown[0].text,
             std::string("Slot vacio sin sonido, si quiere usar este Slot, agregue un Wav"));
    QCOMPARE(h->boxes.shown[0].caption, std::string("Advertencia"));
    QCOMPARE(h->boxes.shown[0].type, unsigned(MB_ICONWARNING | MB_OK));
    QVERIFY(form()->Level == before);
}

void PanelTest::muteAnsweredNo() {
    OpenPanelLevel();
    const TR2_Nivel before = form()->Level;
    h->boxes.answers.push_back(IDNO);
    h->Click(form()->Button1);
    QCOMPARE(h->boxes.shown.size(), std::size_t(1));
    QCOMPARE(h->boxes.shown[0].text,
             std::string("¿Desea silenciar todos los sonidos? ADVERTENCIA: Los valores tendrán que "
                         "ser restaurados luego manualmente"));
    QCOMPARE(h->boxes.shown[0].caption, std::string("SILENCIAR"));
    QCOMPARE(h->boxes.shown[0].type, unsigned(MB_YESNO));
    QVERIFY(form()->Level == before);
}

void PanelTest::muteAnsweredYesThenApply() {
    OpenPanelLevel();
    h->ClickSlot(1);
    TR2_Nivel expected = form()->Level;
    for (auto& d : expected.SoundDetails) d.Volume = 0;
    h->boxes.answers.push_back(IDYES);
    h->Click(form()->Button1);
    QVERIFY(form()->Level == expected);  // every entry, the one of no slot too
    QCOMPARE(h->boxes.shown.size(), std::size_t(2));
    QCOMPARE(h->boxes.shown[1].text, std::string("Sonidos silenciados"));
    QCOMPARE(h->boxes.shown[1].caption, std::string("OK"));
    QCOMPARE(h->boxes.shown[1].type, unsigned(MB_OK));
    // The panel shows the muted level: applying now stores no old volume back.
    QCOMPARE(form()->Edit1->text(), QStringLiteral("0"));
    h->Click(form()->Button8);
    QVERIFY(form()->Level == expected);
    QCOMPARE(form()->UndoStack->count(), 1);
}

void PanelTest::muteWithoutEntries() {
    fx::Spec spec;
    spec.SoundMap.assign(SlotCount, -1);
    h->Open(h->WriteLevel("silent.tr4", spec));
    QCOMPARE(form()->Level.NumSoundDetails, 0u);
    h->boxes.answers.push_back(IDYES);
    h->Click(form()->Button1);
    QCOMPARE(h->boxes.shown.size(), std::size_t(2));
    QCOMPARE(h->boxes.shown[1].text, std::string("Sonidos silenciados"));
}

void PanelTest::playSlot() {
    OpenPanelLevel();
    h->ClickSlot(1);
    h->Click(form()->Button3);
    const auto& samples = form()->Level.Samples;
    QCOMPARE(h->player.Played,
             (std::vector<fx::Bytes>{BytesOf(samples[1].Data), BytesOf(samples[2].Data),
                                     BytesOf(samples[3].Data)}));
    h->player.Played.clear();
    h->ClickSlot(4);  // no samples: nothing plays, nothing is shown
    h->Click(form()->Button3);
    QVERIFY(h->player.Played.empty());
    QVERIFY(h->boxes.shown.empty());
    QVERIFY(h->errors.shown.empty());
}

// A double click on a sample line, or Enter on it, plays that sample alone; "Play >" plays
// them all. The sample played is the one the line names, also for a slot whose samples
// start far into the level.
void PanelTest::playOneSample() {
    OpenPanelLevel();
    const auto& samples = form()->Level.Samples;
    h->ClickSlot(3);  // 40.wav to 44.wav
    QListWidget* list = form()->ListBox3;
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                       list->visualItemRect(list->item(2)).center());
    QCOMPARE(h->player.Played, std::vector<fx::Bytes>{BytesOf(samples[42].Data)});
    h->player.Played.clear();
    h->ClickSample(4);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(h->player.Played, std::vector<fx::Bytes>{BytesOf(samples[44].Data)});
    h->player.Played.clear();
    // A double click with another button, or on no line, plays nothing.
    QTest::mouseDClick(list->viewport(), Qt::RightButton, {},
                       list->visualItemRect(list->item(1)).center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                       QPoint(5, list->viewport()->height() - 2));
    QVERIFY(h->player.Played.empty());
    QCOMPARE(form()->ListBox3->ItemIndex(), 4);
    QVERIFY(h->boxes.shown.empty());
    QVERIFY(h->errors.shown.empty());
}

// When not a single sample could be played, "Play >" says why, once, with the first
// failure's reason; a sample that fails among others that play is skipped silently.
void PanelTest::playSaysWhyNothingSounded() {
    OpenPanelLevel();
    h->ClickSlot(1);  // three samples
    h->player.Unplayable = {0, 1, 2};
    h->Click(form()->Button3);
    QCOMPARE(h->player.Played.size(), std::size_t(3));
    QCOMPARE(h->boxes.shown.size(), std::size_t(1));
    QCOMPARE(h->boxes.shown[0].text,
             std::string("No se pudo reproducir ningún sonido: la llamada 0 falló."));
    QCOMPARE(h->boxes.shown[0].caption, std::string("Quenvar"));
    QCOMPARE(h->boxes.shown[0].type, unsigned(MB_ICONWARNING | MB_OK));
    // One sample alone, and it fails: the same.
    h->ClickSample(0);
    h->player.Unplayable = {3};
    QTest::keyClick(form()->ListBox3, Qt::Key_Return);  // call 3
    QCOMPARE(h->boxes.shown.size(), std::size_t(2));
    QCOMPARE(h->boxes.shown[1].text,
             std::string("No se pudo reproducir ningún sonido: la llamada 3 falló."));
    h->player.Unplayable = {5};
    h->Click(form()->Button3);  // calls 4 to 6: only 5 fails
    QCOMPARE(h->player.Played.size(), std::size_t(7));
    QCOMPARE(h->boxes.shown.size(), std::size_t(2));
    QVERIFY(h->errors.shown.empty());
}

void PanelTest::addToEmptySlot() {
    OpenPanelLevel();
    const fx::Bytes wav = fx::Wav(100, 22050, 77);
    const std::string file = h->WriteBytes("nuevo.wav", wav);
    h->ClickSlot(2);
    h->dialogs.choices.push_back(file);
    h->Click(form()->Button4);
    QCOMPARE(h->dialogs.shown.size(), std::size_t(2));
    QCOMPARE(h->dialogs.shown[1].filter, std::string("*.ADPCM Wav File|*.wav"));
    QCOMPARE(h->dialogs.shown[1].title, std::string());  // never set yet
    QCOMPARE(int(form()->Level.SoundMap[2]), 5);
    // A record the game plays: full volume, chance 0 (every time), radius 9 (10 blocks).
    QCOMPARE(Entry(2), (TR2_SoundDetail{45, 255, 9, 0, 0, 0x0404}));
    QCOMPARE(BytesOf(form()->Level.Samples.at(45).Data), wav);
    QCOMPARE(form()->ListBox2->item(2)->text(),
             QStringLiteral("Sound ID #2 --DEFINIDO POR EL USUARIO"));
    QCOMPARE(form()->ListBox2->count(), 370);
    QCOMPARE(form()->ListBox2->ItemIndex(), 2);
    QCOMPARE(form()->Label2->text(), QStringLiteral("Wav samples usados = 1"));
    QCOMPARE(WindowHarness::Lines(form()->ListBox3), QStringList{"45.wav"});
    for (QWidget* w : PanelControls()) QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    // The panel shows the new record's values, which the game plays.
    QCOMPARE(form()->Edit1->text(), QStringLiteral("100"));
    QCOMPARE(form()->Edit4->text(), QStringLiteral("100"));
    QCOMPARE(form()->Edit3->text(), QStringLiteral("9"));
    QCOMPARE(form()->Label8->text(), QStringLiteral("10 bloques"));
    QCOMPARE(form()->Label9->text(), QStringLiteral("siempre"));
    QCOMPARE(fx::ReadFile(file), wav);  // the file is left as it was
    QVERIFY(h->errors.shown.empty());
}

void PanelTest::addToSlotWithThreeSamples() {
    OpenPanelLevel();
    const fx::Bytes old4 = BytesOf(form()->Level.Samples[4].Data);
    const fx::Bytes wav = fx::Wav(90, 22050, 99);
    h->ClickSlot(1);
    h->dialogs.choices.push_back(h->WriteBytes("mas.wav", wav));
    h->Click(form()->Button4);
    QCOMPARE(form()->Label2->text(), QStringLiteral("Wav samples usados = 4"));
    QCOMPARE(WindowHarness::Lines(form()->ListBox3),
             (QStringList{"1.wav", "2.wav", "3.wav", "4.wav"}));
    QCOMPARE(form()->ListBox2->ItemIndex(), 1);
    QCOMPARE(form()->ListBox2->item(1)->text(), QStringLiteral("Sound ID #1 NAME_1"));
    QCOMPARE(BytesOf(form()->Level.Samples[4].Data), wav);
    QCOMPARE(BytesOf(form()->Level.Samples[5].Data), old4);
    QCOMPARE(Entry(3).Sample, std::int16_t(41));  // entries after slot 1's moved up one
}

void PanelTest::addExtensionInAnyCase_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("added");
    QTest::newRow("upper case") << "SONIDO.WAV" << true;
    QTest::newRow("mixed case") << "sonido.Wav" << true;
    QTest::newRow("no extension") << "sonido" << false;
    QTest::newRow("other extension") << "sonido.mp3" << false;
    QTest::newRow("wav in a folder name") << "sonido.wav.d/efecto" << false;
}

// ".wav" in any case is added; any other name is refused with a message saying why.
void PanelTest::addExtensionInAnyCase() {
    QFETCH(QString, name);
    QFETCH(bool, added);
    OpenPanelLevel();
    std::filesystem::create_directory(h->Path("sonido.wav.d"));
    const TR2_Nivel before = form()->Level;
    const fx::Bytes wav = fx::Wav(40, 22050, 9);
    h->ClickSlot(2);
    h->dialogs.choices.push_back(h->WriteBytes(name.toStdString(), wav));
    h->Click(form()->Button4);
    QCOMPARE(h->dialogs.shown.size(), std::size_t(2));
    QCOMPARE(h->dialogs.shown[1].mode, FileDialogMode::Open);
    QVERIFY(h->errors.shown.empty());
    if (added) {
        QVERIFY(h->boxes.shown.empty());
        QCOMPARE(BytesOf(form()->Level.Samples.at(45).Data), wav);
        QCOMPARE(form()->ListBox2->item(2)->text(),
                 QStringLiteral("Sound ID #2 --DEFINIDO POR EL USUARIO"));
        QVERIFY(form()->Modified());
        return;
    }
    QVERIFY(form()->Level == before);
    QCOMPARE(form()->ListBox2->item(2)->text(), QStringLiteral("vacio"));
    QCOMPARE(h->boxes.shown.size(), std::size_t(1));
    const std::string file = std::filesystem::path(name.toStdString()).filename().string();
    QCOMPARE(h->boxes.shown[0].text,
             "No se agregó \"" + file + "\": solo se agregan archivos .wav.");
    QCOMPARE(h->boxes.shown[0].caption, std::string("Advertencia"));
    QCOMPARE(h->boxes.shown[0].type, unsigned(MB_ICONWARNING | MB_OK));
    QVERIFY(!form()->Modified());
}

void PanelTest::extractAndDialogTitles() {
    OpenPanelLevel();
    h->ClickSlot(3);
    h->ClickSample(1);  // 41.wav
    const std::string chosen = h->Path("41");
    h->dialogs.choices.push_back(chosen);
    h->Click(form()->Button5);
    QCOMPARE(h->dialogs.shown.back().title, std::string("Guardar Como..."));
    QCOMPARE(h->dialogs.shown.back().filter, std::string("Wav Files(*.wav)|*.wav"));
    QCOMPARE(h->dialogs.shown.back().proposed, std::string("41"));
    QCOMPARE(h->dialogs.shown.back().mode, FileDialogMode::Save);
    QCOMPARE(fx::ReadFile(chosen + ".wav"), BytesOf(form()->Level.Samples[41].Data));
    QVERIFY(h->errors.shown.empty());

    // The add dialog sets no title: it shows the last one set, and proposes the last name.
    h->Click(form()->Button4);
    QCOMPARE(h->dialogs.shown.back().title, std::string("Guardar Como..."));
    QCOMPARE(h->dialogs.shown.back().filter, std::string("*.ADPCM Wav File|*.wav"));
    QCOMPARE(h->dialogs.shown.back().proposed, chosen);
    QCOMPARE(h->dialogs.shown.back().mode, FileDialogMode::Open);
    h->ClickSample(1);
    h->Click(form()->Button6);
    QCOMPARE(h->dialogs.shown.back().title, std::string("abrir archivo.."));
    QCOMPARE(h->dialogs.shown.back().filter, std::string("WAV files(*.wav)|*.wav"));
    QCOMPARE(h->dialogs.shown.back().proposed, chosen);
    QCOMPARE(h->dialogs.shown.back().mode, FileDialogMode::Open);
    h->Click(form()->Button4);
    QCOMPARE(h->dialogs.shown.back().title, std::string("abrir archivo.."));
    QCOMPARE(h->dialogs.shown.size(), std::size_t(5));
}

void PanelTest::extractOverExistingFile_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("Sí replaces it") << int(IDYES);
    QTest::newRow("No keeps it") << int(IDNO);
}

// A file that already stands where the sample would be written (the name ".wav" completes)
// is replaced only when the user says so; the question defaults to No.
void PanelTest::extractOverExistingFile() {
    QFETCH(int, answer);
    OpenPanelLevel();
    const fx::Bytes kept = {'k', 'e', 'p', 't'};
    const std::string existing = h->WriteBytes("41.wav", kept);
    h->ClickSlot(3);
    h->ClickSample(1);  // 41.wav
    h->boxes.answers.push_back(answer);
    h->dialogs.choices.push_back(h->Path("41"));
    h->Click(form()->Button5);
    QCOMPARE(h->boxes.shown.size(), std::size_t(1));
    QCOMPARE(h->boxes.shown[0].text, std::string("¿Reemplazar 41.wav?"));
    QCOMPARE(h->boxes.shown[0].type, unsigned(MB_YESNO | MB_DEFBUTTON2));
    QCOMPARE(fx::ReadFile(existing),
             answer == IDYES ? BytesOf(form()->Level.Samples[41].Data) : kept);
    QVERIFY(h->errors.shown.empty());
}

void PanelTest::replaceKeepsLines() {
    OpenPanelLevel();
    h->ClickSlot(1);
    h->ClickSample(2);  // 3.wav
    const QStringList slotLines = WindowHarness::Lines(form()->ListBox2);
    const QStringList samples = WindowHarness::Lines(form()->ListBox3);
    TR2_Nivel expected = form()->Level;
    const fx::Bytes wav = fx::Wav(200, 22050, 5);
    // The extension of the replacing file is not tested.
    h->dialogs.choices.push_back(h->WriteBytes("nuevo.dat", wav));
    h->Click(form()->Button6);
    expected.Samples[3].Data = Block(wav.data(), wav.size());
    expected.Samples[3].UncompressedSize = expected.Samples[3].CompressedSize =
        std::uint32_t(wav.size());
    QVERIFY(form()->Level == expected);
    QCOMPARE(WindowHarness::Lines(form()->ListBox2), slotLines);
    QCOMPARE(WindowHarness::Lines(form()->ListBox3), samples);
    QCOMPARE(form()->ListBox3->ItemIndex(), 2);
    QVERIFY(h->errors.shown.empty());
}

void PanelTest::sampleLineClickChangesNothing() {
    OpenPanelLevel();
    h->ClickSlot(1);
    h->Type(form()->Edit1, QStringLiteral("12"));
    const TR2_Nivel before = form()->Level;
    h->ClickSample(1);
    QCOMPARE(form()->ListBox3->ItemIndex(), 1);
    QCOMPARE(form()->Edit1->text(), QStringLiteral("12"));
    QCOMPARE(form()->Label2->text(), QStringLiteral("Wav samples usados = 3"));
    QCOMPARE(WindowHarness::Lines(form()->ListBox3), (QStringList{"1.wav", "2.wav", "3.wav"}));
    QCOMPARE(form()->ListBox2->ItemIndex(), 1);
    QVERIFY(form()->Level == before);
}

// No slot is selected before the first Open and right after an Open; the commands that
// need one do nothing then.
void PanelTest::commandsWithoutSelection() {
    for (QPushButton* b :
         {form()->Button8, form()->Button3, form()->Button4, form()->Button5, form()->Button6})
        h->Click(b);
    QVERIFY(h->dialogs.shown.empty());
    QCOMPARE(form()->OpenDialog2.Filter, std::string("WAV files(*.wav)|*.wav"));

    OpenPanelLevel();
    h->ClickSlot(1);
    h->ClickSample(0);
    h->Type(form()->Edit1, QStringLiteral("5"));
    const std::string other = h->WriteLevel("typical.tr4", fx::TypicalTR4());
    h->Open(other);
    QCOMPARE(form()->ListBox2->ItemIndex(), -1);
    QCOMPARE(form()->ListBox3->count(), 0);  // no lines left of the previous level's slot
    const TR2_Nivel before = form()->Level;
    const std::size_t dialogs = h->dialogs.shown.size();
    for (QPushButton* b :
         {form()->Button8, form()->Button3, form()->Button4, form()->Button5, form()->Button6})
        h->Click(b);
    QVERIFY(form()->Level == before);
    QCOMPARE(h->dialogs.shown.size(), dialogs);
    QVERIFY(h->player.Played.empty());
    QVERIFY(h->boxes.shown.empty());
    QVERIFY(h->errors.shown.empty());
}

// After a first Open whose file was refused no level is open: the slot list is empty, so
// neither the mouse nor the keyboard selects a slot, and the sample commands say nothing.
void PanelTest::commandsBeforeAnyLevel() {
    h->Open(h->WriteBytes("junk.tr4", fx::Bytes{'J', 'U', 'N', 'K', 1, 2, 3, 4}));
    QCOMPARE(h->boxes.shown.size(), std::size_t(1));  // "Error Reading File"
    QCOMPARE(form()->ListBox2->count(), 0);
    QTest::mouseClick(form()->ListBox2->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    QTest::keyClick(form()->ListBox2, Qt::Key_Down);
    QCOMPARE(form()->ListBox2->ItemIndex(), -1);
    QVERIFY(form()->Button4->isEnabled());
    h->dialogs.choices.push_back(h->WriteBytes("nuevo.wav", fx::Wav()));
    for (QPushButton* b : {form()->Button3, form()->Button4, form()->Button5}) h->Click(b);
    QCOMPARE(h->dialogs.shown.size(), std::size_t(1));  // the Open's alone
    QCOMPARE(h->boxes.shown.size(), std::size_t(1));
    QVERIFY(h->errors.shown.empty());
    QVERIFY(h->player.Played.empty());
    QCOMPARE(form()->Level, TR2_Nivel{});
}

// A map value naming no entry is listed as "vacio" and acts as an empty slot.
void PanelTest::slotNamingMissingEntry() {
    OpenPanelLevel();
    QCOMPARE(form()->ListBox2->item(5)->text(), QStringLiteral("vacio"));
    const TR2_Nivel before = form()->Level;
    h->ClickSlot(1);
    h->ClickSlot(5);
    QVERIFY(h->errors.shown.empty());
    QVERIFY(h->boxes.shown.empty());
    for (QWidget* w : PanelControls()) QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    QCOMPARE(form()->ListBox3->count(), 0);
    h->Click(form()->Button8);
    QCOMPARE(h->boxes.shown.size(), std::size_t(1));
    QCOMPARE(h->boxes.shown[0].text,
             std::string("Slot vacio sin sonido, si quiere usar este Slot, agregue un Wav"));
    QVERIFY(h->errors.shown.empty());
    QVERIFY(form()->Level == before);
}

// A community TR4 level with an extension block and a 2048-slot map: every slot is listed
// and can be selected and edited; slots past the names file have empty names.
void PanelTest::longSoundMap() {
    fx::Spec spec;
    spec.SoundMap.assign(2048, -1);
    spec.SoundMap[0] = 0;
    spec.SoundMap[2000] = 1;
    spec.Details = {{0, 255, 1, 255, 0, 1 << 2}, {1, 128, 5, 255, 0, (1 << 2) | FlagLoop}};
    spec.Samples = {fx::Wav(16, 22050, 1), fx::Wav(20, 22050, 2)};
    spec.ExtensionBlock = fx::NgBlock(3);
    spec.SoundMapLength = 2048;
    h->Open(h->WriteLevel("long.tr4", spec));
    QCOMPARE(form()->ListBox2->count(), 2048);
    QCOMPARE(form()->ListBox2->item(2000)->text(), QStringLiteral("Sound ID #2000 "));
    QCOMPARE(form()->ListBox2->item(2047)->text(), QStringLiteral("vacio"));

    h->ClickSlot(2000);
    QCOMPARE(form()->Label2->text(), QStringLiteral("Wav samples usados = 1"));
    QCOMPARE(WindowHarness::Lines(form()->ListBox3), QStringList{"1.wav"});
    QVERIFY(form()->CheckBox1->isChecked());

    const std::string file = h->WriteBytes("alto.wav", fx::Wav(30, 22050, 3));
    h->ClickSlot(2047);
    h->dialogs.choices.push_back(file);
    h->Click(form()->Button4);
    QCOMPARE(form()->ListBox2->count(), 2048);
    QCOMPARE(form()->ListBox2->item(2047)->text(),
             QStringLiteral("Sound ID #2047 --DEFINIDO POR EL USUARIO"));
    QCOMPARE(form()->Level.NumSamples, 3u);
    QVERIFY(!form()->Level.ExtensionBlock.empty());
    QVERIFY(h->errors.shown.empty());
}

// "Play >" on a slot past 32767 of a long community map plays that slot's samples: the
// slot number is never narrowed to 16 bits (39999 would become -25537).
void PanelTest::playSlotAbove32767() {
    fx::Spec spec;
    spec.SoundMap.assign(40000, -1);
    spec.SoundMap[7231] = 0;  // 39999 - 32768: what a slot narrowed the other way would name
    spec.SoundMap[39999] = 1;
    spec.Details = {{0, 255, 1, 255, 0, 1 << 2}, {1, 255, 1, 255, 0, 2 << 2}};
    spec.Samples = {fx::Wav(16, 22050, 1), fx::Wav(20, 22050, 2), fx::Wav(24, 22050, 3)};
    spec.ExtensionBlock = fx::NgBlock(2);
    spec.SoundMapLength = 40000;
    h->Open(h->WriteLevel("long.tr4", spec));
    QCOMPARE(form()->ListBox2->count(), 40000);
    h->ClickSlot(39999);
    QCOMPARE(form()->ListBox2->ItemIndex(), 39999);
    QCOMPARE(WindowHarness::Lines(form()->ListBox3), (QStringList{"1.wav", "2.wav"}));
    h->Click(form()->Button3);
    QCOMPARE(h->player.Played, (std::vector<fx::Bytes>{spec.Samples[1], spec.Samples[2]}));
    QVERIFY(h->boxes.shown.empty());
    QVERIFY(h->errors.shown.empty());
}

QTEST_MAIN(PanelTest)
#include "panel_test.moc"
