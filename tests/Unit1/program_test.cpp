// The window program as it starts, with the Qt versions of the platform layer: the dialogs
// and boxes Qt makes speak Spanish, as the program's own texts do.
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include "Unit1/window_program.h"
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
