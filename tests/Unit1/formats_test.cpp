// Sample formats in the window: "Agregar Wav", a WAV dropped on the sample list and
// "Reemplazar Wav" ask about a file that is not WAV audio or not in the format of the
// level's samples, and each answer stores the file as it is, converted, or not at all, in
// memory and in the saved file. The sample lines' tooltips describe each sample.
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <cmath>

#include "audio/encode.h"
#include "audio/wavformat.h"
#include "tr_sonidos/samplestore.h"
#include "tr_sonidos/tr_sonidos.h"
#include "trformato/trformato.h"
#include "window_harness.h"

namespace {

enum class LevelKind { Pcm16, MsAdpcm, ULaw, Tr1 };
enum class FileKind { Fitting, Text, Stereo44k };
enum class Stored { Nothing, AsIs, Converted };

// The samples of a level of the kind: 22050 Hz mono, 16-bit PCM, MS ADPCM, u-law (which
// the conversion cannot write) or TR1's 8-bit PCM.
fx::Bytes LevelSample(LevelKind kind, int frames, std::uint8_t seed) {
    switch (kind) {
        case LevelKind::Pcm16:
            return fx::Wav(frames, 22050, seed);
        case LevelKind::Tr1:
            return fx::Wav8(frames, 22050, seed);
        case LevelKind::MsAdpcm:
            return audiotest::Encode(SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 22050, 1,
                                     audiotest::Tone(frames, 1));
        case LevelKind::ULaw:
            return audiotest::Encode(SF_FORMAT_WAV | SF_FORMAT_ULAW, 22050, 1,
                                     audiotest::Tone(frames, 1));
    }
    return {};
}

// Slot 0 uses samples 0 and 1, slot 2 sample 2; slot 1 is empty.
fx::Spec FormatsSpec(LevelKind kind) {
    fx::Spec s;
    s.Kind = kind == LevelKind::Tr1 ? 1 : 4;
    s.SoundMap.assign(kind == LevelKind::Tr1 ? 256 : SlotCount, -1);
    s.SoundMap[0] = 0;
    s.SoundMap[2] = 1;
    s.Details = {{0, 255, 10, 255, 0, 2 << 2}, {2, 128, 5, 255, 0, 1 << 2}};
    for (int i = 0; i < 3; ++i)
        s.Samples.push_back(LevelSample(kind, 2000 + 100 * i, std::uint8_t(i + 1)));
    return s;
}

// A text file named like a WAV file, and a 44100 Hz stereo WAV of 0.25 s.
const fx::Bytes TextFile = {'n', 'o', ' ', 's', 'o', 'y', ' ', 'u', 'n', ' ', 'w', 'a', 'v', '\n'};
fx::Bytes Stereo44k() {
    return audiotest::Encode(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2,
                             audiotest::Tone(11025, 2, 44100));
}

QString TextReason() {
    const audio::WavInfo info = audio::InspectWav(TextFile);
    return info.Audio || info.Reason.empty() ? QStringLiteral("?")
                                             : QString::fromStdString(info.Reason);
}

// The samples' format as the window names it.
QString FormatText(LevelKind kind) {
    switch (kind) {
        case LevelKind::Pcm16:
            return QStringLiteral("22050 Hz mono 16 bits");
        case LevelKind::MsAdpcm:
            return QStringLiteral("22050 Hz mono MS ADPCM");
        case LevelKind::ULaw:
            return QStringLiteral("22050 Hz mono U-Law");
        case LevelKind::Tr1:
            return QStringLiteral("22050 Hz mono 8 bits");
    }
    return {};
}

audio::WavFormat FormatOf(LevelKind kind) {
    return audio::InspectWav(LevelSample(kind, 100, 1)).Format;
}

fx::Bytes BytesOf(std::span<const std::uint8_t> s) {
    return fx::Bytes(s.begin(), s.end());
}

// The waveform picture a tooltip carries (a PNG in a data URL); a null image for none.
QImage PictureOf(const QString& tip) {
    static const QRegularExpression png(QStringLiteral("data:image/png;base64,([A-Za-z0-9+/=]+)"));
    const QRegularExpressionMatch m = png.match(tip);
    return m.hasMatch() ? QImage::fromData(QByteArray::fromBase64(m.captured(1).toLatin1()), "PNG")
                        : QImage();
}

// The words of a tooltip, a line each, without its picture.
QString WordsOf(const QString& tip) {
    if (!tip.startsWith(QLatin1String("<img"))) return tip;
    QStringList lines =
        tip.mid(tip.indexOf(QLatin1String("<br>")) + 4).split(QLatin1String("<br>"));
    for (QString& line : lines) line = QTextDocumentFragment::fromHtml(line).toPlainText();
    return lines.join(u'\n');
}

// How many pixels of the waveform's colour a column of the picture has.
int Ink(const QImage& picture, int x) {
    int ink = 0;
    for (int y = 0; y < picture.height(); ++y) ink += picture.pixel(x, y) == WaveformColor;
    return ink;
}

// A sound that is loud (a 5 kHz tone at 0.8 of full scale) for its first half and silent
// for its second, in the codec given.
fx::Bytes LoudThenSilent(int format) {
    std::vector<short> v = audiotest::Sine(5000, 0.8, 4410, 1, 22050);
    std::fill(v.begin() + 2205, v.end(), short(0));
    return audiotest::Encode(SF_FORMAT_WAV | format, 22050, 1, v);
}

}  // namespace

Q_DECLARE_METATYPE(LevelKind)
Q_DECLARE_METATYPE(FileKind)
Q_DECLARE_METATYPE(Stored)

class FormatsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<WindowHarness> h;
    TForm1* form() { return h->form.get(); }
    // The sample's bytes as the open level holds them.
    fx::Bytes Sample(std::size_t i) { return BytesOf(SamplesOf(form()->Level)->Read(i)); }

  private slots:
    void init() { h = std::make_unique<WindowHarness>(); }
    void cleanup() { h.reset(); }

    void addAndReplaceAsk_data();
    void addAndReplaceAsk();
    void droppedWavIsAsked();
    void failedConversionStoresNothing();
    void soundsBeyondTheLimitsAreRefused();
    void fullSlotRefusedBeforeAsking();
    void sampleToolTips();
    void waveformPictures_data();
    void waveformPictures();
};

void FormatsTest::addAndReplaceAsk_data() {
    QTest::addColumn<bool>("replace");
    QTest::addColumn<LevelKind>("level");
    QTest::addColumn<FileKind>("file");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");  // empty: no question
    QTest::addColumn<unsigned>("buttons");
    QTest::addColumn<Stored>("stored");

    // libsndfile's reason, as the inspection gives it.
    const QString notAudio =
        QStringLiteral("nota.wav no es un archivo WAV que se pueda reproducir (") + TextReason() +
        QStringLiteral("). ");
    const QString differs =
        QStringLiteral("estereo.wav es 44100 Hz estéreo 16 bits; las muestras de este nivel son ");
    for (const bool replace : {false, true}) {
        const QString verb = replace ? QStringLiteral("Usarlo") : QStringLiteral("Agregarlo");
        auto row = [&](const char* name, LevelKind level, FileKind file, int answer,
                       const QString& question, unsigned buttons, Stored stored) {
            QTest::addRow("%s %s", replace ? "replace" : "add", name)
                << replace << level << file << answer << question << buttons << stored;
        };
        row("fitting file", LevelKind::Pcm16, FileKind::Fitting, 0, QString(), 0u, Stored::AsIs);
        row("fitting file, ADPCM level", LevelKind::MsAdpcm, FileKind::Fitting, 0, QString(), 0u,
            Stored::AsIs);
        const QString textQuestion =
            notAudio + QStringLiteral("¿") + verb + QStringLiteral(" igualmente?");
        // Storing what a game cannot play is never what Enter does: No is the default.
        row("text, Sí", LevelKind::Pcm16, FileKind::Text, IDYES, textQuestion,
            MB_YESNO | MB_DEFBUTTON2, Stored::AsIs);
        row("text, No", LevelKind::Pcm16, FileKind::Text, IDNO, textQuestion,
            MB_YESNO | MB_DEFBUTTON2, Stored::Nothing);
        const QString convert =
            differs + FormatText(LevelKind::Pcm16) + QStringLiteral(". ¿Convertirlo?");
        row("other format, Sí", LevelKind::Pcm16, FileKind::Stereo44k, IDYES, convert,
            MB_YESNOCANCEL, Stored::Converted);
        row("other format, No", LevelKind::Pcm16, FileKind::Stereo44k, IDNO, convert,
            MB_YESNOCANCEL, Stored::AsIs);
        row("other format, Cancelar", LevelKind::Pcm16, FileKind::Stereo44k, IDCANCEL, convert,
            MB_YESNOCANCEL, Stored::Nothing);
        row("other format, ADPCM level, Sí", LevelKind::MsAdpcm, FileKind::Stereo44k, IDYES,
            differs + FormatText(LevelKind::MsAdpcm) + QStringLiteral(". ¿Convertirlo?"),
            MB_YESNOCANCEL, Stored::Converted);
        row("other format, TR1 level, Sí", LevelKind::Tr1, FileKind::Stereo44k, IDYES,
            differs + FormatText(LevelKind::Tr1) + QStringLiteral(". ¿Convertirlo?"),
            MB_YESNOCANCEL, Stored::Converted);
        const QString asIsOnly = differs + FormatText(LevelKind::ULaw) +
                                 QStringLiteral(", un formato al que no se puede convertir. ¿") +
                                 verb + QStringLiteral(" sin convertir?");
        row("level format not writable, Sí", LevelKind::ULaw, FileKind::Stereo44k, IDYES, asIsOnly,
            MB_YESNO | MB_DEFBUTTON2, Stored::AsIs);
        row("level format not writable, No", LevelKind::ULaw, FileKind::Stereo44k, IDNO, asIsOnly,
            MB_YESNO | MB_DEFBUTTON2, Stored::Nothing);
    }
}

// Each question, each answer: what the level holds in memory, whether it counts as a
// change, and what the saved file holds.
void FormatsTest::addAndReplaceAsk() {
    QFETCH(bool, replace);
    QFETCH(LevelKind, level);
    QFETCH(FileKind, file);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(unsigned, buttons);
    QFETCH(Stored, stored);

    const fx::Spec spec = FormatsSpec(level);
    const std::string levelPath = h->WriteLevel(level == LevelKind::Tr1 ? "f.phd" : "f.tr4", spec);
    const fx::Bytes levelBytes = fx::ReadFile(levelPath);
    h->Open(levelPath);
    const TR2_Nivel before = form()->Level;

    const fx::Bytes bytes = file == FileKind::Fitting ? LevelSample(level, 1500, 9)
                            : file == FileKind::Text  ? TextFile
                                                      : Stereo44k();
    const std::string name = file == FileKind::Fitting ? "cabe.wav"
                             : file == FileKind::Text  ? "nota.wav"
                                                       : "estereo.wav";
    const std::string path = h->WriteBytes(name, bytes);
    if (answer != 0) h->boxes.answers.push_back(answer);
    h->dialogs.choices.push_back(path);
    std::size_t target;  // the sample the file goes to
    if (replace) {
        h->ClickSlot(0);
        h->ClickSample(1);
        h->Click(form()->Button6);
        target = 1;
    } else {
        h->ClickSlot(1);
        h->Click(form()->Button4);
        target = 3;
    }

    QVERIFY(h->errors.shown.empty());
    if (question.isEmpty()) {
        QVERIFY(h->boxes.shown.empty());
    } else {
        QCOMPARE(h->boxes.shown.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(h->boxes.shown[0].text), question);
        QCOMPARE(h->boxes.shown[0].caption,
                 std::string(replace ? "Reemplazar Wav" : "Agregar Wav"));
        QCOMPARE(h->boxes.shown[0].type, buttons);
        QVERIFY(h->boxes.answers.empty());
    }
    QCOMPARE(fx::ReadFile(path), bytes);  // the chosen file is never changed

    if (stored == Stored::Nothing) {
        QVERIFY(form()->Level == before);
        QVERIFY(!form()->Modified());
        QCOMPARE(form()->ListBox2->item(1)->text(), QStringLiteral("vacio"));
        QCOMPARE(fx::ReadFile(levelPath), levelBytes);
        return;
    }
    QVERIFY(form()->Modified());
    const fx::Bytes kept = Sample(target);
    if (stored == Stored::AsIs) {
        QCOMPARE(kept, bytes);
    } else {
        const audio::WavInfo in = audio::InspectWav(bytes), out = audio::InspectWav(kept);
        QVERIFY(out.Audio);
        QVERIFY(out.Format == FormatOf(level));
        QVERIFY2(std::abs(out.Duration() - in.Duration()) <= 0.01 * in.Duration(),
                 qPrintable(QString::number(out.Duration())));
    }
    if (replace) {
        // The line keeps its text and its place; its tooltip describes the new sample.
        QCOMPARE(WindowHarness::Lines(form()->ListBox3), (QStringList{"0.wav", "1.wav"}));
        const QString tip = WordsOf(form()->ListBox3->item(1)->toolTip());
        const QString described = stored == Stored::Converted || file == FileKind::Fitting
                                      ? QStringLiteral("Formato: ") + FormatText(level)
                                  : file == FileKind::Text
                                      ? QStringLiteral("No es un archivo WAV")
                                      : QStringLiteral("Formato: 44100 Hz estéreo 16 bits");
        QVERIFY2(tip.startsWith(described), qPrintable(tip));
        QVERIFY(form()->Level.SoundDetails == before.SoundDetails);
        QCOMPARE(Sample(0), BytesOf(SamplesOf(before)->Read(0)));
        QCOMPARE(Sample(2), BytesOf(SamplesOf(before)->Read(2)));
    } else {
        QCOMPARE(form()->ListBox2->item(1)->text(),
                 QStringLiteral("Sound ID #1 --DEFINIDO POR EL USUARIO"));
        QCOMPARE(WindowHarness::Lines(form()->ListBox3), QStringList{"3.wav"});
    }

    h->dialogs.choices.push_back(levelPath);
    form()->f1->trigger();
    QCOMPARE(h->boxes.shown.back().text, std::string("Guardado"));
    TR2_Nivel saved;
    QCOMPARE(LoadLevel(saved, levelPath), LoadDone);
    QCOMPARE(BytesOf(SamplesOf(saved)->Read(target)), kept);
    QCOMPARE(SamplesOf(saved)->Count(), std::size_t(replace ? 3 : 4));
    if (stored == Stored::Converted) {
        const auto image = SamplesOf(saved)->Read(target);
        QVERIFY(audio::InspectWav(image).Format == FormatOf(level));
        const auto sound = audio::DecodeWav(image.data(), image.size());
        QVERIFY(sound && sound->Rate == 22050 && sound->Channels == 1);
        QVERIFY(sound->Frames() == audio::InspectWav(image).Frames);
    }
}

// A WAV dropped on the sample list is asked about as a chosen one.
void FormatsTest::droppedWavIsAsked() {
    h->Open(h->WriteLevel("f.tr4", FormatsSpec(LevelKind::Pcm16)));
    h->ClickSlot(2);
    h->boxes.answers.push_back(IDYES);
    QVERIFY(h->DropFile(form()->ListBox3, h->WriteBytes("estereo.wav", Stereo44k())));
    QCOMPARE(h->boxes.shown.size(), std::size_t(1));
    QCOMPARE(h->boxes.shown[0].text,
             std::string("estereo.wav es 44100 Hz estéreo 16 bits; las muestras de este nivel "
                         "son 22050 Hz mono 16 bits. ¿Convertirlo?"));
    QCOMPARE(WindowHarness::Lines(form()->ListBox3), (QStringList{"2.wav", "3.wav"}));
    QVERIFY(audio::InspectWav(Sample(3)).Format == FormatOf(LevelKind::Pcm16));
    QVERIFY(form()->Modified());

    // Cancelled, nothing is added.
    const TR2_Nivel before = form()->Level;
    h->boxes.answers.push_back(IDCANCEL);
    QVERIFY(h->DropFile(form()->ListBox3, h->WriteBytes("otro.wav", Stereo44k())));
    QCOMPARE(h->boxes.shown.size(), std::size_t(2));
    QVERIFY(form()->Level == before);
    QVERIFY(h->errors.shown.empty());
}

// A conversion that fails (a rate the resampler cannot reach from) shows the error box
// naming the file and stores nothing.
void FormatsTest::failedConversionStoresNothing() {
    h->Open(h->WriteLevel("f.tr4", FormatsSpec(LevelKind::Pcm16)));
    const std::string path = h->WriteBytes("grave.wav", fx::Wav(200, 50, 3));
    const TR2_Nivel before = form()->Level;
    for (QPushButton* command : {form()->Button4, form()->Button6}) {
        h->ClickSlot(0);
        h->ClickSample(0);
        h->boxes.answers.push_back(IDYES);
        h->dialogs.choices.push_back(path);
        h->Click(command);
        QCOMPARE(h->boxes.shown.back().text,
                 std::string("grave.wav es 50 Hz mono 16 bits; las muestras de este nivel son "
                             "22050 Hz mono 16 bits. ¿Convertirlo?"));
        QCOMPARE(h->errors.shown.size(), std::size_t(1));
        QCOMPARE(h->errors.shown[0].message, "No se pudo convertir \"" + path +
                                                 "\": no se puede convertir de 50 Hz a 22050 Hz.");
        h->errors.shown.clear();
        QVERIFY(form()->Level == before);
        QVERIFY(!form()->Modified());
    }
}

// Files found to make huge sounds: one lasting 50 minutes is refused in the error box
// with its duration and the limit once the user asks to convert it; a MIDI sample dump
// named .wav is no WAV file. Nothing is stored either way.
void FormatsTest::soundsBeyondTheLimitsAreRefused() {
    h->Open(h->WriteLevel("f.tr4", FormatsSpec(LevelKind::Pcm16)));
    const TR2_Nivel before = form()->Level;
    auto pick = [&](const char* finding, int answer) {
        const std::string path =
            h->WriteBytes(finding, fx::ReadFile(std::string(QUENVAR_FINDINGS) + "/" + finding));
        h->ClickSlot(1);
        h->boxes.answers.push_back(answer);
        h->dialogs.choices.push_back(path);
        h->Click(form()->Button4);
        return path;
    };
    const std::string longOne = pick("wav-100hz-3000s.wav", IDYES);
    QCOMPARE(h->boxes.shown.back().text,
             std::string("wav-100hz-3000s.wav es 100 Hz mono 16 bits; las muestras de este nivel "
                         "son 22050 Hz mono 16 bits. ¿Convertirlo?"));
    QCOMPARE(h->errors.shown.size(), std::size_t(1));
    QCOMPARE(h->errors.shown[0].message,
             "No se pudo convertir \"" + longOne +
                 "\": el sonido dura 3000,000 s, más que el límite de 10 minutos.");

    pick("sds-193-bytes.wav", IDNO);
    QCOMPARE(h->boxes.shown.back().text,
             std::string("sds-193-bytes.wav no es un archivo WAV que se pueda reproducir (Format "
                         "not recognised). ¿Agregarlo igualmente?"));
    QCOMPARE(h->errors.shown.size(), std::size_t(1));
    QVERIFY(form()->Level == before);
    QVERIFY(!form()->Modified());
}

// A slot that cannot take another sample says so before any file is chosen, read or
// asked about.
void FormatsTest::fullSlotRefusedBeforeAsking() {
    fx::Spec spec = FormatsSpec(LevelKind::Pcm16);
    spec.Details[1].Flags = MaxSamplesPerEntry << 2;
    for (int i = 0; i < MaxSamplesPerEntry; ++i) spec.Samples.push_back(fx::Wav(20 + i));
    h->Open(h->WriteLevel("f.tr4", spec));
    h->ClickSlot(2);
    const std::string full = "El slot 2 ya tiene 63 muestras, el máximo.";
    h->Click(form()->Button4);
    QVERIFY(h->DropFile(form()->ListBox3, h->WriteBytes("estereo.wav", Stereo44k())));
    QVERIFY(h->dialogs.shown.size() == 1);  // the Open dialog only
    QVERIFY(h->boxes.shown.empty());
    QCOMPARE(h->errors.shown.size(), std::size_t(2));
    for (const ShownError& e : h->errors.shown) QCOMPARE(e.message, full);
    QVERIFY(!form()->Modified());
}

// Each sample line shows "N.wav"; its tooltip the sample's format, length and size, or why
// it is no audio or cannot be read.
void FormatsTest::sampleToolTips() {
    const fx::Bytes pcm = fx::Wav(11025, 22050, 1);
    const fx::Bytes adpcm = LevelSample(LevelKind::MsAdpcm, 5513, 2);
    const fx::Bytes text = TextFile;
    fx::Spec spec;
    spec.SoundMap.assign(SlotCount, -1);
    spec.SoundMap[0] = 0;
    spec.SoundMap[1] = 1;
    spec.Details = {{0, 255, 10, 255, 0, 3 << 2}, {2, 255, 10, 255, 0, 2 << 2}};
    spec.Samples = {pcm, adpcm, text};
    h->Open(h->WriteLevel("f.tr4", spec));

    h->ClickSlot(0);
    QCOMPARE(WindowHarness::Lines(form()->ListBox3), (QStringList{"0.wav", "1.wav", "2.wav"}));
    const QStringList expected = {
        QStringLiteral("Formato: 22050 Hz mono 16 bits\nDuración: 0,500 s\nTamaño: 22094 bytes"),
        QStringLiteral("Formato: 22050 Hz mono MS ADPCM\nDuración: 0,250 s\nTamaño: ") +
            QString::number(adpcm.size()) + QStringLiteral(" bytes"),
        QStringLiteral("No es un archivo WAV que se pueda reproducir (") + TextReason() +
            QStringLiteral(")\nTamaño: 14 bytes")};
    for (int i = 0; i < 3; ++i)
        QCOMPARE(WordsOf(form()->ListBox3->item(i)->toolTip()), expected[i]);

    // Hovering over a line shows it.
    QListWidget* list = form()->ListBox3;
    const QPoint at = list->visualItemRect(list->item(1)).center();
    QHelpEvent hover(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list->viewport(), &hover);
    QTRY_COMPARE(WordsOf(QToolTip::text()), expected[1]);
    QToolTip::hideText();

    // An entry naming a sample the level does not have.
    h->ClickSlot(1);
    QCOMPARE(WindowHarness::Lines(form()->ListBox3), (QStringList{"2.wav", "3.wav"}));
    QCOMPARE(WordsOf(form()->ListBox3->item(0)->toolTip()), expected[2]);
    QCOMPARE(form()->ListBox3->item(1)->toolTip(),
             QStringLiteral("La muestra 3 no existe (el nivel tiene 3)"));
    QVERIFY(h->errors.shown.empty());
}

void FormatsTest::waveformPictures_data() {
    QTest::addColumn<int>("format");
    QTest::newRow("16-bit PCM") << int(SF_FORMAT_PCM_16);
    QTest::newRow("8-bit PCM") << int(SF_FORMAT_PCM_U8);
    QTest::newRow("MS ADPCM") << int(SF_FORMAT_MS_ADPCM);
}

// The tooltip of a sample line shows the waveform drawn from the decoded sound, above the
// words: tall where the sound is loud, flat where it is silent, whatever the codec. A
// sample that is not audio shows why instead of a picture.
void FormatsTest::waveformPictures() {
    QFETCH(int, format);
    fx::Spec spec;
    spec.SoundMap.assign(SlotCount, -1);
    spec.SoundMap[0] = 0;
    spec.Details = {{0, 255, 10, 255, 0, 2 << 2}};
    spec.Samples = {LoudThenSilent(format), TextFile};
    h->Open(h->WriteLevel("w.tr4", spec));
    h->ClickSlot(0);

    // Hovering over the line shows it.
    QListWidget* list = form()->ListBox3;
    const QPoint at = list->visualItemRect(list->item(0)).center();
    QHelpEvent hover(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list->viewport(), &hover);
    QTRY_VERIFY(QToolTip::isVisible());
    const QString tip = QToolTip::text();
    QToolTip::hideText();
    const QImage picture = PictureOf(tip);
    QCOMPARE(picture.size(), TWaveforms::PictureSize);
    QVERIFY2(WordsOf(tip).startsWith(QLatin1String("Formato: 22050 Hz mono")),
             qPrintable(WordsOf(tip)));
    const int height = picture.height();
    for (int x = 10; x < 90; ++x)  // loud: more than half the height
        QVERIFY2(Ink(picture, x) >= height / 2, qPrintable(QString::number(x)));
    for (int x = 150; x < 195; ++x)  // silent: at most a dot on the middle line
        QVERIFY2(Ink(picture, x) <= 1, qPrintable(QString::number(x)));

    const QString notAudio = list->item(1)->toolTip();
    QVERIFY(PictureOf(notAudio).isNull());
    QVERIFY(notAudio.startsWith(QLatin1String("No es un archivo WAV que se pueda reproducir (")));
    QVERIFY(h->errors.shown.empty());
}

QTEST_MAIN(FormatsTest)
#include "formats_test.moc"
