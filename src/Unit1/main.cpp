// Program start: installs the Qt versions of the platform layer, shows the window and runs
// until it is closed. "quenvar [LEVEL...]" opens the first LEVEL at start as "Abrir" would
// (and says that the others were left); "--size WIDTHxHEIGHT" resizes the window once
// shown; "--screenshot FILE" saves a picture of the window to FILE and ends; "--version"
// prints the version and ends, without a display.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Unit1/Unit1.h"
#include "Unit1/tableview.h"
#include "Unit1/window_program.h"
#include "version/version.h"

namespace {

struct Options {
    std::vector<std::string> levels;
    QString screenshot;
    QSize size;
    bool ok = true;
};

// "WIDTHxHEIGHT", both positive; an invalid size otherwise.
QSize ParseSize(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('x'));
    bool w = false, h = false;
    if (parts.size() != 2) return {};
    const QSize size(parts[0].toInt(&w), parts[1].toInt(&h));
    return w && h && size.width() > 0 && size.height() > 0 ? size : QSize();
}

Options ParseArguments(const QStringList& args) {
    Options o;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--screenshot") && i + 1 < args.size())
            o.screenshot = args[++i];
        else if (args[i] == QLatin1String("--size") && i + 1 < args.size())
            o.ok = (o.size = ParseSize(args[++i])).isValid() && o.ok;
        else if (!args[i].startsWith(QLatin1String("--")))
            o.levels.push_back(args[i].toStdString());
        else
            o.ok = false;
    }
    return o;
}

// Selects the first slot that has sound, as a user would, so that the picture shows a
// filled panel (or, in the table view, the slot's row and samples).
void SelectFirstSlotWithSound(TForm1& form) {
    for (int i = 0; i < form.ListBox2->count(); ++i) {
        if (form.ListBox2->item(i)->text() != QLatin1String("vacio")) {
            form.ListBox2->SetItemIndex(i);
            form.ListBox2Click(form.ListBox2);
            if (form.TableShown()) form.TablePage->SelectSlot(i);
            return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Before Qt starts, which needs a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", version::Line("quenvar").c_str());
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        }
    }
    QApplication app(argc, argv);
    const Options options = ParseArguments(QApplication::arguments());
    if (!options.ok) {
        std::fprintf(stderr,
                     "usage: quenvar [LEVEL...] [--size WIDTHxHEIGHT] [--screenshot FILE]\n"
                     "       quenvar --version\n");
        return 2;
    }

    WindowProgram program;
    TForm1& Form1 = program.Form1;
    program.Start(options.levels, options.size);
    if (!options.screenshot.isEmpty()) {
        SelectFirstSlotWithSound(Form1);
        QTimer::singleShot(200, &Form1, [&] {
            const bool saved = Form1.grab().save(options.screenshot);
            if (!saved) std::fprintf(stderr, "quenvar: cannot write the screenshot\n");
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    return QApplication::exec();
}
