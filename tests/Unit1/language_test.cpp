// The window's two languages: "Ver > Idioma" switches every text at once and is remembered
// for the next runs (the command line's choice goes first), and every text the window
// shows, its menus, tooltips and messages included, is in the language chosen.
#include "Unit1/language.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QXmlStreamReader>
#include <map>

#include "Unit1/comparedialog.h"
#include "Unit1/preview.h"
#include "Unit1/settings.h"
#include "Unit1/soundtable.h"
#include "Unit1/tableview.h"
#include "Unit1/window_program.h"
#include "window_harness.h"

namespace {

// Every text a widget and its children show or hold for later (hidden views, tooltips,
// menus, item views' headers and cells), by a key that names where it is, so that the same
// place can be compared across languages.
using Texts = std::map<QString, QString>;

void Put(Texts& texts, const QString& key, const QString& text) {
    if (!text.trimmed().isEmpty()) texts[key] = text;
}

void CollectActions(Texts& texts, const QString& where, const QList<QAction*>& actions) {
    for (int i = 0; i < actions.size(); ++i) {
        QAction* a = actions[i];
        const QString key = where + QLatin1Char('/') + QString::number(i);
        Put(texts, key + QStringLiteral(".text"), a->text());
        if (a->toolTip() != a->text() && a->toolTip() != QString(a->text()).remove(u'&'))
            Put(texts, key + QStringLiteral(".toolTip"), a->toolTip());
        Put(texts, key + QStringLiteral(".statusTip"), a->statusTip());
        if (QMenu* sub = a->menu()) CollectActions(texts, key, sub->actions());
    }
}

void CollectModel(Texts& texts, const QString& where, const QAbstractItemModel* model) {
    if (model == nullptr) return;
    for (int c = 0; c < model->columnCount(); ++c) {
        for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)}) {
            const QString key = where + QStringLiteral("/header%1.%2").arg(c).arg(role);
            Put(texts, key, model->headerData(c, Qt::Horizontal, role).toString());
        }
        // Enough rows to meet every kind of cell the fixture level holds.
        for (int r = 0; r < std::min(model->rowCount(), 40); ++r)
            for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)})
                Put(texts, where + QStringLiteral("/%1,%2.%3").arg(r).arg(c).arg(role),
                    model->index(r, c).data(role).toString());
    }
}

QString PathOf(const QObject* o, const QObject* root) {
    QString path;
    for (; o != nullptr && o != root; o = o->parent()) {
        const QObject* parent = o->parent();
        const int index = parent != nullptr ? int(parent->children().indexOf(o)) : 0;
        path.prepend(QStringLiteral("/%1#%2")
                         .arg(QString::fromLatin1(o->metaObject()->className()))
                         .arg(index));
    }
    return path;
}

// The texts of root's children: everything but the menu bar's menus.
void CollectChildren(Texts& texts, QWidget& root, const QList<QAction*>& menuBar) {
    for (QWidget* w : root.findChildren<QWidget*>()) {
        if (qobject_cast<QMenu*>(w) != nullptr || qobject_cast<QMenuBar*>(w) != nullptr) {
            if (auto* menu = qobject_cast<QMenu*>(w);
                menu != nullptr && !menuBar.contains(menu->menuAction()))
                CollectActions(texts, PathOf(w, &root), menu->actions());  // context menus
            continue;
        }
        const QString key = PathOf(w, &root);
        Put(texts, key + QStringLiteral(".toolTip"), w->toolTip());
        Put(texts, key + QStringLiteral(".statusTip"), w->statusTip());
        Put(texts, key + QStringLiteral(".whatsThis"), w->whatsThis());
        if (auto* l = qobject_cast<QLabel*>(w)) Put(texts, key, l->text());
        if (auto* b = qobject_cast<QAbstractButton*>(w)) Put(texts, key, b->text());
        if (auto* g = qobject_cast<QGroupBox*>(w)) Put(texts, key, g->title());
        if (auto* e = qobject_cast<QLineEdit*>(w)) Put(texts, key, e->placeholderText());
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i)
                Put(texts, key + QStringLiteral("/item%1").arg(i), c->itemText(i));
        if (auto* t = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < t->count(); ++i)
                Put(texts, key + QStringLiteral("/tab%1").arg(i), t->tabText(i));
        if (auto* v = qobject_cast<QAbstractItemView*>(w)) CollectModel(texts, key, v->model());
        CollectActions(texts, key + QStringLiteral("/actions"), w->actions());
    }
}

Texts Collect(QMainWindow& window) {
    Texts texts;
    Put(texts, QStringLiteral("windowTitle"), window.windowTitle());
    CollectActions(texts, QStringLiteral("menu"), window.menuBar()->actions());
    CollectChildren(texts, window, window.menuBar()->actions());
    return texts;
}

Texts Collect(QDialog& dialog) {
    Texts texts;
    Put(texts, QStringLiteral("windowTitle"), dialog.windowTitle());
    CollectChildren(texts, dialog, {});
    return texts;
}

// The words the English translation leaves as they are written (names, units, terms the
// program keeps in English in both languages), the program's name, and the fixture's own
// words: its file names and the slot names of the names file.
QSet<QString> WordsInBothLanguages() {
    static const QRegularExpression word(QStringLiteral("\\p{L}{2,}"));
    QSet<QString> same{QStringLiteral("Quenvar"), QStringLiteral("NAME"), QStringLiteral("Cañón"),
                       QStringLiteral("nivel"),   QStringLiteral("roto"), QStringLiteral("otro"),
                       QStringLiteral("tr"),      QStringLiteral("wav")};
    QFile file(QStringLiteral(QUENVAR_TRANSLATIONS "/quenvar_en.ts"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QXmlStreamReader xml(&file);
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("source")) source = xml.readElementText();
        if (xml.name() == QLatin1String("translation") &&
            xml.attributes().value(QLatin1String("type")).isEmpty() &&
            xml.readElementText(QXmlStreamReader::IncludeChildElements) == source)
            for (const auto& m : word.globalMatch(QString(source).remove(u'&')))
                same.insert(m.captured());
    }
    if (xml.hasError()) return {};  // every word then counts as untranslated: the test fails
    return same;
}

// The places where both languages show the same text with a word that the translation
// does not keep: a text not through the translations, or not yet translated.
QStringList Untranslated(const Texts& spanish, const Texts& english) {
    static const QRegularExpression word(QStringLiteral("\\p{L}{2,}"));
    const QSet<QString> same = WordsInBothLanguages();
    QStringList found;
    for (const auto& [key, text] : spanish) {
        auto other = english.find(key);
        if (other == english.end() || other->second != text) continue;
        for (const auto& m : word.globalMatch(QString(text).remove(u'&')))
            if (!same.contains(m.captured())) {
                found << key + QStringLiteral(": ") + text;
                break;
            }
    }
    return found;
}

// Clicks through the menu bar to an action as a user does: the menu's title, then each
// submenu on the way, then the action.
void ClickMenu(QMainWindow& window, const QList<QMenu*>& path, QAction* action) {
    QMenuBar* bar = window.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(path[0]->menuAction()).center());
    for (int i = 0; i < path.size(); ++i) {
        QMenu* menu = path[i];
        QVERIFY(QTest::qWaitFor([menu] { return menu->isVisible(); }));
        QAction* next = i + 1 < path.size() ? path[i + 1]->menuAction() : action;
        const QPoint at = menu->actionGeometry(next).center();
        QTest::mouseMove(menu, at);
        QTest::mouseClick(menu, Qt::LeftButton, {}, at);
    }
}

}  // namespace

class LanguageTest : public QObject {
    Q_OBJECT

  private slots:
    void cleanup() { RemoveLanguage(); }
    void menuSwitchesAtOnceAndIsRemembered();
    void everyTextInBothLanguages();
};

// "Ver > Idioma > English" turns the menus, the panel and the core's messages English at
// once, with the level still open; the choice is what the next run starts in, unless its
// command line asks for another; "Español" brings back every text as it was.
void LanguageTest::menuSwitchesAtOnceAndIsRemembered() {
    WindowHarness h;
    UseLanguage(Language::Spanish);
    h.Open(h.WriteLevel("nivel.tr4", fx::TypicalTR4()));
    h.ClickSlot(1);
    const Texts spanish = Collect(*h.form);
    QCOMPARE(h.form->d1->title(), QStringLiteral("&Archivo"));

    TForm1& f = *h.form;
    ClickMenu(f, {f.Ver1, f.Idioma1}, f.English1);
    QCOMPARE(CurrentLanguage(), Language::English);
    QCOMPARE(f.d1->title(), QStringLiteral("&File"));
    QVERIFY(f.English1->isChecked() && !f.Espanol1->isChecked());
    QCOMPARE(f.LevelFileName(), h.Path("nivel.tr4"));
    QCOMPARE(WindowSettings().ChosenLanguage(), std::optional(Language::English));

    // The next run: the remembered choice, or the command line's.
    {
        ProgramLanguage next(std::nullopt);
        QCOMPARE(CurrentLanguage(), Language::English);
    }
    {
        ProgramLanguage next(Language::Spanish);
        QCOMPARE(CurrentLanguage(), Language::Spanish);
    }
    UseLanguage(Language::English);

    // The table too, though it is not shown, and its numbers with a decimal point.
    QCOMPARE(f.TableModel->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("Volume %"));
    const QModelIndex speed = f.TableModel->index(1, ColSpeed);
    QVERIFY2(speed.data().toString().contains(u'.') && !speed.data().toString().contains(u','),
             qPrintable(speed.data().toString()));
    QCOMPARE(f.TablePage->Preview->Distance->text(), QStringLiteral("0.0 blocks"));

    ClickMenu(f, {f.Ver1, f.Idioma1}, f.Espanol1);
    QCOMPARE(CurrentLanguage(), Language::Spanish);
    QCOMPARE(WindowSettings().ChosenLanguage(), std::optional(Language::Spanish));
    QVERIFY2(speed.data().toString().contains(u','), qPrintable(speed.data().toString()));
    QCOMPARE(f.TablePage->Preview->Distance->text(), QStringLiteral("0,0 bloques"));
    h.Open(h.Path("nivel.tr4"));
    h.ClickSlot(1);
    const Texts again = Collect(f);
    QStringList changed;
    for (const auto& [key, text] : spanish)
        if (auto it = again.find(key); it != again.end() && it->second != text)
            changed << key + QStringLiteral(": ") + text + QStringLiteral(" -> ") + it->second;
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
}

// The same run in each language: a level open, a slot with sound chosen, the classic view
// and the table, the context menu, the comparison with another level, and the messages of
// an about box and of a refused file.
// Every place that shows words shows other words in English, unless the translation keeps
// them (a name, a unit).
void LanguageTest::everyTextInBothLanguages() {
    struct Run {
        Texts window;
        QStringList messages;
        bool compared = false;
    };
    auto run = [](Language language) {
        WindowHarness h;
        UseLanguage(language);
        Run r;
        h.Open(h.WriteLevel("nivel.tr4", fx::TypicalTR4()));
        h.ClickSlot(1);
        h.ClickSample(0);
        Texts classic = Collect(*h.form);
        h.form->Tabla1->trigger();
        Texts table = Collect(*h.form);
        h.form->Clasica1->trigger();
        r.window = std::move(table);
        for (auto& [k, v] : classic) r.window[QStringLiteral("classic:") + k] = v;

        // Another level: a slot quieter, another emptied.
        fx::Spec other = fx::TypicalTR4();
        other.Details[0].Volume = other.Details[0].Volume == 128 ? 100 : 128;
        for (auto& m : other.SoundMap)
            if (m > 0) {
                m = -1;
                break;
            }
        h.dialogs.choices.push_back(h.WriteLevel("otro.tr4", other));
        WhenShown<TCompareDialog> compare([&](TCompareDialog* d) {
            for (auto& [k, v] : Collect(*d)) r.window[QStringLiteral("compare:") + k] = v;
            d->reject();
        });
        h.form->Comparar1->trigger();
        r.compared = compare.Seen();
        h.form->Acerca1->trigger();
        h.Open(h.WriteBytes("roto.tr4", fx::Bytes(40, 0x7f)));
        for (const ShownMessage& m : h.boxes.shown)
            r.messages << QString::fromStdString(m.caption) << QString::fromStdString(m.text);
        for (const ShownError& e : h.errors.shown)
            r.messages << QString::fromStdString(e.title) << QString::fromStdString(e.message);
        RemoveLanguage();
        return r;
    };
    const Run spanish = run(Language::Spanish), english = run(Language::English);

    QVERIFY(spanish.compared && english.compared);
    QVERIFY(spanish.window.size() > 40);
    QCOMPARE(english.window.size(), spanish.window.size());
    const QStringList untranslated = Untranslated(spanish.window, english.window);
    QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(u'\n')));

    QVERIFY(!spanish.messages.isEmpty());
    QCOMPARE(english.messages.size(), spanish.messages.size());
    Texts es, en;
    for (int i = 0; i < spanish.messages.size(); ++i) {
        es[QString::number(i)] = spanish.messages[i];
        en[QString::number(i)] = english.messages[i];
    }
    const QStringList messages = Untranslated(es, en);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(u'\n')));
}

QTEST_MAIN(LanguageTest)
#include "language_test.moc"
