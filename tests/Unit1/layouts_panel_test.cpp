// The panel and the sample commands on levels of every layout, driven through the real
// widgets: TR1 and TR2 records with 16-bit volume and chance and no radius, TR1 samples
// inside the level, TR2 and TR3 samples read from the MAIN.SFX beside the level, TR5
// levels with their 450 slots, and the names file of each layout. Guardar of a TR2 or TR3
// level writes MAIN.SFX too.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "tr_sonidos/mainsfx.h"
#include "tr_sonidos/tr_sonidos.h"
#include "trformato/trformato.h"
#include "window_harness.h"

namespace {

namespace fs = std::filesystem;

// Slot 0: record 00 7F FF 7F (TR1/TR2: volume 0x7F00, chance 0x7FFF) with two samples;
// slot 20: volume 0xC95E, outside the engine's range, one sample. TR1 levels carry three
// 8-bit WAV images.
fx::Spec SixteenBit(int kind) {
    fx::Spec s;
    s.Kind = kind;
    s.SoundMap.assign(kind == 1 ? SlotCountTR1 : SlotCount, -1);
    s.SoundMap[0] = 0;
    s.SoundMap[20] = 1;
    s.Details = {{0, 0x00, 0x7F, 0xFF, 0x7F, (2 << 2) | FlagLoop},
                 {2, 0x5E, 0xC9, 0x00, 0x40, 1 << 2}};
    if (kind == 1)
        s.Samples = {fx::Wav8(300, 22050, 1), fx::Wav8(151, 22050, 2), fx::Wav8(90, 11025, 3)};
    return s;
}

// Slot 1: samples 0 and 1, which are images 2 and 0 of MAIN.SFX.
fx::Spec SfxLevel(int kind) {
    fx::Spec s;
    s.Kind = kind;
    s.SoundMap.assign(SlotCount, -1);
    s.SoundMap[1] = 0;
    s.Details = {{0, 200, 10, 255, 0, 2 << 2}};
    s.SampleIndices = std::vector<std::uint32_t>{2, 0, 1};
    return s;
}

std::vector<fx::Bytes> SfxWavs() {
    return {fx::Wav(40, 22050, 1), fx::Wav8(33, 22050, 2), fx::Wav(25, 11025, 3)};
}

}  // namespace

class LayoutsPanelTest : public QObject {
    Q_OBJECT
    std::unique_ptr<WindowHarness> h;
    TForm1* form() { return h->form.get(); }
    void Save(const std::string& path) {
        h->dialogs.choices.push_back(path);
        form()->f1->trigger();
    }

  private slots:
    void init() { h = std::make_unique<WindowHarness>(); }
    void cleanup() { h.reset(); }

    void sixteenBitRecords_data();
    void sixteenBitRecords();
    void tr1SampleCommands();
    void mainSfxSampleCommands_data();
    void mainSfxSampleCommands();
    void mainSfxMissingOrDamaged();
    void namesFileOfTheLayout();
    void tr5Level();
};

void LayoutsPanelTest::sixteenBitRecords_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("TR1") << 1;
    QTest::newRow("TR2") << 2;
}

// Volume and chance as percentages of 0x7FFF, no radius; mute clears the whole volume.
void LayoutsPanelTest::sixteenBitRecords() {
    QFETCH(int, kind);
    h->Open(h->WriteLevel("level", SixteenBit(kind)));
    h->ClickSlot(0);
    QCOMPARE(form()->Edit1->text(), QStringLiteral("99"));
    QCOMPARE(form()->Edit4->text(), QStringLiteral("100"));
    QCOMPARE(form()->Edit3->text(), QString());
    QVERIFY(!form()->Edit3->isEnabled());
    QVERIFY(form()->Edit1->isEnabled() && form()->Edit4->isEnabled());
    QVERIFY(form()->CheckBox1->isChecked() && form()->CheckBox1->isEnabled());
    // The same bit is another mode in TR1, which has three; the range is fixed.
    QCOMPARE(form()->ComboBox1->count(), kind == 1 ? 3 : 4);
    QCOMPARE(form()->ComboBox1->currentText(),
             kind == 1 ? QStringLiteral("Reiniciar") : QStringLiteral("Esperar"));
    QCOMPARE(form()->Label8->text(),
             kind == 1 ? QStringLiteral("8 bloques") : QStringLiteral("10 bloques"));
    QCOMPARE(form()->Label7->text(), QStringLiteral("juego 99 %"));  // 0x7F00 of 0x7FFF

    h->Type(form()->Edit1, QStringLiteral("50"));
    h->Type(form()->Edit4, QStringLiteral("1"));
    h->Click(form()->CheckBox3);
    h->Click(form()->Button8);
    QVERIFY(h->boxes.shown.empty());
    QVERIFY(h->errors.shown.empty());

    // A value outside the engine's range is shown as it is; left as shown it is kept as
    // it is when the slot is applied, and a value typed outside the range is refused.
    h->ClickSlot(20);
    QCOMPARE(form()->Edit1->text(), QStringLiteral("157"));
    QCOMPARE(form()->Edit4->text(), QStringLiteral("50"));  // 0x4000
    const TR2_Nivel applied = form()->Level;
    h->Click(form()->Button8);
    QVERIFY(h->boxes.shown.empty());
    QVERIFY(form()->Level == applied);
    h->Type(form()->Edit1, QStringLiteral("158"));
    h->Click(form()->Button8);
    QCOMPARE(h->boxes.shown.size(), std::size_t(1));
    QCOMPARE(h->boxes.shown[0].text, std::string("El valor de Volume debe estar entre 0 y 100"));
    QVERIFY(form()->Level == applied);

    fx::Spec expected = SixteenBit(kind);
    expected.Details[0] = {0, 0x00, 0x40, 0x47, 0x01, (2 << 2) | FlagLoop | FlagVariable};
    const std::string edited = h->Path("edited.lvl");
    Save(edited);
    QVERIFY(fx::ReadFile(edited) == fx::Build(expected).Bytes);  // 16384 and 327

    h->boxes.answers.push_back(IDYES);
    h->Click(form()->Button1);
    for (fx::Detail& d : expected.Details) d.Volume = d.Radius = 0;
    const std::string muted = h->Path("muted.lvl");
    Save(muted);
    QVERIFY(fx::ReadFile(muted) == fx::Build(expected).Bytes);
    QVERIFY(h->errors.shown.empty());
}

void LayoutsPanelTest::tr1SampleCommands() {
    const fx::Spec spec = SixteenBit(1);
    h->Open(h->WriteLevel("level.phd", spec));
    h->ClickSlot(0);
    for (QPushButton* b : {form()->Button3, form()->Button4, form()->Button5, form()->Button6})
        QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
    QCOMPARE(WindowHarness::Lines(form()->ListBox3), (QStringList{"0.wav", "1.wav"}));
    h->Click(form()->Button3);
    QCOMPARE(h->player.Played, (std::vector<fx::Bytes>{spec.Samples[0], spec.Samples[1]}));

    h->ClickSample(1);
    const std::string extracted = h->Path("one");
    h->dialogs.choices.push_back(extracted);
    h->Click(form()->Button5);
    QCOMPARE(h->dialogs.shown.back().proposed, std::string("1"));
    QCOMPARE(fx::ReadFile(extracted + ".wav"), spec.Samples[1]);

    const fx::Bytes added = fx::Wav8(64, 22050, 7), shorter = fx::Wav8(11, 22050, 8);
    h->dialogs.choices.push_back(h->WriteBytes("nuevo.wav", added));
    h->Click(form()->Button4);
    QCOMPARE(form()->Label2->text(), QStringLiteral("Wav samples usados = 3"));
    QCOMPARE(WindowHarness::Lines(form()->ListBox3), (QStringList{"0.wav", "1.wav", "2.wav"}));
    h->ClickSample(0);
    h->dialogs.choices.push_back(h->WriteBytes("corto.wav", shorter));
    h->Click(form()->Button6);
    QVERIFY(h->errors.shown.empty());

    fx::Spec expected = spec;
    expected.Samples = {shorter, spec.Samples[1], added, spec.Samples[2]};
    expected.Details[0].Flags = (3 << 2) | FlagLoop;
    expected.Details[1].Sample = 3;
    const std::string saved = h->Path("saved.phd");
    Save(saved);
    QVERIFY(fx::ReadFile(saved) == fx::Build(expected).Bytes);

    // The list shows the file's slots 0 to 255, and no line for a slot it does not have.
    QCOMPARE(form()->ListBox2->count(), 256);
    QVERIFY(h->errors.shown.empty());
}

void LayoutsPanelTest::mainSfxSampleCommands_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("sfxName");
    QTest::newRow("TR2 MAIN.SFX") << 2 << "MAIN.SFX";
    QTest::newRow("TR2 main.sfx") << 2 << "main.sfx";
    QTest::newRow("TR3 Main.sfx") << 3 << "Main.sfx";
}

// Play and extract read MAIN.SFX beside the level; add, replace and remove change the
// level's list of its images, and Guardar appends to MAIN.SFX the new images the saved
// level names, then writes the level. An added sample taken back by Ctrl+Z is never
// written. A MAIN.SFX that cannot be written is named before any file is chosen.
void LayoutsPanelTest::mainSfxSampleCommands() {
    QFETCH(int, kind);
    QFETCH(QString, sfxName);
    fs::create_directory(h->Path("game"));
    const std::string sfx = h->Path("game/" + sfxName.toStdString());
    const std::vector<fx::Bytes> w = SfxWavs();
    fx::WriteFile(sfx, fx::MainSfx(w));
    const std::string level = h->WriteLevel("game/level.tr2", SfxLevel(kind));
    const fx::Bytes levelBytes = fx::ReadFile(level);
    h->Open(level);
    QVERIFY(form()->LevelSfx.Loaded());

    h->ClickSlot(1);
    QCOMPARE(WindowHarness::Lines(form()->ListBox3), (QStringList{"0.wav", "1.wav"}));
    h->Click(form()->Button3);
    QCOMPARE(h->player.Played, (std::vector<fx::Bytes>{w[2], w[0]}));
    h->ClickSample(1);
    const std::string extracted = h->Path("uno.wav");
    h->dialogs.choices.push_back(extracted);
    h->Click(form()->Button5);
    QCOMPARE(fx::ReadFile(extracted), w[0]);

    // Added, taken back, saved: neither file has anything new.
    // The level's format (its first sample's: its three differ), so nothing is asked.
    const fx::Bytes taken = fx::Wav(41, 11025, 7);
    h->dialogs.choices.push_back(h->WriteBytes("quitado.wav", taken));
    h->Click(form()->Button4);
    QCOMPARE(form()->Label2->text(), QStringLiteral("Wav samples usados = 3"));
    QTest::keyClick(form(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form()->Label2->text(), QStringLiteral("Wav samples usados = 2"));
    Save(level);
    QCOMPARE(fx::ReadFile(sfx), fx::MainSfx(w));
    QVERIFY(fx::ReadFile(level) == levelBytes);

    // Added, replaced and removed, then saved: MAIN.SFX gains the images the level names.
    const fx::Bytes added = fx::Wav(42, 11025, 8), replacing = fx::Wav(43, 11025, 9);
    h->dialogs.choices.push_back(h->WriteBytes("nuevo.wav", added));
    h->Click(form()->Button4);
    h->ClickSample(0);
    h->dialogs.choices.push_back(h->WriteBytes("otro.wav", replacing));
    h->Click(form()->Button6);
    h->ClickSample(1);
    h->Click(form()->Button7);
    QCOMPARE(WindowHarness::Lines(form()->ListBox3), (QStringList{"0.wav", "1.wav"}));
    QVERIFY(h->errors.shown.empty());
    QCOMPARE(fx::ReadFile(sfx), fx::MainSfx(w));  // nothing written before Guardar
    Save(level);
    QCOMPARE(fx::ReadFile(sfx), fx::MainSfx({w[0], w[1], w[2], added, replacing}));
    fx::Spec expected = SfxLevel(kind);
    expected.SampleIndices = std::vector<std::uint32_t>{4, 3, 1};
    QVERIFY(fx::ReadFile(level) == fx::Build(expected).Bytes);
    h->player.Played.clear();
    h->Click(form()->Button3);
    QCOMPARE(h->player.Played, (std::vector<fx::Bytes>{replacing, added}));

    // A read-only MAIN.SFX: each sample command names it, before a dialog is shown.
    fs::permissions(sfx, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const TR2_Nivel before = form()->Level;
    const std::size_t dialogs = h->dialogs.shown.size();
    h->ClickSample(0);
    h->Click(form()->Button4);
    h->Click(form()->Button6);
    h->Click(form()->Button7);
    const std::string why =
        "Los sonidos de este nivel están en " + sfx +
        ", que no se puede escribir: File access denied (the file is read-only).";
    QCOMPARE(h->errors.shown.size(), std::size_t(3));
    for (const ShownError& e : h->errors.shown) QCOMPARE(e.message, why);
    QCOMPARE(h->dialogs.shown.size(), dialogs);
    QVERIFY(form()->Level == before);
}

void LayoutsPanelTest::mainSfxMissingOrDamaged() {
    fs::create_directory(h->Path("game"));
    const std::string level = h->WriteLevel("game/level.tr2", SfxLevel(2));
    const std::string missing = std::string(MainSfxNotFound) + " (en " + h->Path("game") + ").";
    const std::string damaged =
        "El archivo " + h->Path("game/MAIN.SFX") + " está dañado: no contiene ninguna imagen WAV.";
    for (const std::string& why : {missing, damaged}) {
        if (why == damaged) fx::WriteFile(h->Path("game/MAIN.SFX"), {});
        h->Open(level);
        h->errors.shown.clear();
        h->ClickSlot(1);
        h->ClickSample(0);
        const std::size_t dialogs = h->dialogs.shown.size();
        h->Click(form()->Button3);
        h->Click(form()->Button5);
        QCOMPARE(h->errors.shown.size(), std::size_t(2));
        for (const ShownError& e : h->errors.shown) QCOMPARE(e.message, why);
        QCOMPARE(h->dialogs.shown.size(), dialogs);
        QVERIFY(h->player.Played.empty());
    }
    // A level of another layout opened afterwards forgets the MAIN.SFX problem.
    h->Open(h->WriteLevel("typical.tr4", fx::TypicalTR4()));
    QVERIFY(!form()->LevelSfx.Loaded());
    QCOMPARE(form()->LevelSfx.Problem(), std::string());
}

// The open level's layout chooses the names file; SFX_TR4.txt serves a layout without one.
void LayoutsPanelTest::namesFileOfTheLayout() {
    std::string names;
    for (int i = 0; i < SlotCount; ++i) names += "000: TWO_" + std::to_string(i) + "\r\n";
    names += "/FIN\r\n";
    fx::WriteFile(h->Path("SFX_TR2.txt"), fx::Bytes(names.begin(), names.end()));
    fx::Spec spec = SfxLevel(2);
    spec.SoundMap[20] = 0;
    h->Open(h->WriteLevel("two.tr2", spec));
    QCOMPARE(form()->ListBox2->item(20)->text(), QStringLiteral("Sound ID #20 TWO_20"));
    spec.Kind = 3;
    h->Open(h->WriteLevel("three.tr2", spec));
    QCOMPARE(form()->ListBox2->item(20)->text(), QStringLiteral("Sound ID #20 NAME_20"));
    QVERIFY(h->errors.shown.empty());
}

// A TR5 level lists its 450 slots with SFX_TR5.txt's names; the panel reads its records as
// TR4's, and a sample added through the window is in the saved level, which gets ".trc"
// when its name has no extension.
void LayoutsPanelTest::tr5Level() {
    std::string names;
    for (int i = 0; i < SlotCountTR5; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "%03d: FIVE_%d\r\n", i, i);
        names += line;
    }
    names += "/FIN\r\n";
    fx::WriteFile(h->Path("SFX_TR5.txt"), fx::Bytes(names.begin(), names.end()));
    const fx::Spec spec = fx::TypicalTR5();
    h->Open(h->WriteLevel("level.trc", spec));
    QCOMPARE(form()->ListBox2->count(), SlotCountTR5);
    QCOMPARE(form()->ListBox2->item(449)->text(), QStringLiteral("Sound ID #449 FIVE_449"));

    // Slot 410: record 20, byte volume 212 (83 %), radius 28, loop, three samples.
    h->ClickSlot(410);
    QCOMPARE(form()->Edit1->text(), QStringLiteral("83"));
    QCOMPARE(form()->Edit3->text(), QStringLiteral("28"));
    QVERIFY(form()->Edit3->isEnabled());
    QVERIFY(form()->CheckBox1->isChecked());
    QCOMPARE(form()->Label2->text(), QStringLiteral("Wav samples usados = 3"));
    h->Click(form()->Button3);
    QCOMPARE(h->player.Played,
             (std::vector<fx::Bytes>{spec.Samples[33], spec.Samples[34], spec.Samples[35]}));

    // Slot 449, past the last of TR4's slots, gets a second sample.
    const fx::Bytes added = fx::Wav(80, 22050, 30);
    h->ClickSlot(449);
    h->dialogs.choices.push_back(h->WriteBytes("nuevo.wav", added));
    h->Click(form()->Button4);
    QCOMPARE(form()->Label2->text(), QStringLiteral("Wav samples usados = 2"));
    QVERIFY(h->errors.shown.empty());

    Save(h->Path("guardado"));
    TR2_Nivel saved;
    QCOMPARE(LoadLevel(saved, h->Path("guardado.trc")), LoadDone);
    QCOMPARE(saved.FormatKind, 5);
    QVERIFY(saved == form()->Level);
    const TR2_SoundDetail& d = saved.SoundDetails[static_cast<std::size_t>(saved.SoundMap[449])];
    QCOMPARE(SampleCount(d), 2);
    const TR4_Sample& s = saved.Samples.at(static_cast<std::size_t>(d.Sample + 1));
    QVERIFY(s.Data == Block(added.data(), added.size()));
    QCOMPARE(saved.RoomsTR5.size(), std::size_t(4));
}

QTEST_MAIN(LayoutsPanelTest)
#include "layouts_panel_test.moc"
