// The window with the program's own player (SDL on a worker thread), in processes of their
// own so that each chooses SDL's audio driver before SDL starts: the "disk" driver, which
// writes what the device plays to a file, shows that a double click plays exactly one
// sample and that a looped game preview plays until stopped; a driver that does not exist
// shows what "Play >" says without a sound device.
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Unit1/qt_platform.h"
#include "audio/sdl_player.h"
#include "audio/wavformat.h"
#include "window_harness.h"

namespace {

// The program's player, installed for one test.
class SdlInstalled {
  public:
    SdlInstalled() { platform::SetSoundPlayer(&player); }
    ~SdlInstalled() { platform::SetSoundPlayer(nullptr); }
    SdlInstalled(const SdlInstalled&) = delete;
    SdlInstalled& operator=(const SdlInstalled&) = delete;
    SdlSoundPlayer sdl;
    BackgroundSoundPlayer player{sdl};
};

// Slot 0 with three short, different samples (0.1 s each).
fx::Spec ThreeSamples() {
    fx::Spec s;
    s.SoundMap.assign(SlotCount, -1);
    s.SoundMap[0] = 0;
    s.Details = {{0, 255, 10, 255, 0, 3 << 2}};
    for (int i = 0; i < 3; ++i) s.Samples.push_back(fx::Wav(2205, 22050, std::uint8_t(1 + i)));
    return s;
}

std::vector<float> ReadFloats(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> v(raw.size() / sizeof(float));
    std::memcpy(v.data(), raw.data(), v.size() * sizeof(float));
    return v;
}

bool Contains(const std::vector<float>& played, const std::vector<float>& sound) {
    return std::search(played.begin(), played.end(), sound.begin(), sound.end()) != played.end();
}

}  // namespace

class SdlWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void doubleClickPlaysOneSample();
    void playWithoutSoundDevice();
    void gameLoopPlaysUntilStopped();
};

// A double click on the second sample line plays that sample and nothing else: the device
// sounds its decoded values, and none of the slot's other samples.
void SdlWindowTest::doubleClickPlaysOneSample() {
    if (qEnvironmentVariable("SDL_AUDIODRIVER") != QLatin1String("disk"))
        QSKIP("needs SDL_AUDIODRIVER=disk before SDL starts");
    WindowHarness h;
    const std::string out = h.Path("device.raw");
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    SdlInstalled sdl;
    const fx::Spec spec = ThreeSamples();
    h.Open(h.WriteLevel("tres.tr4", spec));
    h.ClickSlot(0);
    QListWidget* list = h.form->ListBox3;
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                       list->visualItemRect(list->item(1)).center());

    std::vector<std::vector<float>> decoded;
    for (const fx::Bytes& wav : spec.Samples) {
        auto sound = audio::DecodeWav(wav.data(), wav.size());
        QVERIFY(sound);
        decoded.push_back(sound->Samples);
    }
    const std::vector<float> played = ReadFloats(out);
    QVERIFY2(Contains(played, decoded[1]), "the second sample did not reach the device");
    QVERIFY(!Contains(played, decoded[0]));
    QVERIFY(!Contains(played, decoded[2]));
    // Beyond the sound only the few device buffers (1024 frames) sounded while it drained.
    QVERIFY(played.size() <= decoded[1].size() + 8 * 1024);
    QVERIFY(h.boxes.shown.empty());
    QVERIFY(h.errors.shown.empty());
}

// No sound device: "Play >" says so once, with SDL's reason, for each Play.
void SdlWindowTest::playWithoutSoundDevice() {
    if (qEnvironmentVariable("SDL_AUDIODRIVER") != QLatin1String("nosuchdriver"))
        QSKIP("needs SDL_AUDIODRIVER=nosuchdriver before SDL starts");
    WindowHarness h;
    SdlInstalled sdl;
    h.Open(h.WriteLevel("tres.tr4", ThreeSamples()));
    h.ClickSlot(0);
    for (std::size_t play = 1; play <= 2; ++play) {
        h.Click(h.form->Button3);
        QCOMPARE(h.boxes.shown.size(), play);
        const ShownMessage& m = h.boxes.shown.back();
        const std::string head =
            "No se pudo reproducir ningún sonido: no hay ningún dispositivo de sonido (";
        QVERIFY2(m.text.rfind(head, 0) == 0, m.text.c_str());
        QVERIFY2(m.text.size() > head.size() + 2 && m.text.substr(m.text.size() - 2) == ").",
                 m.text.c_str());
        QCOMPARE(m.caption, std::string("Quenvar"));
        QCOMPARE(m.type, unsigned(MB_ICONWARNING | MB_OK));
    }
    QCOMPARE(h.form->Button3->text(), QStringLiteral("Play >"));
    QVERIFY(h.errors.shown.empty());
}

// "Escuchar como en el juego" on a looped slot plays until its button, which reads
// "Detener" meanwhile, is clicked; the line of the sample that sounds is marked while it
// plays, and everything is as before afterwards. The device sounded the loop all along.
void SdlWindowTest::gameLoopPlaysUntilStopped() {
    if (qEnvironmentVariable("SDL_AUDIODRIVER") != QLatin1String("disk"))
        QSKIP("needs SDL_AUDIODRIVER=disk before SDL starts");
    WindowHarness h;
    const std::string out = h.Path("device.raw");
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    SdlInstalled sdl;
    fx::Spec spec = ThreeSamples();
    spec.Details[0].Flags = (1 << 2) | 3;  // one sample, looped
    h.Open(h.WriteLevel("bucle.tr4", spec));
    h.ClickSlot(0);
    QString during;
    bool marked = false;
    QTimer::singleShot(600, [&] {
        during = h.form->Button9->text();
        marked = h.form->ListBox3->item(0)->font().bold();
        h.Click(h.form->Button9);
    });
    QElapsedTimer took;
    took.start();
    h.Click(h.form->Button9);
    QCOMPARE(during, QStringLiteral("Detener"));
    QVERIFY(marked);
    QVERIFY(took.elapsed() < 2000);
    QCOMPARE(h.form->Button9->text(), QStringLiteral("Escuchar como en el juego"));
    QVERIFY(!h.form->ListBox3->item(0)->font().bold());
    QVERIFY(h.boxes.shown.empty());
    QVERIFY(h.errors.shown.empty());
    const std::vector<float> played = ReadFloats(out);
    const auto loud =
        std::count_if(played.begin(), played.end(), [](float v) { return std::fabs(v) > 0.05f; });
    QVERIFY2(loud > 44100 / 4, std::to_string(loud).c_str());
}

QTEST_MAIN(SdlWindowTest)
#include "sdl_window_test.moc"
