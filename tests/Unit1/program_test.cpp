// The window program as it starts, with the Qt versions of the platform layer: the dialogs
// and boxes Qt makes speak Spanish, as the program's own texts do; a level named on the
// command line by a relative path is saved back to that file through Qt's own dialog.
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <filesystem>

#include "Unit1/window_program.h"
#include "trformato/soundnames.h"
#include "trformato/trformato.h"
#include "window_harness.h"

namespace {

QStringList ButtonTexts(QWidget* dialog) {
    QStringList texts;
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
        if (b->isVisible() && !b->text().isEmpty()) texts << b->text().remove(QLatin1Char('&'));
    texts.sort();
    return texts;
}

QStringList LabelTexts(QWidget* dialog) {
    QStringList texts;
    for (QLabel* l : dialog->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().isEmpty()) texts << l->text().remove(QLatin1Char('&'));
    return texts;
}

}  // namespace

class ProgramTest : public QObject {
    Q_OBJECT
    fx::TempDir home;

  private slots:
    void initTestCase() {
        // The program keeps no settings, and Qt's file dialog may look at these.
        qputenv("HOME", home.Path().c_str());
        qputenv("XDG_CONFIG_HOME", (home / "config").c_str());
    }
    void qtTextsAreSpanish();
    void saveLevelOpenedByRelativePath();
    void severalLevelsOpenTheFirstAndSaySo();
};

// "Abrir" (Ctrl+O) shows Qt's file dialog with its buttons and labels in Spanish; the
// OK button of a plain box too.
void ProgramTest::qtTextsAreSpanish() {
    WindowProgram program;
    program.Start({});
    QVERIFY(QTest::qWaitForWindowExposed(&program.Form1));
    QApplication::setActiveWindow(&program.Form1);

    QStringList buttons, labels;
    WhenShown<QFileDialog> dialog([&](QFileDialog* d) {
        buttons = ButtonTexts(d);
        labels = LabelTexts(d);
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QTest::keyClick(program.Form1.ListBox2, Qt::Key_O, Qt::ControlModifier);
    QVERIFY(dialog.Seen());
    QVERIFY2(buttons.contains(QStringLiteral("Abrir")), qPrintable(buttons.join(u'|')));
    QVERIFY2(buttons.contains(QStringLiteral("Cancelar")), qPrintable(buttons.join(u'|')));
    QVERIFY2(!buttons.contains(QStringLiteral("Cancel")), qPrintable(buttons.join(u'|')));
    QVERIFY2(labels.contains(QStringLiteral("Nombre de fichero:")), qPrintable(labels.join(u'|')));

    QStringList ok;
    WhenShown<QMessageBox> about([&](QMessageBox* box) {
        ok = ButtonTexts(box);
        QTest::keyClick(box, Qt::Key_Return);
    });
    program.Form1.Acerca1->trigger();
    QVERIFY(about.Seen());
    QCOMPARE(ok, QStringList{QStringLiteral("Aceptar")});
}

// "quenvar rel/mine.tr4" started in a folder that is left later: Ctrl+S proposes the
// level's own file in Qt's dialog, Enter there saves over it without a question, and no
// file appears in either working folder.
void ProgramTest::saveLevelOpenedByRelativePath() {
    namespace fs = std::filesystem;
    fx::TempDir dir;
    fs::create_directories(dir / "rel");
    fs::create_directories(dir / "otra");
    fx::Spec spec;
    spec.SoundMap.assign(SlotCount, -1);
    spec.SoundMap[0] = 0;
    spec.Details = {{0, 255, 10, 0, 0, 1 << 2}};
    spec.Samples = {fx::Wav(40)};
    const std::string level = dir / "rel/mine.tr4";
    fx::WriteFile(level, fx::Build(spec).Bytes);
    const QString startedIn = QDir::currentPath();
    struct BackHome {
        QString folder;
        ~BackHome() {
            QDir::setCurrent(folder);
            platform::SetExecutablePath("");
        }
    } backHome{startedIn};

    WindowProgram program;
    platform::SetExecutablePath(dir / "quenvar");
    fx::WriteFile(dir / SoundNamesFile, WindowHarness::NamesFile());
    QVERIFY(QDir::setCurrent(QString::fromStdString(dir.Path())));
    program.Start({"rel/mine.tr4"});
    TForm1& form = program.Form1;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QApplication::setActiveWindow(&form);
    QCOMPARE(form.Level.FormatKind, 4);
    QVERIFY(QDir::setCurrent(QString::fromStdString(dir / "otra")));

    QTest::mouseClick(form.ListBox2->viewport(), Qt::LeftButton, {},
                      form.ListBox2->visualItemRect(form.ListBox2->item(0)).center());
    form.Edit3->setFocus();
    QTest::keyClick(form.Edit3, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form.Edit3, QStringLiteral("77"));
    QTest::keyClick(form.Edit3, Qt::Key_Return);
    QVERIFY(form.Modified());

    QStringList proposed;
    WhenShown<QFileDialog> dialog([&](QFileDialog* d) {
        proposed = d->selectedFiles();
        QTest::keyClick(d, Qt::Key_Return);
    });
    QStringList messages;
    WhenShown<QMessageBox> saved([&](QMessageBox* box) {
        messages << box->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    QTest::keyClick(form.ListBox2, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(dialog.Seen());
    QCOMPARE(proposed, QStringList{QString::fromStdString(level)});
    QCOMPARE(messages, QStringList{QStringLiteral("Guardado")});
    QVERIFY(!form.Modified());
    TR2_Nivel read;
    LoadLevel(read, level);
    QCOMPARE(int(read.SoundDetails[0].Radius), 77);
    QVERIFY(!fs::exists(dir / "mine.tr4"));
    QVERIFY(!fs::exists(dir / "otra/mine.tr4"));
}

// Several files given at once (a file manager's "Abrir con" on a selection): the window
// opens the first and a message names it and the ones left.
void ProgramTest::severalLevelsOpenTheFirstAndSaySo() {
    fx::TempDir dir;
    fx::Spec tr1;
    tr1.Kind = 1;
    fx::WriteFile(dir / "first.tr4", fx::Build(fx::TypicalTR4()).Bytes);
    fx::WriteFile(dir / "second.phd", fx::Build(tr1).Bytes);
    fx::WriteFile(dir / "third.tr4", fx::Build(fx::TypicalTR4()).Bytes);

    WindowProgram program;
    QString text;
    int boxes = 0;
    WhenShown<QMessageBox> box([&](QMessageBox* b) {
        ++boxes;
        text = b->text();
        QTest::keyClick(b, Qt::Key_Return);
    });
    program.Start({dir / "first.tr4", dir / "second.phd", dir / "third.tr4"});
    QVERIFY(box.Seen());
    QCOMPARE(boxes, 1);
    QCOMPARE(text, QStringLiteral("Quenvar abre un nivel a la vez. Se tomó el primero de los "
                                  "archivos dados, first.tr4; quedaron sin abrir: second.phd, "
                                  "third.tr4."));
    QCOMPARE(program.Form1.windowTitle(), QStringLiteral("Quenvar v.1.1 - first.tr4"));
    QCOMPARE(program.Form1.ListBox2->count(), 370);
}

QTEST_MAIN(ProgramTest)
#include "program_test.moc"
