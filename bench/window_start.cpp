// Starts the window as the program does, opens the level named on the command line, and
// prints the monotonic clock, in nanoseconds, at the moment the slot list has first been
// drawn with its lines. The benchmark subtracts the time at which it started the process.
#include <time.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <cstdio>

#include "Unit1/window_program.h"

namespace {

// Ends the event loop right after the first paint of the list that shows lines.
class FirstListPaint : public QObject {
  public:
    explicit FirstListPaint(TListBox* list) : list_(list) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && list_->count() > 0 && !seen_) {
            seen_ = true;
            // Runs once the paint event has been handled, the list drawn.
            QTimer::singleShot(0, [] {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                std::printf("%lld\n",
                            static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    TListBox* list_;
    bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_start LEVEL\n");
        return 2;
    }
    // The same start as the window program's.
    QApplication app(argc, argv);
    WindowProgram program;
    FirstListPaint watch(program.Form1.ListBox2);
    program.Form1.ListBox2->viewport()->installEventFilter(&watch);
    program.Start({argv[1]});
    return QApplication::exec();
}
