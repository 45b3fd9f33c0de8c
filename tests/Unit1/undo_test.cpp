// Undo and redo in the window: every kind of change to the level (apply, mute, add,
// replace) is one step, taken back and made again with the menu's keys, checked in
// memory and on disk after "Guardar"; the "*" in the title and the question about
// unsaved changes follow the step where the level was opened or saved.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>
#include <stdexcept>

#include "tr_sonidos/tr_sonidos.h"
#include "trformato/trformato.h"
#include "window_harness.h"

namespace {

// Slot 0: sample 0. Slot 1: samples 1 to 3, its record shared with slot 6. Slot 3:
// sample 4. Slot 2 and the rest: empty.
fx::Spec UndoSpec() {
    fx::Spec s;
    s.SoundMap.assign(SlotCount, -1);
    s.SoundMap[0] = 0;
    s.SoundMap[1] = 1;
    s.SoundMap[3] = 2;
    s.SoundMap[6] = 1;
    s.Details = {{0, 255, 10, 0, 0, (1 << 2) | FlagLoop},
                 {1, 128, 7, 255, 9, (3 << 2) | FlagPitch},
                 {4, 0, 255, 128, 0, 1 << 2}};
    for (int i = 0; i < 5; ++i) s.Samples.push_back(fx::Wav(400 + 40 * i, 22050, std::uint8_t(i)));
    return s;
}

// The sound sets of two levels are the same.
bool SameSounds(const TR2_Nivel& a, const TR2_Nivel& b) {
    return a.SoundMap == b.SoundMap && a.NumSoundDetails == b.NumSoundDetails &&
           a.SoundDetails == b.SoundDetails && a.NumSamples == b.NumSamples &&
           a.Samples == b.Samples && a.SampleIndices == b.SampleIndices;
}

TR2_Nivel LoadFile(const std::string& path) {
    TR2_Nivel level;
    LoadLevel(level, path);
    return level;
}

enum class Change { Apply, Mute, AddToEmpty, AddToSlotWithSound, Replace };

}  // namespace

class UndoTest : public QObject {
    Q_OBJECT
    std::unique_ptr<WindowHarness> h;
    std::string level;
    TForm1* form() { return h->form.get(); }
    void OpenLevel() {
        level = h->WriteLevel("undo.tr4", UndoSpec());
        h->Open(level);
    }
    void Save(const std::string& path) {
        h->dialogs.choices.push_back(path);
        form()->f1->trigger();
    }
    // The keys of the "Edición" menu, pressed on the window.
    void Key(int key, Qt::KeyboardModifiers mods) { QTest::keyClick(form(), Qt::Key(key), mods); }
    void Undo() { Key(Qt::Key_Z, Qt::ControlModifier); }
    QString Caption() { return form()->windowTitle(); }

  private slots:
    void init() {
        h = std::make_unique<WindowHarness>();
        form()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form()));
    }
    void cleanup() { h.reset(); }

    void eachChangeUndoneAndRedone_data();
    void eachChangeUndoneAndRedone();
    void starAndQuestionFollowTheSavedStep();
    void undoShowsTheStepsSlot();
    void openEmptiesTheStack();
    void unchangedApplyIsNoStep();
    void failedChangeLeavesNoStep();
};

void UndoTest::eachChangeUndoneAndRedone_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("name");
    QTest::newRow("apply") << Change::Apply << "volumen del slot 3";
    QTest::newRow("mute") << Change::Mute << "silenciar sonidos";
    QTest::newRow("add to empty slot") << Change::AddToEmpty << "agregar nuevo.wav al slot 2";
    QTest::newRow("add to slot with sound")
        << Change::AddToSlotWithSound << "agregar nuevo.wav al slot 1";
    QTest::newRow("replace") << Change::Replace << "reemplazar la muestra 2";
}

void UndoTest::eachChangeUndoneAndRedone() {
    QFETCH(Change, change);
    QFETCH(QString, name);
    OpenLevel();
    const TR2_Nivel opened = form()->Level;
    const std::string wav = h->WriteBytes("nuevo.wav", fx::Wav(333, 22050, 99));
    switch (change) {
        case Change::Apply:
            h->ClickSlot(3);
            h->Type(form()->Edit1, QStringLiteral("40"));
            h->Click(form()->Button8);
            break;
        case Change::Mute:
            h->boxes.answers.push_back(IDYES);
            h->Click(form()->Button1);
            break;
        case Change::AddToEmpty:
        case Change::AddToSlotWithSound:
            h->ClickSlot(change == Change::AddToEmpty ? 2 : 1);
            h->dialogs.choices.push_back(wav);
            h->Click(form()->Button4);
            break;
        case Change::Replace:
            h->ClickSlot(1);
            h->ClickSample(1);
            h->dialogs.choices.push_back(wav);
            h->Click(form()->Button6);
            break;
    }
    QVERIFY(h->errors.shown.empty());
    const TR2_Nivel changed = form()->Level;
    QVERIFY(!SameSounds(changed, opened));
    QCOMPARE(form()->Deshacer1->text(), QStringLiteral("Deshacer ") + name);
    QVERIFY(form()->Deshacer1->isEnabled());
    QVERIFY(Caption().endsWith('*'));

    Undo();
    QVERIFY(form()->Level == opened);
    QCOMPARE(form()->Rehacer1->text(), QStringLiteral("Rehacer ") + name);
    QVERIFY(!form()->Deshacer1->isEnabled());
    QVERIFY(!Caption().endsWith('*'));
    const std::string undone = h->Path("undone.tr4");
    Save(undone);
    QVERIFY(SameSounds(LoadFile(undone), opened));

    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(form()->Level == changed);
    QVERIFY(Caption().endsWith('*'));  // the level was saved as it was before the step
    Undo();
    QVERIFY(form()->Level == opened);
    Key(Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(form()->Level == changed);
    const std::string redone = h->Path("redone.tr4");
    Save(redone);
    QVERIFY(SameSounds(LoadFile(redone), changed));
    QVERIFY(!Caption().endsWith('*'));
    QVERIFY(h->errors.shown.empty());
}

// Undoing back to the step that was saved clears the "*" and closes without a question;
// undoing past it brings both back.
void UndoTest::starAndQuestionFollowTheSavedStep() {
    OpenLevel();
    QCOMPARE(Caption(), QStringLiteral("Quenvar v.1.1 - undo.tr4"));
    h->ClickSlot(0);
    h->Type(form()->Edit3, QStringLiteral("20"));
    h->Click(form()->Button8);
    QCOMPARE(Caption(), QStringLiteral("Quenvar v.1.1 - undo.tr4*"));
    Save(level);
    QCOMPARE(Caption(), QStringLiteral("Quenvar v.1.1 - undo.tr4"));
    h->Type(form()->Edit3, QStringLiteral("30"));
    h->Click(form()->Button8);
    QCOMPARE(Caption(), QStringLiteral("Quenvar v.1.1 - undo.tr4*"));

    Undo();  // back to the saved step
    QCOMPARE(Caption(), QStringLiteral("Quenvar v.1.1 - undo.tr4"));
    QVERIFY(!form()->Modified());
    h->boxes.shown.clear();
    Undo();  // past it
    QCOMPARE(Caption(), QStringLiteral("Quenvar v.1.1 - undo.tr4*"));
    h->CloseWindow();  // the question, answered Cancel: the window stays
    QCOMPARE(h->boxes.shown.size(), std::size_t(1));
    QCOMPARE(h->boxes.shown[0].text, std::string("¿Guardar los cambios en undo.tr4?"));
    QVERIFY(form()->isVisible());

    Key(Qt::Key_Y, Qt::ControlModifier);  // the saved step again
    h->boxes.shown.clear();
    h->CloseWindow();
    QVERIFY(h->boxes.shown.empty());
    QVERIFY(!form()->isVisible());
}

// Undo and redo select the slot of the step and show its values, wherever the selection
// was.
void UndoTest::undoShowsTheStepsSlot() {
    OpenLevel();
    h->ClickSlot(3);
    h->Type(form()->Edit4, QStringLiteral("10"));
    h->Click(form()->Button8);
    h->ClickSlot(0);
    Undo();
    QCOMPARE(form()->ListBox2->ItemIndex(), 3);
    QCOMPARE(form()->Edit4->text(), QStringLiteral("50"));
    h->ClickSlot(1);
    Key(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(form()->ListBox2->ItemIndex(), 3);
    QCOMPARE(form()->Edit4->text(), QStringLiteral("10"));

    // An add undone takes the slot's line back to "vacio".
    h->ClickSlot(2);
    h->dialogs.choices.push_back(h->WriteBytes("nuevo.wav", fx::Wav(100)));
    h->Click(form()->Button4);
    QCOMPARE(form()->ListBox2->item(2)->text(),
             QStringLiteral("Sound ID #2 --DEFINIDO POR EL USUARIO"));
    Undo();
    QCOMPARE(form()->ListBox2->item(2)->text(), QStringLiteral("vacio"));
    QCOMPARE(form()->ListBox2->ItemIndex(), 2);
    QVERIFY(!form()->Edit1->isEnabled());
}

void UndoTest::openEmptiesTheStack() {
    OpenLevel();
    h->boxes.answers.push_back(IDYES);
    h->Click(form()->Button1);
    QVERIFY(form()->Deshacer1->isEnabled());
    h->boxes.answers.push_back(IDNO);  // do not save the muted level
    h->Open(h->WriteLevel("otro.tr4", UndoSpec()));
    QVERIFY(!form()->Deshacer1->isEnabled());
    QVERIFY(!form()->Rehacer1->isEnabled());
    QCOMPARE(form()->Deshacer1->text(), QStringLiteral("Deshacer"));
    QCOMPARE(form()->UndoStack->count(), 0);
    QCOMPARE(Caption(), QStringLiteral("Quenvar v.1.1 - otro.tr4"));
}

// Applying values that store what the record already holds changes nothing: no step, no
// "*".
void UndoTest::unchangedApplyIsNoStep() {
    OpenLevel();
    h->ClickSlot(0);  // Volume 255 shown as 100, which stores 255 again
    h->Click(form()->Button8);
    QCOMPARE(form()->UndoStack->count(), 0);
    QVERIFY(!Caption().endsWith('*'));
}

// What the window offers other commands: a change that raises half-way leaves the level
// as it was and no step.
void UndoTest::failedChangeLeavesNoStep() {
    OpenLevel();
    const TR2_Nivel opened = form()->Level;
    bool raised = false;
    try {
        form()->ChangeLevel(QStringLiteral("a medias"), [](TR2_Nivel& l) {
            l.SoundDetails[0].Volume = 1;
            l.Samples.pop_back();
            throw std::runtime_error("a medias");
        });
    } catch (const std::runtime_error&) {
        raised = true;
    }
    QVERIFY(raised);
    QVERIFY(form()->Level == opened);
    QCOMPARE(form()->UndoStack->count(), 0);
    QVERIFY(!form()->Modified());
}

QTEST_MAIN(UndoTest)
#include "undo_test.moc"
