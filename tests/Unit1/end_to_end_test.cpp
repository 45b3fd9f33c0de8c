// One session through the window: open a level, edit a slot, add and replace samples,
// silence everything, save; the saved file, read back with the core, holds every change
// and nothing else moved.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tr_sonidos/tr_sonidos.h"
#include "trformato/trformato.h"
#include "window_harness.h"

namespace {

TR4_Sample SampleOf(const fx::Bytes& wav) {
    TR4_Sample s;
    s.UncompressedSize = s.CompressedSize = std::uint32_t(wav.size());
    s.Data = Block(wav.data(), wav.size());
    return s;
}

}  // namespace

class EndToEndTest : public QObject {
    Q_OBJECT

  private slots:
    void editAddReplaceMuteSave();
};

void EndToEndTest::editAddReplaceMuteSave() {
    WindowHarness h;
    TForm1& form = *h.form;
    const std::string original = h.WriteLevel("typical.tr4", fx::TypicalTR4());
    // Files in the format of the level's samples go in byte for byte, without a question.
    const fx::Bytes wavA = fx::Wav(120, 22050, 11), wavB = fx::Wav(80, 22050, 12),
                    wavC = fx::Wav(60, 22050, 13);
    h.Open(original);

    // Slot 0: new volume, radius and chance, and "Pitch" ticked.
    h.ClickSlot(0);
    h.Type(form.Edit1, QStringLiteral("50"));
    h.Type(form.Edit3, QStringLiteral("99"));
    h.Type(form.Edit4, QStringLiteral("30"));
    h.Click(form.CheckBox4);
    h.Click(form.Button8);
    // A first sample for the empty slot 2, a fourth one for slot 1.
    h.ClickSlot(2);
    h.dialogs.choices.push_back(h.WriteBytes("a.wav", wavA));
    h.Click(form.Button4);
    h.ClickSlot(1);
    h.dialogs.choices.push_back(h.WriteBytes("b.wav", wavB));
    h.Click(form.Button4);
    // Replace the sample of slot 5.
    h.ClickSlot(5);
    QCOMPARE(WindowHarness::Lines(form.ListBox3), QStringList{"5.wav"});
    h.ClickSample(0);
    h.dialogs.choices.push_back(h.WriteBytes("c.wav", wavC));
    h.Click(form.Button6);
    // Silence everything and save under a new name.
    h.boxes.answers.push_back(IDYES);
    h.Click(form.Button1);
    h.dialogs.choices.push_back(h.Path("editado"));
    form.f1->trigger();
    QVERIFY(h.errors.shown.empty());
    QCOMPARE(h.boxes.shown.back().text, std::string("Guardado"));

    TR2_Nivel expected;
    QCOMPARE(LoadLevel(expected, original), LoadDone);
    auto& d = expected.SoundDetails;
    d[0].Radius = 99;
    d[0].Chance = PercentToByte(30);
    d[0].Flags |= FlagPitch;
    // Slot 2 gets entry 5 with sample 7, at the end.
    expected.SoundMap[2] = 5;
    d.push_back({7, 255, 9, 0, 0, 0x0404});
    expected.NumSoundDetails = 6;
    expected.Samples.push_back(SampleOf(wavA));
    // Slot 1 (samples 1 to 3) gets sample 4; the samples and entries behind it move up.
    expected.Samples.insert(expected.Samples.begin() + 4, SampleOf(wavB));
    expected.NumSamples = 9;
    d[1].Flags = (4 << 2) | FlagLoop;
    for (std::size_t i = 2; i < d.size(); ++i) ++d[i].Sample;
    // Slot 5's sample, number 5 after the move, replaced.
    QCOMPARE(d[2].Sample, std::int16_t(5));
    expected.Samples[5] = SampleOf(wavC);
    for (auto& e : d) e.Volume = 0;

    TR2_Nivel saved;
    QCOMPARE(LoadLevel(saved, h.Path("editado.tr4")), LoadDone);
    QCOMPARE(saved.FormatKind, 4);
    QCOMPARE(saved.SoundMap, expected.SoundMap);
    QCOMPARE(saved.SoundDetails, expected.SoundDetails);
    QCOMPARE(saved.Samples.size(), expected.Samples.size());
    for (std::size_t i = 0; i < expected.Samples.size(); ++i)
        QVERIFY2(saved.Samples[i] == expected.Samples[i], qPrintable(QString::number(i)));
    // The level data grew by the one new entry; the chunks are compressed anew, so only
    // their stored lengths may differ.
    QCOMPARE(saved.GeometryChunk.UncompressedSize, expected.GeometryChunk.UncompressedSize + 8);
    for (auto [s, e] : {std::pair{&saved.Textiles32Chunk, &expected.Textiles32Chunk},
                        std::pair{&saved.Textiles16Chunk, &expected.Textiles16Chunk},
                        std::pair{&saved.MiscTextilesChunk, &expected.MiscTextilesChunk},
                        std::pair{&saved.GeometryChunk, &expected.GeometryChunk}}) {
        e->CompressedSize = s->CompressedSize;
        e->UncompressedSize = s->UncompressedSize;
    }
    QVERIFY(saved == expected);  // nothing else moved
    // The window's level is what was saved.
    QVERIFY(form.Level.SoundDetails == saved.SoundDetails && form.Level.Samples == saved.Samples);
}

QTEST_MAIN(EndToEndTest)
#include "end_to_end_test.moc"
