// Moving sounds in the window with real clicks and keys: "Quitar Wav" (and Delete) takes a
// sample out of a slot, "Copiar sonidos de otro nivel..." brings slots of another level,
// "Exportar sonidos..." / "Importar sonidos..." go through a folder. Each result is checked
// on disk after "Guardar", and each change is one step of undo.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QUndoStack>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "Unit1/copydialog.h"
#include "Unit1/tableview.h"
#include "audio/wavformat.h"
#include "tr_sonidos/samplestore.h"
#include "tr_sonidos/tr_sonidos.h"
#include "trformato/trformato.h"
#include "window_harness.h"

namespace {

TR2_Nivel LoadFile(const std::string& path) {
    TR2_Nivel level;
    LoadLevel(level, path);
    return level;
}

// The WAV images a slot plays, in order (none for an empty slot).
std::vector<fx::Bytes> SlotSounds(const TR2_Nivel& level, int slot) {
    std::vector<fx::Bytes> sounds;
    const TR2_SoundDetail* d = SlotEntry(level, slot);
    if (d == nullptr) return sounds;
    const auto store = SamplesOf(level);
    for (int i = 0; i < SampleCount(*d); ++i) {
        const auto image = store->Read(std::size_t(d->Sample + i));
        sounds.emplace_back(image.begin(), image.end());
    }
    return sounds;
}

std::size_t SampleTotal(const TR2_Nivel& level) {
    return SamplesOf(level)->Count();
}

// The sound sets of two levels are the same.
bool SameSounds(const TR2_Nivel& a, const TR2_Nivel& b) {
    return a.SoundMap == b.SoundMap && a.SoundDetails == b.SoundDetails && a.Samples == b.Samples &&
           a.SampleIndices == b.SampleIndices && a.RawSamples == b.RawSamples;
}

// Slot 1 plays samples 1 to 3 and shares its record with slot 6; slot 2 plays samples 2 and
// 3 (its record overlaps slot 1's run); slot 0 and slot 3 have one sample each. Samples are
// 16-bit for TR4 and 8-bit for TR1, as real levels hold them.
fx::Spec RemovalSpec(int kind) {
    fx::Spec s;
    s.Kind = kind;
    s.SoundMap.assign(kind == 1 ? 256 : SlotCount, -1);
    s.SoundMap[0] = 0;
    s.SoundMap[1] = 1;
    s.SoundMap[2] = 2;
    s.SoundMap[3] = 3;
    s.SoundMap[6] = 1;
    s.SoundMap[7] = 4;
    s.Details = {{0, 200, 10, 255, 0, 1 << 2},
                 {1, 128, 8, 100, 0, 3 << 2},
                 {2, 90, 5, 255, 0, 2 << 2},
                 {4, 60, 5, 255, 0, 1 << 2},
                 {5, 70, 5, 255, 0, 3 << 2}};
    for (int i = 0; i < 8; ++i)
        s.Samples.push_back(kind == 1 ? fx::Wav8(41 + 10 * i, 22050, std::uint8_t(i + 1))
                                      : fx::Wav(40 + 10 * i, 22050, std::uint8_t(i + 1)));
    return s;
}

// Five slots with sound of another level, for the copy: slot 0 one sample, slot 1 two,
// slot 2 three, slot 4 one, slot 9 two. Its samples differ from RemovalSpec's.
fx::Spec SourceSpec(int kind, int rate = 22050) {
    fx::Spec s;
    s.Kind = kind;
    s.SoundMap.assign(kind == 1 ? 256 : SlotCount, -1);
    for (auto [slot, record] : {std::pair{0, 0}, {1, 1}, {2, 2}, {4, 3}, {9, 4}})
        s.SoundMap[std::size_t(slot)] = std::int16_t(record);
    s.Details = {{0, 255, 1, 255, 0, 1 << 2},
                 {1, 250, 2, 200, 0, (2 << 2) | FlagLoop},
                 {3, 240, 3, 150, 0, 3 << 2},
                 {6, 230, 4, 100, 0, 1 << 2},
                 {7, 220, 5, 50, 0, 2 << 2}};
    for (int i = 0; i < 9; ++i)
        s.Samples.push_back(kind == 1 ? fx::Wav8(33 + 8 * i, rate, std::uint8_t(100 + i))
                                      : fx::Wav(32 + 8 * i, rate, std::uint8_t(100 + i)));
    return s;
}

// Answers the copy dialog as a user would: a click on the first chosen row (on its
// "Destino" cell, edited with F2, when it gets another number), Ctrl+clicks on the other
// rows, then "Copiar".
struct CopyScript {
    std::vector<int> rows;
    QString firstTarget;  // empty: the default
};

void ClickCell(QTableWidget* t, int row, int column, Qt::KeyboardModifiers mods = {}) {
    t->scrollToItem(t->item(row, column));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, mods,
                      t->visualItemRect(t->item(row, column)).center());
}

void RunCopyDialog(TCopySoundsDialog* d, const CopyScript& script) {
    QTableWidget* t = d->Slots;
    const int first = script.rows.front();
    if (script.firstTarget.isEmpty()) {
        ClickCell(t, first, TCopySoundsDialog::ColSlot);
    } else {
        // A click on the row's "Destino" cell, F2, and the new number typed there.
        ClickCell(t, first, TCopySoundsDialog::ColTarget);
        QTest::keyClick(t, Qt::Key_F2);
        auto* editor = t->viewport()->findChild<QLineEdit*>();
        if (editor != nullptr) {
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, script.firstTarget);
            QTest::keyClick(editor, Qt::Key_Return);
        }
    }
    for (std::size_t i = 1; i < script.rows.size(); ++i)
        ClickCell(t, script.rows[i], TCopySoundsDialog::ColSlot, Qt::ControlModifier);
    QTest::mouseClick(d->CopyButton, Qt::LeftButton);
}

}  // namespace

class SoundsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<WindowHarness> h;
    TForm1* form() { return h->form.get(); }
    void Save(const std::string& path) {
        h->dialogs.choices.push_back(path);
        form()->f1->trigger();
    }
    // Ctrl+Z on the window, made active again as a click on it would after a dialog (the
    // offscreen platform does not hand activation back by itself).
    void Undo() {
        form()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form()));
        QTest::keyClick(form(), Qt::Key_Z, Qt::ControlModifier);
    }

  private slots:
    void init() {
        h = std::make_unique<WindowHarness>();
        form()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form()));
    }
    void cleanup() { h.reset(); }

    void removeSample_data();
    void removeSample();
    void removeRefused_data();
    void removeRefused();
    void removeInTheTable();
    void copyFromAnotherLevel_data();
    void copyFromAnotherLevel();
    void copyAsksTheFormatOnce();
    void copyCancelledChangesNothing();
    void exportThenImportAsTheCommandLine();
    void importRefusalNamesLineAndKey();
    void exportRefusal();
};

void SoundsTest::removeSample_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("byKey");  // Delete on the line, else "Quitar Wav"
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("line");
    QTest::addColumn<std::vector<int>>("left");    // the fixture's samples the slot keeps
    QTest::addColumn<int>("samplesLeft");          // in the level
    QTest::addColumn<std::vector<int>>("others");  // slots that must sound as before
    // Slot 7 alone uses samples 5 to 7: the middle one leaves the level.
    QTest::newRow("TR4 middle") << 4 << false << 7 << 1 << std::vector<int>{5, 7} << 7
                                << std::vector<int>{0, 1, 2, 3, 6};
    QTest::newRow("TR1 middle, Delete")
        << 1 << true << 7 << 1 << std::vector<int>{5, 7} << 7 << std::vector<int>{0, 1, 2, 3, 6};
    QTest::newRow("TR4 last, Delete")
        << 4 << true << 7 << 2 << std::vector<int>{5, 6} << 7 << std::vector<int>{0, 1, 2, 3, 6};
    QTest::newRow("TR1 last") << 1 << false << 7 << 2 << std::vector<int>{5, 6} << 7
                              << std::vector<int>{0, 1, 2, 3, 6};
    // Sample 3 is also slot 1's (and slot 6's): it stays in the level for them.
    QTest::newRow("TR4 shared sample")
        << 4 << false << 2 << 1 << std::vector<int>{2} << 8 << std::vector<int>{0, 1, 3, 6, 7};
    QTest::newRow("TR1 shared sample")
        << 1 << true << 2 << 1 << std::vector<int>{2} << 8 << std::vector<int>{0, 1, 3, 6, 7};
    // Slot 1's record is slot 6's too: slot 6 keeps its three samples.
    // Its remaining samples 1 and 3 are no longer one run: the slot's new record names
    // copies of them, added at the end.
    QTest::newRow("TR4 shared record")
        << 4 << true << 1 << 1 << std::vector<int>{1, 3} << 10 << std::vector<int>{0, 2, 3, 6, 7};
}

// The sample goes; the slot keeps its other samples in order, the other slots sound as
// before, on disk after "Guardar"; one Ctrl+Z gives the level back exactly.
void SoundsTest::removeSample() {
    QFETCH(int, kind);
    QFETCH(bool, byKey);
    QFETCH(int, slot);
    QFETCH(int, line);
    QFETCH(std::vector<int>, left);
    QFETCH(int, samplesLeft);
    QFETCH(std::vector<int>, others);
    const fx::Spec spec = RemovalSpec(kind);
    const std::string path = h->WriteLevel(kind == 1 ? "quitar.phd" : "quitar.tr4", spec);
    h->Open(path);
    const TR2_Nivel original = form()->Level;
    h->ClickSlot(slot);
    h->ClickSample(line);
    if (byKey)
        QTest::keyClick(form()->ListBox3, Qt::Key_Delete);
    else
        h->Click(form()->Button7);
    QVERIFY(h->errors.shown.empty());
    QVERIFY(h->boxes.shown.empty());  // nothing asked: it can be undone
    QCOMPARE(form()->ListBox3->count(), int(left.size()));
    QCOMPARE(form()->Label2->text(),
             QStringLiteral("Wav samples usados = ") + QString::number(left.size()));
    QCOMPARE(form()->UndoStack->count(), 1);

    const std::string saved = h->Path(kind == 1 ? "salida.phd" : "salida.tr4");
    Save(saved);
    const TR2_Nivel after = LoadFile(saved);
    std::vector<fx::Bytes> expected;
    for (int i : left) expected.push_back(spec.Samples[std::size_t(i)]);
    QVERIFY(SlotSounds(after, slot) == expected);
    QCOMPARE(SampleTotal(after), std::size_t(samplesLeft));
    for (int other : others)
        QVERIFY2(SlotSounds(after, other) == SlotSounds(original, other),
                 qPrintable(QStringLiteral("slot %1 changed").arg(other)));

    Undo();
    QVERIFY(SameSounds(form()->Level, original));
    QCOMPARE(form()->ListBox3->count(), int(left.size()) + 1);
    Save(saved);
    QVERIFY(SameSounds(LoadFile(saved), original));
}

void SoundsTest::removeRefused_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("says");
    QTest::newRow("only sample TR4") << 4 << 0 << "No se puede quitar la única muestra del slot 0";
    QTest::newRow("only sample TR1") << 1 << 3 << "No se puede quitar la única muestra del slot 3";
    QTest::newRow("only sample TR2") << 2 << 0 << "No se puede quitar la única muestra del slot 0";
}

// A slot's only sample stays: the error box says why, and the level is unchanged (no step
// of undo).
void SoundsTest::removeRefused() {
    QFETCH(int, kind);
    QFETCH(int, slot);
    QFETCH(QString, says);
    fx::Spec spec = RemovalSpec(kind);
    std::string path;
    if (kind == 2) {
        // TR2 samples live in MAIN.SFX beside the level.
        const std::vector<fx::Bytes> wavs = spec.Samples;
        spec.Samples.clear();
        std::vector<std::uint32_t> indices;
        for (std::uint32_t i = 0; i < wavs.size(); ++i) indices.push_back(i);
        spec.SampleIndices = indices;
        h->WriteBytes("MAIN.SFX", fx::MainSfx(wavs));
        path = h->WriteLevel("quitar.tr2", spec);
    } else {
        path = h->WriteLevel(kind == 1 ? "quitar.phd" : "quitar.tr4", spec);
    }
    h->Open(path);
    const TR2_Nivel before = form()->Level;
    h->ClickSlot(slot);
    h->ClickSample(0);
    h->Click(form()->Button7);
    QCOMPARE(h->errors.shown.size(), std::size_t(1));
    QVERIFY2(QString::fromStdString(h->errors.shown[0].message).contains(says),
             h->errors.shown[0].message.c_str());
    QVERIFY(form()->Level == before);
    QCOMPARE(form()->UndoStack->count(), 0);
    QVERIFY(!form()->Modified());
}

// The table view's "Quitar Wav" removes the sample chosen in its sample pane.
void SoundsTest::removeInTheTable() {
    const fx::Spec spec = RemovalSpec(4);
    h->Open(h->WriteLevel("quitar.tr4", spec));
    QTest::keyClick(form(), Qt::Key_T, Qt::ControlModifier);
    QVERIFY(form()->TableShown());
    QTableView* table = form()->TablePage->Table;
    const QModelIndex row = table->model()->index(form()->TablePage->RowOfSlot(7), 0);
    table->scrollTo(row);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(row).center());
    h->ClickRow(form()->TablePage->Samples, 0);
    QVERIFY(form()->TablePage->Remove->isEnabled());
    h->Click(form()->TablePage->Remove);
    QVERIFY(h->errors.shown.empty());
    QVERIFY(SlotSounds(form()->Level, 7) ==
            (std::vector<fx::Bytes>{spec.Samples[6], spec.Samples[7]}));
    QCOMPARE(form()->TablePage->Samples->count(), 2);
}

void SoundsTest::copyFromAnotherLevel_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("TR4 to TR4") << 4;
    QTest::newRow("TR1 to TR1") << 1;
}

// Three slots of another level, one of them to another number, land in the open level:
// on disk after "Guardar" the target slots play the source slots' samples with their
// details, the other slots sound as before; one Ctrl+Z takes the whole copy back.
void SoundsTest::copyFromAnotherLevel() {
    QFETCH(int, kind);
    const char* ext = kind == 1 ? ".phd" : ".tr4";
    const fx::Spec target = RemovalSpec(kind);
    const std::string path = h->WriteLevel(std::string("destino") + ext, target);
    const std::string source = h->WriteLevel(std::string("origen") + ext, SourceSpec(kind));
    h->Open(path);
    const TR2_Nivel original = form()->Level;
    const TR2_Nivel src = LoadFile(source);

    // Rows: slot 0, 1, 2, 4, 9. Slot 2 goes to slot 20; slots 4 and 9 to their own numbers
    // (4 is empty in the target, 9 too).
    h->dialogs.choices.push_back(source);
    WhenShown<TCopySoundsDialog> dialog([](TCopySoundsDialog* d) {
        QCOMPARE(d->Slots->rowCount(), 5);
        QCOMPARE(d->Slots->item(2, TCopySoundsDialog::ColSamples)->text(), QStringLiteral("3"));
        RunCopyDialog(d, {{2, 3, 4}, QStringLiteral("20")});
    });
    form()->Copiar1->trigger();
    QVERIFY(dialog.Seen());
    QVERIFY2(h->errors.shown.empty(),
             h->errors.shown.empty() ? "" : h->errors.shown[0].message.c_str());
    QCOMPARE(h->boxes.shown.size(), std::size_t(1));  // the summary
    QVERIFY2(h->boxes.shown[0].text.find("Slot 2 -> slot 20") != std::string::npos,
             h->boxes.shown[0].text.c_str());
    QCOMPARE(form()->UndoStack->count(), 1);

    const std::string saved = h->Path(std::string("copiado") + ext);
    Save(saved);
    const TR2_Nivel after = LoadFile(saved);
    for (auto [from, to] : {std::pair{2, 20}, {4, 4}, {9, 9}}) {
        QVERIFY2(SlotSounds(after, to) == SlotSounds(src, from),
                 qPrintable(QStringLiteral("slot %1").arg(to)));
        const TR2_SoundDetail* d = SlotEntry(after, to);
        const TR2_SoundDetail* s = SlotEntry(src, from);
        QCOMPARE(d->Volume, s->Volume);
        QCOMPARE(d->Chance, s->Chance);
        QCOMPARE(d->Flags, s->Flags);
    }
    for (int other : {0, 1, 2, 3, 6, 7})
        QVERIFY(SlotSounds(after, other) == SlotSounds(original, other));

    Undo();
    QCOMPARE(form()->UndoStack->index(), 0);
    QVERIFY(SameSounds(form()->Level, original));
}

// Source samples in another format: the question of "Agregar Wav" comes once for both
// slots, and "Sí" converts both to the level's format.
void SoundsTest::copyAsksTheFormatOnce() {
    h->Open(h->WriteLevel("destino.tr4", RemovalSpec(4)));
    const std::string source = h->WriteLevel("origen.tr4", SourceSpec(4, 11025));
    h->dialogs.choices.push_back(source);
    h->boxes.answers = {IDYES};
    WhenShown<TCopySoundsDialog> dialog([](TCopySoundsDialog* d) {
        RunCopyDialog(d, {{0, 1}, QString()});
    });
    form()->Copiar1->trigger();
    QVERIFY(h->errors.shown.empty());
    QCOMPARE(h->boxes.shown.size(), std::size_t(2));
    const ShownMessage& question = h->boxes.shown[0];
    QVERIFY2(question.text.find("¿Convertirlo?") != std::string::npos, question.text.c_str());
    QCOMPARE(question.type, unsigned(MB_YESNOCANCEL));
    // Three samples went in, each converted to the level's 22050 Hz.
    for (int slot : {0, 1}) {
        const std::vector<fx::Bytes> sounds = SlotSounds(form()->Level, slot);
        QCOMPARE(sounds.size(), std::size_t(slot + 1));
        for (const fx::Bytes& wav : sounds) {
            const audio::WavInfo info = audio::InspectWav(wav);
            QVERIFY(info.Audio);
            QCOMPARE(info.Format.Rate, 22050);
        }
    }
}

// Cancelar in the format question, and Cancelar in the dialog, leave the level as it was,
// with no step of undo.
void SoundsTest::copyCancelledChangesNothing() {
    h->Open(h->WriteLevel("destino.tr4", RemovalSpec(4)));
    const TR2_Nivel before = form()->Level;
    const std::string source = h->WriteLevel("origen.tr4", SourceSpec(4, 11025));
    h->dialogs.choices.push_back(source);
    h->boxes.answers = {IDCANCEL};
    {
        WhenShown<TCopySoundsDialog> dialog([](TCopySoundsDialog* d) {
            RunCopyDialog(d, {{0, 1}, QString()});
        });
        form()->Copiar1->trigger();
    }
    h->dialogs.choices.push_back(source);
    {
        WhenShown<TCopySoundsDialog> dialog(
            [](TCopySoundsDialog* d) { QTest::mouseClick(d->CancelButton, Qt::LeftButton); });
        form()->Copiar1->trigger();
        QVERIFY(dialog.Seen());
    }
    QCOMPARE(h->boxes.shown.size(), std::size_t(1));  // the question alone
    QVERIFY(h->errors.shown.empty());
    QVERIFY(form()->Level == before);
    QCOMPARE(form()->UndoStack->count(), 0);
}

// The window's export, edited as a user would (a volume, a slot's files, a new slot), and
// imported again by the window gives the level the command line's import of the same
// folder gives, byte for byte; one Ctrl+Z takes the import back.
void SoundsTest::exportThenImportAsTheCommandLine() {
    const std::string path = h->WriteLevel("nivel.tr4", RemovalSpec(4));
    h->Open(path);
    const TR2_Nivel original = form()->Level;
    const std::string dir = h->Path("sonidos");
    h->dialogs.choices.push_back(dir);
    form()->Exportar1->trigger();
    QVERIFY(h->errors.shown.empty());
    QCOMPARE(h->dialogs.shown.back().mode, FileDialogMode::Folder);
    QCOMPARE(h->boxes.shown.size(), std::size_t(1));
    QVERIFY2(
        h->boxes.shown[0].text.rfind("Se exportaron 6 slots con sonido y 13 archivos WAV", 0) == 0,
        h->boxes.shown[0].text.c_str());

    nlohmann::json j = nlohmann::json::parse(fx::ReadFile(dir + "/sounds.json"));
    QCOMPARE(j["slots"].size(), std::size_t(6));
    for (auto& slot : j["slots"]) {
        if (slot["slot"] == 0) slot["volume_percent"] = 40;
        if (slot["slot"] == 7) slot["files"] = {slot["files"][0], "nuevo.wav"};
    }
    j["slots"].push_back({{"slot", 11}, {"files", {"nuevo.wav"}}});
    fx::WriteFile(dir + "/nuevo.wav", fx::Wav(77, 22050, 200));
    const std::string text = j.dump(2);
    fx::WriteFile(dir + "/sounds.json", fx::Bytes(text.begin(), text.end()));

    h->dialogs.choices.push_back(dir);
    form()->Importar1->trigger();
    QVERIFY2(h->errors.shown.empty(),
             h->errors.shown.empty() ? "" : h->errors.shown[0].message.c_str());
    QCOMPARE(h->boxes.shown.size(), std::size_t(2));
    QVERIFY2(h->boxes.shown[1].text.rfind("3 slots cambiados", 0) == 0,
             h->boxes.shown[1].text.c_str());
    QCOMPARE(form()->UndoStack->count(), 1);
    const std::string windowResult = h->Path("ventana.tr4");
    Save(windowResult);

    const std::string cliResult = h->Path("cli.tr4");
    QProcess cli;
    cli.start(QStringLiteral(QUENVAR_CLI),
              {QStringLiteral("import"), QString::fromStdString(path), QString::fromStdString(dir),
               QStringLiteral("-o"), QString::fromStdString(cliResult)});
    QVERIFY(cli.waitForFinished(30000));
    QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
    QVERIFY(fx::ReadFile(windowResult) == fx::ReadFile(cliResult));

    Undo();
    QVERIFY(SameSounds(form()->Level, original));
}

// A sounds.json the import refuses: the error box names the file, the line and the key;
// the level is unchanged, with no step of undo.
void SoundsTest::importRefusalNamesLineAndKey() {
    h->Open(h->WriteLevel("nivel.tr4", RemovalSpec(4)));
    const TR2_Nivel before = form()->Level;
    const std::string dir = h->Path("malo");
    std::filesystem::create_directory(dir);
    const std::string text =
        "{\"layout\": \"TR4\",\n \"slots\": [{\"slot\": 1,\n \"volumen\": 5}]}";
    fx::WriteFile(dir + "/sounds.json", fx::Bytes(text.begin(), text.end()));
    h->dialogs.choices.push_back(dir);
    form()->Importar1->trigger();
    QCOMPARE(h->errors.shown.size(), std::size_t(1));
    const QString message = QString::fromStdString(h->errors.shown[0].message);
    for (const char* part : {"sounds.json", "línea 3", "slots[0].volumen"})
        QVERIFY2(message.contains(QString::fromUtf8(part)), qPrintable(message));
    QVERIFY(form()->Level == before);
    QCOMPARE(form()->UndoStack->count(), 0);
}

// An export into a folder that holds other files is refused, naming the folder, and
// writes nothing there.
void SoundsTest::exportRefusal() {
    h->Open(h->WriteLevel("nivel.tr4", RemovalSpec(4)));
    const std::string dir = h->Path("ocupada");
    std::filesystem::create_directory(dir);
    fx::WriteFile(dir + "/otro.txt", fx::Bytes{1, 2, 3});
    h->dialogs.choices.push_back(dir);
    form()->Exportar1->trigger();
    QCOMPARE(h->errors.shown.size(), std::size_t(1));
    QVERIFY2(h->errors.shown[0].message.find("ocupada") != std::string::npos,
             h->errors.shown[0].message.c_str());
    QCOMPARE(std::distance(std::filesystem::directory_iterator(dir),
                           std::filesystem::directory_iterator()),
             std::ptrdiff_t(1));
    QVERIFY(h->boxes.shown.empty());
}

QTEST_MAIN(SoundsTest)
#include "sounds_test.moc"
