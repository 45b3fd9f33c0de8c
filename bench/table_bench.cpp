// The sound table on a large community level (a 2048-slot map, an extension block, about
// 16 MB of textures and samples), offscreen: opening it with the table shown until the
// table is drawn, a sort (a click on a header) and a filter keystroke until the table is
// drawn again, a bulk edit of all 2048 rows, and the memory 100 steps of undo hold
// against the level's size. Prints the median of each, in ms.
#include <malloc.h>
#include <time.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QUndoStack>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "Unit1/Unit1.h"
#include "Unit1/soundtable.h"
#include "Unit1/tableview.h"
#include "Unit1/undo.h"
#include "Unit1/window_program.h"
#include "base/le.h"
#include "real_levels.h"
#include "synth/synth.h"
#include "tr_sonidos/tr_sonidos.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The main thread's processor time, in ms: what the work costs when other programs share
// the processors (the wall time then also counts their turns).
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A wall-clock and a processor-time stopwatch started together.
struct Stopwatch {
    Clock::time_point wall = Clock::now();
    double cpu = CpuMs();
};

struct Times {
    std::vector<double> wall, cpu;
    void Add(const Stopwatch& s) {
        wall.push_back(Ms(s.wall, Clock::now()));
        cpu.push_back(CpuMs() - s.cpu);
    }
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::size_t HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Runs the event loop until the widget has been painted.
class PaintWatch : public QObject {
  public:
    explicit PaintWatch(QWidget* w) : w_(w) { w_->installEventFilter(this); }
    ~PaintWatch() override { w_->removeEventFilter(this); }
    void Wait() {
        painted_ = false;
        while (!painted_) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted_ = true;
        return false;
    }

  private:
    QWidget* w_;
    bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "quenvar-table-bench";
    std::filesystem::create_directories(dir / "config/Quenvar");
    // The window's settings: the table view, in a folder of the benchmark's own.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((dir / "config").string()));
    {
        FILE* f = std::fopen((dir / "config/Quenvar/quenvar.conf").c_str(), "w");
        std::fputs("[General]\nvista=tabla\n", f);
        std::fclose(f);
    }
    QApplication app(argc, argv);
    const std::string path = (dir / "big.tr4").string();
    TR2_Nivel big = real::MakeWideMap(5);
    SaveLevel(big, path, 4);
    const std::size_t levelBytes = synth::DecompressedSize(big);
    std::printf("level: %zu slots, %u samples, %.1f MB decompressed, %.1f MB file\n",
                big.SoundMap.size(), big.NumSamples, levelBytes / 1e6,
                std::filesystem::file_size(path) / 1e6);
    big = TR2_Nivel{};

    Times open, marks, sort, filter, bulk;
    for (int round = 0; round < 7; ++round) {
        WindowProgram program;
        TForm1& form = program.Form1;
        form.show();
        if (!QTest::qWaitForWindowExposed(&form)) return 1;
        TSoundTable* table = form.TablePage->Table;
        PaintWatch watch(table->viewport());
        const Stopwatch t0;
        form.OpenFromCommandLine(path);
        watch.Wait();
        open.Add(t0);
        // The warning marks, which follow once the window is idle.
        while (!form.TableModel->SamplesLookedAt()) QCoreApplication::processEvents();
        for (int r = 0; r < form.TableModel->rowCount(); ++r)
            form.TableModel->index(r, ColWarning).data(SoundTableModel::SortRole);
        marks.Add(t0);

        QHeaderView* header = table->horizontalHeader();
        for (int column : {ColVolume, ColName, ColChance, ColSlot}) {
            const QPoint at(header->sectionViewportPosition(column) + 8, header->height() / 2);
            const Stopwatch t;
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
            watch.Wait();
            sort.Add(t);
        }
        QLineEdit* field = form.TablePage->Filter;
        field->setFocus();
        for (Qt::Key key : {Qt::Key_S, Qt::Key_O, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_1,
                            Qt::Key_Backspace}) {
            const Stopwatch t;
            QTest::keyClick(field, key);
            watch.Wait();
            filter.Add(t);
        }

        // Every row selected, a volume typed, Ctrl+Enter.
        table->setFocus();
        table->setCurrentIndex(form.TablePage->Proxy->index(0, ColVolume));
        table->selectAll();
        QTest::keyClick(table, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (editor == nullptr) return 1;
        editor->setText(QString::number(30 + round));
        const Stopwatch t;
        QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
        watch.Wait();
        bulk.Add(t);
        if (form.UndoStack->count() != 1) return 1;

        if (round == 0) {
            // 100 steps: replacements of samples (each keeps the sample it replaced),
            // bulk edits of every row and single edits.
            form.UndoStack->clear();
            const std::size_t before = HeapInUse();
            synth::Rng rng(3);
            for (int step = 0; step < 100; ++step) {
                if (step % 2 == 0) {
                    const auto n = static_cast<std::int32_t>(rng.Next() % form.Level.NumSamples);
                    Block wav = real::NoiseWav(2000 + rng.Next() % 7000, rng);
                    form.ChangeLevel(QStringLiteral("reemplazar"),
                                     [&](TR2_Nivel& l) { ReplaceSample(l, std::move(wav), n); });
                } else {
                    const int v = int(rng.Next() % 100);
                    form.ChangeLevel(QStringLiteral("volumen"), [&](TR2_Nivel& l) {
                        for (std::size_t e = 0; e < l.SoundDetails.size();
                             e += step % 3 == 1 ? 1 : 97)
                            l.SoundDetails[e].Volume = static_cast<std::uint8_t>(v);
                    });
                }
            }
            const std::size_t after = HeapInUse();
            std::size_t held = 0;
            for (int i = 0; i < form.UndoStack->count(); ++i)
                held +=
                    static_cast<const LevelStep*>(form.UndoStack->command(i))->Change().HeldBytes();
            std::printf(
                "undo: %d steps hold %.2f MB (%.2f MB more heap); level %.1f MB: level and steps "
                "%.2f x the level\n",
                form.UndoStack->count(), held / 1e6, (after - before) / 1e6, levelBytes / 1e6,
                double(levelBytes + std::max(held, after - before)) / double(levelBytes));
        }
        form.UndoStack->setClean();
    }
    // Each median against its budget (0: none); a wall time over budget while the processor
    // time is within it means other programs had the processors.
    const auto report = [](const char* what, const Times& t, double budget) {
        const double wall = Median(t.wall);
        std::printf("%-34s %7.2f ms wall, %7.2f ms processor (median of %zu)", what, wall,
                    Median(t.cpu), t.wall.size());
        if (budget > 0) std::printf("  budget %g ms%s", budget, wall > budget ? ": OVER" : "");
        std::printf("\n");
    };
    report("open to table drawn:", open, 150);
    report("open to the sample marks computed:", marks, 0);
    report("sort click to drawn:", sort, 16);
    report("filter key to drawn:", filter, 16);
    report("bulk edit of 2048 rows to drawn:", bulk, 50);
    std::filesystem::remove_all(dir);
    return 0;
}
