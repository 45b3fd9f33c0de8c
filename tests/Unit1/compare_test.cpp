// "Archivo > Comparar con otro nivel..." with real clicks and keys: the dialog lists what
// quenvar-cli diff lists (the same slots, in the window's words), changes nothing, cannot
// be edited, and a double click on a line selects its slot in the open level.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>
#include <nlohmann/json.hpp>

#include "Unit1/comparedialog.h"
#include "tr_sonidos/tr_sonidos.h"
#include "window_harness.h"

namespace {

// Slot 0 has sample 0, slot 1 samples 1-2, slot 7 sample 3.
fx::Spec Before() {
    fx::Spec s;
    s.SoundMap.assign(SlotCount, -1);
    s.SoundMap[0] = 0, s.SoundMap[1] = 1, s.SoundMap[7] = 2;
    s.Details = {
        {0, 200, 10, 255, 0, 1 << 2}, {1, 128, 8, 100, 0, 2 << 2}, {3, 60, 5, 255, 0, 1 << 2}};
    for (int i = 0; i < 4; ++i)
        s.Samples.push_back(fx::Wav(40 + 10 * i, 22050, std::uint8_t(i + 1)));
    return s;
}

// Slot 0 quieter, slot 7 emptied (its record and sample stay, no slot's now), slot 9 new.
fx::Spec After() {
    fx::Spec s = Before();
    s.Details[0].Volume = 128;
    s.SoundMap[7] = -1;
    s.SoundMap[9] = 3;
    s.Details.push_back({4, 255, 3, 255, 0, (1 << 2) | FlagLoop});
    s.Samples.push_back(fx::Wav(99, 22050, 50));
    return s;
}

QStringList Texts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

// The first line of the list that starts with text.
QListWidgetItem* LineStarting(QListWidget* list, const QString& text) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().startsWith(text)) return list->item(i);
    return nullptr;
}

// A double click as the platform delivers it: press and release, then the double click
// in place of the second press, and its release.
void DoubleClick(QListWidget* list, QListWidgetItem* item) {
    list->scrollToItem(item);
    const QPoint at = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace

class CompareTest : public QObject {
    Q_OBJECT
    std::unique_ptr<WindowHarness> h;
    TForm1* form() { return h->form.get(); }

  private slots:
    void init() {
        h = std::make_unique<WindowHarness>();
        form()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form()));
    }
    void cleanup() { h.reset(); }

    void listsTheDifferencesAndSelectsTheirSlots();
    void theSameSoundsSaySo();
    void noDialogWithoutTwoLevels();
};

void CompareTest::listsTheDifferencesAndSelectsTheirSlots() {
    const std::string a = h->WriteLevel("a.tr4", Before());
    const std::string b = h->WriteLevel("b.tr4", After());
    h->Open(a);
    form()->SoloUsados1->setChecked(true);  // slot 9, empty here, is hidden
    const TR2_Nivel before = form()->Level;

    // The slots the command line names.
    QProcess cli;
    cli.start(QStringLiteral(QUENVAR_CLI), {QStringLiteral("diff"), QString::fromStdString(a),
                                            QString::fromStdString(b), QStringLiteral("--json")});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 1);
    std::vector<int> cliSlots;
    const std::string cliOut = cli.readAllStandardOutput().toStdString();
    const nlohmann::json cliJson = nlohmann::json::parse(cliOut);
    for (const auto& s : cliJson["slots"]) cliSlots.push_back(s["slot"].get<int>());
    QVERIFY2(cliSlots == (std::vector<int>{0, 7, 9}), cliOut.c_str());

    h->dialogs.choices.push_back(b);
    WhenShown<TCompareDialog> dialog([&](TCompareDialog* d) {
        // A failed check returns at once: the dialog is closed all the same.
        struct Closer {
            TCompareDialog* d;
            ~Closer() { d->reject(); }
        } closer{d};
        QVERIFY(
            d->Heading->text().contains(QStringLiteral("Nivel abierto: a.tr4 (TR4, 370 slots)")));
        QVERIFY(d->Heading->text().contains(QStringLiteral("Otro nivel: b.tr4 (TR4, 370 slots)")));
        const QStringList lines = Texts(d->Differences);
        const QString size3 = QString::number(fx::Wav(70, 22050, 4).size());
        const QString size4 = QString::number(fx::Wav(99, 22050, 50).size());
        QCOMPARE(
            lines,
            (QStringList{
                QStringLiteral("Slot 0 NAME_0: cambiado"),
                QStringLiteral("    volumen 78 % → 50 % (200 → 128)"),
                QStringLiteral("Slot 7 NAME_7: quitado"),
                QStringLiteral("    volumen 24 % (60), chance 100 % (255), alcance en bloques 6 "
                               "(5), velocidad (pitch) x1.00 (0), modo Normal (0), volumen "
                               "al azar (Variable) no, pitch al azar (Pitch) no, sin paneo "
                               "no, otros bits de flags 0x0000"),
                QStringLiteral("    muestra quitada del lugar 0: la muestra 3 (") + size3 +
                    QStringLiteral(" bytes)"),
                QStringLiteral("Slot 9 NAME_9: agregado"),
                QStringLiteral("    volumen 100 % (255), chance 100 % (255), alcance en bloques 4 "
                               "(3), velocidad (pitch) x1.00 (0), modo Esperar (1), volumen "
                               "al azar (Variable) no, pitch al azar (Pitch) no, sin paneo "
                               "no, otros bits de flags 0x0000"),
                QStringLiteral("    muestra agregada en el lugar 0: la muestra 4 (") + size4 +
                    QStringLiteral(" bytes)"),
                QStringLiteral("Registros que ningún slot usa: 0 → 1; muestras que ningún "
                               "registro usa: 0 → 0; son distintos"),
            }));
        QVERIFY(d->Summary->text().contains(QStringLiteral("idéntico byte a byte")));
        QVERIFY(d->Summary->text().contains(QStringLiteral("3 slots distintos.")));

        // Read only: F2 and typing on a line open no editor.
        h->ClickRow(d->Differences, 1);
        QTest::keyClick(d->Differences, Qt::Key_F2);
        QTest::keyClicks(d->Differences, QStringLiteral("x"));
        QVERIFY(d->Differences->findChildren<QLineEdit*>().isEmpty());
        QCOMPARE(Texts(d->Differences), lines);

        // A double click on a slot's line, or on one of its changes, selects it behind.
        DoubleClick(d->Differences, LineStarting(d->Differences, QStringLiteral("Slot 9")));
        QCOMPARE(form()->ListBox2->ItemIndex(), 9);
        QVERIFY(!form()->SoloUsados1->isChecked());  // shown again to be selected
        QCOMPARE(form()->Label2->text(), QStringLiteral("Wav samples usados = 0"));
        DoubleClick(d->Differences, d->Differences->item(1));
        QCOMPARE(form()->ListBox2->ItemIndex(), 0);
        QCOMPARE(form()->ListBox3->count(), 1);
        DoubleClick(d->Differences, d->Differences->item(lines.size() - 1));  // no slot's
        QCOMPARE(form()->ListBox2->ItemIndex(), 0);
        QTest::mouseClick(d->CloseButton, Qt::LeftButton);
    });
    form()->Comparar1->trigger();
    QVERIFY(dialog.Seen());
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(h->errors.shown.empty());
    QVERIFY(h->boxes.shown.empty());
    QVERIFY(form()->Level == before);
    QCOMPARE(form()->UndoStack->count(), 0);
    QVERIFY(!form()->Modified());
    QCOMPARE(h->dialogs.shown.back().title, std::string("Comparar con otro nivel"));
}

// A level and an unchanged copy: no line, and the summary says the sounds are the same.
// Escape closes the dialog.
void CompareTest::theSameSoundsSaySo() {
    const std::string a = h->WriteLevel("a.tr4", Before());
    h->Open(a);
    h->dialogs.choices.push_back(h->WriteLevel("copia.tr4", Before()));
    WhenShown<TCompareDialog> dialog([](TCompareDialog* d) {
        QCOMPARE(d->Differences->count(), 0);
        QCOMPARE(d->Summary->text(),
                 QStringLiteral("Fuera de los sonidos: idéntico byte a byte (las partes "
                                "comprimidas se comparan descomprimidas).\nLos sonidos son "
                                "iguales."));
        QTest::keyClick(d, Qt::Key_Escape);
    });
    form()->Comparar1->trigger();
    QVERIFY(dialog.Seen());
    QVERIFY(!QApplication::activeModalWidget());
}

// No level open: a message, no file dialog. A file that cannot be read, or that the reader
// refuses: said, and no comparison.
void CompareTest::noDialogWithoutTwoLevels() {
    {
        WhenShown<TCompareDialog> dialog([](TCompareDialog* d) { d->reject(); });
        form()->Comparar1->trigger();
        QVERIFY(!dialog.Seen());
    }
    QCOMPARE(h->boxes.shown.size(), std::size_t(1));
    QCOMPARE(h->boxes.shown[0].text, std::string("No hay ningún nivel abierto."));
    QVERIFY(h->dialogs.shown.empty());

    h->Open(h->WriteLevel("a.tr4", Before()));
    h->boxes.shown.clear();
    h->dialogs.choices.push_back(h->Path("falta.tr4"));
    h->dialogs.choices.push_back(h->WriteBytes("basura.tr4", fx::Bytes(64, 7)));
    WhenShown<TCompareDialog> dialog([](TCompareDialog* d) { d->reject(); });
    form()->Comparar1->trigger();
    form()->Comparar1->trigger();
    QVERIFY(!dialog.Seen());
    QCOMPARE(h->errors.shown.size(), std::size_t(1));
    QVERIFY2(h->errors.shown[0].message.find("falta.tr4") != std::string::npos,
             h->errors.shown[0].message.c_str());
    QCOMPARE(h->boxes.shown.size(), std::size_t(1));  // the reader's refusal, naming the file
    QCOMPARE(h->boxes.shown[0].text,
             "No se pudo abrir \"" + h->Path("basura.tr4") + "\": Error Reading File");
}

QTEST_MAIN(CompareTest)
#include "compare_test.moc"
