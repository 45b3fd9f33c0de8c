// The window under a long seeded series of random real input: mouse clicks anywhere in it
// (and in whatever menu or popup is open), keys on the focused widget, the shortcuts of
// every action it has, closing it, files dropped on it. Message boxes and file dialogs are
// answered or cancelled at random through the platform layer. The widgets, lists, menus
// and shortcuts are found at run time, so that what the window grows is driven as well.
//
// Nothing may crash or hang (a watchdog ends the run and prints where it was), no error
// box may come up empty, no temporary file may be left in the folder, and every level
// file the window wrote must load again, with the sound set the window holds when it
// says the level is saved.
//
// Each run prints its seed first. QUENVAR_MONKEY_SEED and QUENVAR_MONKEY_EVENTS replay or
// lengthen a run (where the window itself goes by the clock, as a list's search for typed
// letters does, a replay may part from the first run); QUENVAR_MONKEY_TRACE=1 prints every
// event as it is sent and how each message box and file dialog was answered. Without a
// seed given, QUENVAR_MONKEY_RUN chooses it: run 0 (the default) takes a fixed seed, every
// other run a new one each time, so that several runs together look at the window anew
// every time they are run; scripts/monkey runs many long ones.
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/le.h"
#include "tr_sonidos/mainsfx.h"
#include "trformato/trformato.h"
#include "window_harness.h"

namespace {

namespace fs = std::filesystem;

std::uint64_t EnvNumber(const char* name, std::uint64_t otherwise) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::stoull(v) : otherwise;
}

// The seed given, else run 0's fixed one, else one never used before.
std::uint64_t ChosenSeed() {
    constexpr std::uint64_t fixed = 20261217;
    if (EnvNumber("QUENVAR_MONKEY_RUN", 0) == 0) return EnvNumber("QUENVAR_MONKEY_SEED", fixed);
    std::random_device fresh;
    const std::uint64_t drawn = (std::uint64_t{fresh()} << 32) ^ fresh();
    return EnvNumber("QUENVAR_MONKEY_SEED", drawn);
}

bool Tracing() {
    const char* t = std::getenv("QUENVAR_MONKEY_TRACE");
    return t != nullptr && std::string(t) == "1";
}

// Levels of every layout with a few sounds, records shared by several slots among them:
// the first ten slots as laid out below, and beyond them two slots in three with sound, so
// that a click on a random line or row lands on a slot with sound as often as not.
fx::Spec LevelSpec(int kind, std::uint8_t seed) {
    fx::Spec s;
    s.Kind = kind;
    s.Seed = seed;
    s.Textiles = 0;  // each save compresses the texture chunks again: keep them small
    s.SoundMap.assign(kind == 1 ? 256 : 370, -1);
    s.SoundMap[0] = s.SoundMap[7] = 0;
    s.SoundMap[1] = 1;
    s.SoundMap[2] = 2;
    s.SoundMap[5] = s.SoundMap[9] = 3;
    for (std::size_t i = 10; i < s.SoundMap.size(); ++i)
        if (i % 3 != 0) s.SoundMap[i] = std::int16_t(i % 4);
    s.Details = {{0, 200, 10, 255, 0, 0x0008 | 0x0001},
                 {2, 90, 0, 128, 3, 0x0004 | 0x0002},
                 {1, 60, 30, 200, 0, 0x0008 | 0x2000},
                 {3, 255, 255, 10, 7, 0x0004 | 0x4000}};
    if (kind == 1 || kind == 4) {
        for (int i = 0; i < 4; ++i)
            s.Samples.push_back(kind == 1 ? fx::Wav8(20 + 7 * i, 11025, std::uint8_t(seed + i))
                                          : fx::Wav(20 + 7 * i, 22050, std::uint8_t(seed + i)));
    } else {
        s.SampleIndices = std::vector<std::uint32_t>{0, 1, 2, 3};
    }
    return s;
}

// Files a dialog may be answered with.
struct Folder {
    std::vector<std::string> levels, wavs, others;
};

// Answers every message box at random among the buttons it has.
class RandomMessageBox final : public IMessageBox {
  public:
    explicit RandomMessageBox(std::mt19937_64& rng) : rng_(rng) {}
    int Show(const std::string& text, const std::string&, unsigned type) override {
        ++shown;
        if (text.empty()) ++empty;
        const unsigned buttons = type & MB_TYPEMASK;
        const int pick = std::uniform_int_distribution<int>(0, 2)(rng_);
        int answer = IDOK;
        if (buttons == MB_YESNO) answer = pick == 0 ? IDNO : IDYES;
        if (buttons == MB_YESNOCANCEL) answer = pick == 0 ? IDYES : pick == 1 ? IDNO : IDCANCEL;
        if (Tracing())
            std::fprintf(stderr, "  box \"%s\" -> %d\n", text.substr(0, 120).c_str(), answer);
        return answer;
    }
    int shown = 0, empty = 0;

  private:
    std::mt19937_64& rng_;
};

// Answers every file dialog at random: cancelled, or a file of the folder, a name not
// there, a folder that does not exist; a save dialog for WAV files gets WAV names and a
// save dialog for levels gets level names, so that every file a level save wrote is known
// by its name.
class RandomFileDialogs final : public IFileDialogRunner {
  public:
    RandomFileDialogs(std::mt19937_64& rng, const std::string& dir, const Folder& files)
        : rng_(rng), dir_(dir), files_(files) {}
    bool Run(TOpenDialog& dialog, FileDialogMode mode) override {
        ++shown;
        if (!forced.empty()) {
            dialog.FileName = forced.front();
            forced.erase(forced.begin());
            return true;
        }
        if (Pick(4) == 0) return false;
        ++answered;
        const bool wav = QString::fromStdString(dialog.Filter).contains("wav", Qt::CaseInsensitive);
        if (Pick(30) == 0) {
            dialog.FileName = dir_ + "/no-such-folder/x" + (wav ? ".wav" : ".tr4");
            return true;
        }
        std::vector<std::string> names;
        if (mode == FileDialogMode::Save) {
            if (wav) {
                names = {dir_ + "/out1.wav", dir_ + "/out2.wav",
                         dir_ + "/" + dialog.FileName + ".wav"};
            } else {
                names = files_.levels;
                names.push_back(dir_ + "/saved1");  // the window adds the layout's extension
                names.push_back(dir_ + "/saved2.tr4");
                names.push_back(dialog.FileName);  // the name it proposes
            }
        } else {
            for (const auto* list : {&files_.levels, &files_.wavs, &files_.others})
                names.insert(names.end(), list->begin(), list->end());
            names.push_back(dir_ + "/missing.wav");
            names.push_back(dir_ + "/out1.wav");
            names.push_back(dir_ + "/saved1.tr4");
        }
        dialog.FileName = names[std::size_t(Pick(int(names.size())))];
        if (Tracing())
            std::fprintf(stderr, "  file dialog (%s) -> %s\n",
                         mode == FileDialogMode::Save ? "save" : "open", dialog.FileName.c_str());
        return true;
    }
    int shown = 0, answered = 0;
    std::vector<std::string> forced;

  private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    std::mt19937_64& rng_;
    std::string dir_;
    const Folder& files_;
};

// Ends the process when the window stops taking input: no event has been sent or
// finished for `limit`.
class Watchdog {
  public:
    explicit Watchdog(std::chrono::seconds limit) : limit_(limit), thread_([this] { Watch(); }) {}
    ~Watchdog() {
        stop_ = true;
        thread_.join();
    }
    void Beat(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex_);
        what_ = what;
        last_ = std::chrono::steady_clock::now();
    }

  private:
    void Watch() {
        while (!stop_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            std::lock_guard<std::mutex> lock(mutex_);
            if (std::chrono::steady_clock::now() - last_ > limit_) {
                std::fprintf(stderr, "The window hung: nothing happened for %lld s after %s\n",
                             static_cast<long long>(limit_.count()), what_.c_str());
                std::fflush(stderr);
                std::_Exit(3);
            }
        }
    }
    std::chrono::seconds limit_;
    std::mutex mutex_;
    std::string what_ = "the start";
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

constexpr int kDepths = 4;

const std::array<Qt::Key, 38> kKeys = {
    Qt::Key_0,         Qt::Key_1,        Qt::Key_2,     Qt::Key_3,      Qt::Key_5,
    Qt::Key_7,         Qt::Key_9,        Qt::Key_Minus, Qt::Key_Period, Qt::Key_A,
    Qt::Key_N,         Qt::Key_S,        Qt::Key_O,     Qt::Key_G,      Qt::Key_Y,
    Qt::Key_Space,     Qt::Key_Return,   Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Tab,
    Qt::Key_Backtab,   Qt::Key_Up,       Qt::Key_Down,  Qt::Key_Left,   Qt::Key_Right,
    Qt::Key_PageUp,    Qt::Key_PageDown, Qt::Key_Home,  Qt::Key_End,    Qt::Key_Delete,
    Qt::Key_Backspace, Qt::Key_Insert,   Qt::Key_Menu,  Qt::Key_F1,     Qt::Key_F2,
    Qt::Key_F4,        Qt::Key_F10,      Qt::Key_Alt};

class Monkey {
  public:
    Monkey(WindowHarness& h, std::uint64_t seed, std::uint64_t events)
        : h_(h),
          rng_(seed),
          events_(events),
          boxes_(rng_),
          dialogs_(rng_, h.dir.Path(), folder_),
          watchdog_(std::chrono::seconds(60)) {
        MakeFolder();
        platform::SetMessageBox(&boxes_);
        platform::SetFileDialogRunner(&dialogs_);
        Snapshot(known_);
    }
    ~Monkey() {
        platform::SetFileDialogRunner(&h_.dialogs);
        platform::SetMessageBox(&h_.boxes);
    }

    // Opens a level through the menu's shortcut, then sends the events from the event
    // loop (so that a menu or a dialog running a loop of its own gets them too).
    void Run() {
        dialogs_.forced.push_back(folder_.levels[std::size_t(Pick(int(folder_.levels.size())))]);
        QTest::keyClick(h_.form->windowHandle(), Qt::Key_O, Qt::ControlModifier);
        Check("opening the first level");
        if (h_.form->LevelFileName().empty()) Fail("the first level did not open");

        // A timer is not run again while its own handler runs, so each level of nesting
        // has a timer of its own: the menu or dialog an event opens gets its events from
        // the next one.
        std::array<QTimer, kDepths> ticks;
        for (int d = 0; d < kDepths; ++d) {
            QObject::connect(&ticks[std::size_t(d)], &QTimer::timeout, [this, d] { Tick(d); });
            ticks[std::size_t(d)].start(d == 0 ? 0 : 2);
        }
        // Closing the window or "Salir" may end the loop early: run it again until done.
        baseLoops_ = QThread::currentThread()->loopLevel() + 1;
        for (int rounds = 0; sent_ < events_ && failure_.empty() && rounds < 1000; ++rounds)
            loop_.exec();
        for (QTimer& t : ticks) t.stop();
        // Close whatever a late event left open.
        CloseOpenWindows();
    }

    std::string failure_;
    int clicks = 0, keys = 0, shortcuts = 0, closes = 0, drops = 0, levelsSaved = 0,
        savesMatched = 0;
    int Boxes() const { return boxes_.shown; }
    int Dialogs() const { return dialogs_.shown; }
    int Answered() const { return dialogs_.answered; }
    std::uint64_t Sent() const { return sent_; }

  private:
    int Pick(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool Chance(int percent) { return Pick(100) < percent; }

    void MakeFolder() {
        const int kinds[] = {1, 2, 3, 4};
        const char* names[] = {"uno.phd", "dos.tr2", "tres.tr2", "cuatro.tr4"};
        for (int k = 0; k < 4; ++k)
            folder_.levels.push_back(
                h_.WriteLevel(names[k], LevelSpec(kinds[k], std::uint8_t(10 * k + 1))));
        // TR2 and TR3 levels find their sounds in the MAIN.SFX beside them.
        h_.WriteBytes("MAIN.SFX", fx::MainSfx({fx::Wav(30, 22050, 1), fx::Wav(40, 22050, 2),
                                               fx::Wav(50, 22050, 3), fx::Wav(60, 22050, 4)}));
        folder_.wavs = {h_.WriteBytes("a.wav", fx::Wav(90, 22050, 7)),
                        h_.WriteBytes("b.wav", fx::Wav8(70, 11025, 8)),
                        h_.WriteBytes("c.wav", fx::Wav(50, 44100, 9)),
                        h_.WriteBytes("junk.wav", fx::Bytes(100, 0x5A))};
        folder_.others = {h_.WriteBytes("junk.tr4", fx::Bytes(300, 0x17)),
                          h_.WriteBytes("notes.txt", fx::Bytes{'h', 'o', 'l', 'a'})};
    }

    void Fail(const std::string& why) {
        if (failure_.empty())
            failure_ =
                "after " + std::to_string(sent_) + " events (the last " + last_ + "): " + why;
        loop_.quit();
    }

    // One event, from the timer of nesting level d. A tick at level d > 0 comes while
    // level d - 1 is sending its event: it acts only from the event loop of a menu or
    // dialog that event opened (one loop deeper), never from the processing that follows
    // each event, so that a seed makes the same series every time.
    void Tick(int d) {
        if (d != depth_ || QThread::currentThread()->loopLevel() != baseLoops_ + d) return;
        if (!failure_.empty() || sent_ >= events_) {
            CloseOpenWindows();
            loop_.quit();
            return;
        }
        ++depth_;
        if (!h_.form->isVisible()) {
            h_.form->show();  // the program is started again after it was closed
            h_.form->activateWindow();
        }
        ++sent_;  // before the event, which may run ticks of its own
        OneEvent();
        Check(last_);
        --depth_;
    }

    // The window that takes input now: an open menu, else a dialog the program opened
    // (the copy dialog runs modal), else the main window.
    QWidget* Top() {
        if (QWidget* popup = QApplication::activePopupWidget()) return popup;
        if (QWidget* modal = QApplication::activeModalWidget()) return modal;
        return h_.form.get();
    }

    QWindow* Target() {
        QWidget* top = Top();
        return top->windowHandle() != nullptr ? top->windowHandle() : h_.form->windowHandle();
    }

    // Closes what is open over the main window, so that the loops it runs end.
    static void CloseOpenWindows() {
        for (int i = 0; i < 20; ++i) {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                popup->close();
            } else if (QWidget* modal = QApplication::activeModalWidget()) {
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
            } else {
                return;
            }
        }
    }

    // A point of `top` (in its own coordinates) on a random part of the window: anywhere,
    // on a visible widget, on a cell of a list or table, on an entry of a menu bar or menu.
    QPoint PointIn(QWidget* top) {
        auto anywhere = [&] { return QPoint(Pick(top->width()), Pick(top->height())); };
        if (auto* menu = qobject_cast<QMenu*>(top); menu != nullptr && Chance(80)) {
            const QList<QAction*> actions = menu->actions();
            if (!actions.isEmpty())
                return menu->actionGeometry(actions[Pick(int(actions.size()))]).center();
        }
        const int what = Pick(10);
        if (what < 3) return anywhere();
        const QList<QWidget*> widgets = VisibleIn<QWidget>(top);
        if (widgets.isEmpty()) return anywhere();
        QWidget* w = widgets[Pick(int(widgets.size()))];
        if (auto* bar = qobject_cast<QMenuBar*>(w)) return MenuBarEntry(top, bar);
        if (auto* view = qobject_cast<QAbstractItemView*>(w); view != nullptr && what < 8)
            if (std::optional<QPoint> cell = CellOf(top, view)) return *cell;
        return w->mapTo(top, QPoint(Pick(w->width()), Pick(w->height())));
    }

    // The visible widgets of type W within `top`'s own window.
    template <class W>
    static QList<W*> VisibleIn(QWidget* top) {
        QList<W*> found;
        for (W* w : top->findChildren<W*>())
            if (w->isVisible() && w->window() == top && w->width() > 0 && w->height() > 0)
                found << w;
        return found;
    }

    // The middle of a random entry of the menu bar, in `top`'s coordinates.
    QPoint MenuBarEntry(QWidget* top, QMenuBar* bar) {
        const QList<QAction*> actions = bar->actions();
        if (actions.isEmpty()) return bar->mapTo(top, bar->rect().center());
        return bar->mapTo(top, bar->actionGeometry(actions[Pick(int(actions.size()))]).center());
    }

    // The middle of a random cell (any row, any column) of the view, in `top`'s
    // coordinates, brought into view first; nothing when the view shows no cell.
    std::optional<QPoint> CellOf(QWidget* top, QAbstractItemView* view) {
        if (view->model() == nullptr) return std::nullopt;
        const int rows = view->model()->rowCount(view->rootIndex());
        const int columns = view->model()->columnCount(view->rootIndex());
        if (rows <= 0 || columns <= 0) return std::nullopt;
        const QModelIndex index =
            view->model()->index(Pick(rows), Pick(columns), view->rootIndex());
        view->scrollTo(index);
        const QRect r = view->visualRect(index);
        if (r.isEmpty()) return std::nullopt;
        return view->viewport()->mapTo(top, r.center());
    }

    // Where a click goes: mostly anywhere (PointIn); one time in ten the entry of the menu
    // bar, one in ten a cell of a list or table, which users reach for most. Double is
    // set for a cell, which a double click opens for editing.
    QPoint Aim(QWidget* top, bool& twice) {
        const int aim = Pick(10);
        if (aim == 0)
            if (const QList<QMenuBar*> bars = VisibleIn<QMenuBar>(top); !bars.isEmpty())
                return MenuBarEntry(top, bars[Pick(int(bars.size()))]);
        if (aim == 1) {
            const QList<QAbstractItemView*> views = VisibleIn<QAbstractItemView>(top);
            if (!views.isEmpty())
                if (std::optional<QPoint> cell = CellOf(top, views[Pick(int(views.size()))])) {
                    twice = true;
                    return *cell;
                }
        }
        return PointIn(top);
    }

    void OneEvent() {
        QWindow* window = Target();
        QWidget* top = Top();
        const int what = Pick(100);
        if (what < 50) {
            bool twice = Chance(10);
            const QPoint at = Aim(top, twice);
            const int kind = Pick(10);
            const Qt::MouseButton button = kind < 7   ? Qt::LeftButton
                                           : kind < 9 ? Qt::RightButton
                                                      : Qt::MiddleButton;
            // A popup goes away at its first click: double clicks are for the window.
            twice = twice && window == h_.form->windowHandle();
            Trace(std::string(twice ? "double " : "") + "click " + std::to_string(int(button)) +
                  " at " + std::to_string(at.x()) + "," + std::to_string(at.y()) + " of " +
                  top->objectName().toStdString());
            ++clicks;
            if (twice)
                QTest::mouseDClick(window, button, {}, at);
            else
                QTest::mouseClick(window, button, {}, at);
        } else if (what < 85) {
            Qt::KeyboardModifiers mods;
            if (Chance(10)) mods |= Qt::ShiftModifier;
            if (Chance(5)) mods |= Qt::ControlModifier;
            if (Chance(5)) mods |= Qt::AltModifier;
            const Qt::Key key = kKeys[std::size_t(Pick(int(kKeys.size())))];
            Trace("key " + QKeySequence(QKeyCombination(mods, key)).toString().toStdString());
            ++keys;
            Press(QKeyCombination(mods, key));
        } else if (what < 95) {
            // The shortcut of any action of the window, menus and context menus included.
            std::vector<QKeySequence> all;
            for (QAction* a : h_.form->findChildren<QAction*>())
                for (const QKeySequence& k : a->shortcuts())
                    if (!k.isEmpty()) all.push_back(k);
            if (all.empty()) return;
            const QKeySequence k = all[std::size_t(Pick(int(all.size())))];
            Trace("shortcut " + k.toString().toStdString());
            ++shortcuts;
            for (int i = 0; i < k.count(); ++i) Press(k[i]);
        } else if (what < 97) {
            Trace("close the window");
            ++closes;
            h_.form->windowHandle()->close();
        } else {
            std::vector<std::string> files = folder_.levels;
            files.insert(files.end(), folder_.wavs.begin(), folder_.wavs.end());
            files.insert(files.end(), folder_.others.begin(), folder_.others.end());
            QList<QWidget*> widgets = h_.form->findChildren<QWidget*>();
            widgets << h_.form.get();
            QWidget* onto = widgets[Pick(int(widgets.size()))];
            if (!onto->isVisible() || Top() != h_.form.get()) return;
            const std::string file = files[std::size_t(Pick(int(files.size())))];
            Trace("drop " + fs::path(file).filename().string() + " on " +
                  onto->objectName().toStdString());
            ++drops;
            h_.DropFile(onto, file);
        }
    }

    // Presses and releases the modifiers and the key, each sent to the window that has
    // the input at that moment: a key may close the menu it was sent to.
    void Press(QKeyCombination k) {
        const Qt::KeyboardModifiers mods = k.keyboardModifiers();
        const std::pair<Qt::KeyboardModifier, Qt::Key> modifierKeys[] = {
            {Qt::ShiftModifier, Qt::Key_Shift},
            {Qt::ControlModifier, Qt::Key_Control},
            {Qt::AltModifier, Qt::Key_Alt},
            {Qt::MetaModifier, Qt::Key_Meta}};
        Qt::KeyboardModifiers held;
        for (const auto& [mod, key] : modifierKeys)
            if (mods & mod) {
                QTest::simulateEvent(Target(), true, key, held, QString(), false);
                held |= mod;
            }
        const char ascii = QTest::keyToAscii(k.key());
        const QString text = ascii != 0 && !(mods & (Qt::ControlModifier | Qt::AltModifier))
                                 ? QString(QChar::fromLatin1(ascii))
                                 : QString();
        QTest::simulateEvent(Target(), true, k.key(), mods, text, false);
        QTest::simulateEvent(Target(), false, k.key(), mods, text, false);
        for (auto it = std::rbegin(modifierKeys); it != std::rend(modifierKeys); ++it)
            if (mods & it->first) {
                held &= ~it->first;
                QTest::simulateEvent(Target(), false, it->second, held, QString(), false);
            }
    }

    void Trace(const std::string& what) {
        last_ = "event " + std::to_string(sent_ - 1) + ": " + what;
        watchdog_.Beat(last_);
        if (Tracing()) std::fprintf(stderr, "%s\n", last_.c_str());
    }

    // The contents of every file in the folder, by name.
    void Snapshot(std::map<std::string, fx::Bytes>& into) const {
        into.clear();
        for (const auto& e : fs::directory_iterator(h_.dir.Path()))
            if (e.is_regular_file()) into[e.path().string()] = fx::ReadFile(e.path().string());
    }

    // The parts of the sound set in which the level read back from `path` differs from the
    // window's; empty when it holds what the window holds. A TR2/TR3 level in memory names
    // MAIN.SFX images by the window's own numbers, which a save may write as other numbers
    // (an image appended and then left unused is not written): its sample indices are
    // compared by the images they name, in the window's MAIN.SFX and in the one on disk.
    std::string SoundsDiffer(const TR2_Nivel& saved, const std::string& path) const {
        const TR2_Nivel& shown = h_.form->Level;
        std::string parts;
        auto note = [&](bool same, const char* what) {
            if (!same) parts += std::string(parts.empty() ? "" : ", ") + what;
        };
        note(saved.SoundMap == shown.SoundMap, "the sound map");
        note(saved.SoundDetails == shown.SoundDetails, "the sound records");
        note(saved.Samples == shown.Samples, "the samples");
        note(saved.RawSamples == shown.RawSamples, "the raw samples");
        const TMainSfx& sfx = h_.form->LevelSfx;
        if (!sfx.Loaded()) {
            note(saved.SampleIndices == shown.SampleIndices, "the sample indices");
            return parts;
        }
        TMainSfx disk;
        try {
            disk = TMainSfx::Load(FindMainSfx(path));
        } catch (const std::exception& e) {
            return parts + (parts.empty() ? "" : ", ") +
                   "its MAIN.SFX, which cannot be read: " + e.what();
        }
        bool same = saved.NumSampleIndices == shown.NumSampleIndices &&
                    saved.SampleIndices.size() == shown.SampleIndices.size();
        for (std::size_t i = 0; same && i + 4 <= shown.SampleIndices.size(); i += 4) {
            const std::uint32_t m = GetU32(saved.SampleIndices.data() + i);
            const std::uint32_t n = GetU32(shown.SampleIndices.data() + i);
            if (n >= sfx.Count() || m >= disk.Count())
                same = m == n;  // names no image: kept as it was
            else
                same = std::ranges::equal(disk.Image(m), sfx.Image(n));
        }
        note(same, "the MAIN.SFX images its sample indices name");
        return parts;
    }

    // After each event: no temporary file is left, and every level file that changed loads.
    void Check(const std::string& after) {
        watchdog_.Beat("checking after " + after);
        std::map<std::string, fx::Bytes> now;
        Snapshot(now);
        for (const auto& [path, bytes] : now) {
            const std::string name = fs::path(path).filename().string();
            if (name.rfind(".quenvar", 0) == 0) return Fail("a temporary file was left: " + name);
            const auto before = known_.find(path);
            if (before != known_.end() && before->second == bytes) continue;
            if (fs::path(path).extension() == ".wav") continue;  // written by "Extraer Wav"
            ++levelsSaved;
            TR2_Nivel again;
            try {
                if (LoadLevel(again, path) != LoadDone)
                    return Fail("the saved level " + name + " was refused");
            } catch (const std::exception& e) {
                return Fail("the saved level " + name + " does not load: " + e.what());
            }
            // Saved and not changed since: the file holds what the window holds.
            if (path == h_.form->LevelFileName() && !h_.form->Modified()) {
                if (const std::string parts = SoundsDiffer(again, path); !parts.empty())
                    return Fail("the saved level " + name + " differs from the window's level in " +
                                parts);
                ++savesMatched;
            }
        }
        for (const ShownError& e : h_.errors.shown)
            if (e.message.empty()) return Fail("an error box without a message");
        if (boxes_.empty > 0) return Fail("a message box without a text");
        known_ = std::move(now);
    }

    WindowHarness& h_;
    std::mt19937_64 rng_;
    std::uint64_t events_, sent_ = 0;
    Folder folder_;
    RandomMessageBox boxes_;
    RandomFileDialogs dialogs_;
    Watchdog watchdog_;
    QEventLoop loop_;
    int depth_ = 0;
    int baseLoops_ = 0;  // the event loops running while the outermost tick runs
    std::string last_ = "no event";
    std::map<std::string, fx::Bytes> known_;
};

}  // namespace

class MonkeyTest : public QObject {
    Q_OBJECT

  private slots:
    void randomInput();
};

void MonkeyTest::randomInput() {
    const std::uint64_t seed = ChosenSeed();
#ifdef QUENVAR_SANITIZED
    const std::uint64_t events = EnvNumber("QUENVAR_MONKEY_EVENTS", 2000);
#else
    const std::uint64_t events = EnvNumber("QUENVAR_MONKEY_EVENTS", 5000);
#endif
    std::printf(
        "seed %llu, %llu events (QUENVAR_MONKEY_SEED=%llu QUENVAR_MONKEY_EVENTS=%llu "
        "replay it)\n",
        static_cast<unsigned long long>(seed), static_cast<unsigned long long>(events),
        static_cast<unsigned long long>(seed), static_cast<unsigned long long>(events));
    std::fflush(stdout);
    // Closing the window is not the end of the test.
    QApplication::setQuitOnLastWindowClosed(false);
    WindowHarness h;
    Monkey monkey(h, seed, events);
    monkey.Run();
    std::printf(
        "%llu events: %d clicks, %d keys, %d shortcuts, %d closes, %d drops; %d message boxes, "
        "%d file dialogs (%d answered), %d error boxes; %d level files written and read back, "
        "%d of them matching the window's level\n",
        static_cast<unsigned long long>(monkey.Sent()), monkey.clicks, monkey.keys,
        monkey.shortcuts, monkey.closes, monkey.drops, monkey.Boxes(), monkey.Dialogs(),
        monkey.Answered(), int(h.errors.shown.size()), monkey.levelsSaved, monkey.savesMatched);
    if (!monkey.failure_.empty())
        QFAIL(qPrintable(
            QString::fromStdString("seed " + std::to_string(seed) + ", " + monkey.failure_)));
    QCOMPARE(monkey.Sent(), events);
    // The checks above must have had something to check.
    QVERIFY(monkey.savesMatched > 0);
}

QTEST_MAIN(MonkeyTest)
#include "monkey_test.moc"
