// The macro step editor: the chain rule of its pauses, loading a record (the chain stops at
// the first "0"), the encoding into a real task record, and the key-syntax marks.

#include "editing/macrostepeditor.h"
#include "platform/database.h"
#include "store/taskrecord.h"
#include "taskfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace tw;
using tw::test::TaskFolder;
using Units = MacroStepEditor::UnitsWithoutMacro;

namespace {

// A window holding the editor's controls under their names, as the owners' forms do.
class EditorOwner : public QWidget {
public:
    EditorOwner() {
        auto* layout = new QVBoxLayout(this);
        for (int k = 1; k <= 5; ++k) {
            layout->addWidget(named(new QLineEdit, QStringLiteral("txtMac%1").arg(k)));
            if (k == 5)
                break;
            // At its own size, as on a form, so that a click on its middle hits it.
            layout->addWidget(named(new QCheckBox(QStringLiteral("Then Wait")), QStringLiteral("chkPause%1").arg(k)), 0,
                              Qt::AlignLeft);
            layout->addWidget(named(new QLineEdit, QStringLiteral("txtWait%1").arg(k)));
            layout->addWidget(named(new QComboBox, QStringLiteral("cmbType%1").arg(k)));
        }
        layout->addWidget(named(new QLabel, QStringLiteral("lblMacroCheck")));
        editor = std::make_unique<MacroStepEditor>(this);
    }
    template <class W> W* get(const QString& prefix, int k) const {
        return findChild<W*>(prefix + QString::number(k));
    }
    QLineEdit* line(int k) const { return get<QLineEdit>(QStringLiteral("txtMac"), k); }
    QCheckBox* pause(int k) const { return get<QCheckBox>(QStringLiteral("chkPause"), k); }
    QLineEdit* wait(int k) const { return get<QLineEdit>(QStringLiteral("txtWait"), k); }
    QComboBox* unit(int k) const { return get<QComboBox>(QStringLiteral("cmbType"), k); }
    QLabel* check() const { return findChild<QLabel*>(QStringLiteral("lblMacroCheck")); }

    // "1010": one character per control, '1' where `test` holds.
    template <class F> QString flags(int count, F test) const {
        QString s;
        for (int k = 1; k <= count; ++k)
            s += test(k) ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
    QStringList lines() const {
        QStringList texts;
        for (int k = 1; k <= 5; ++k)
            texts << line(k)->text();
        return texts;
    }

    std::unique_ptr<MacroStepEditor> editor;

private:
    static QWidget* named(QWidget* w, const QString& name) {
        w->setObjectName(name);
        return w;
    }
};

// A task folder holding one procedure whose macro fields all hold something else than any
// case writes, so that every field a save leaves alone is seen to be left alone.
TaskRecord staleMacroRecord() {
    TaskRecord r = test::procedure(QStringLiteral("t"));
    r.ISMACRO = true;
    for (int k = 0; k < 5; ++k)
        r.MACRO[k] = QStringLiteral("old%1").arg(k + 1);
    for (int k = 0; k < 4; ++k) {
        r.PAUSE[k] = QStringLiteral("9");
        r.MINSEC[k] = kMinsecMinutes;
    }
    return r;
}

QString fieldsText(const TableCursor& c, QString (*name)(int), int count) {
    QStringList values;
    for (int k = 1; k <= count; ++k) {
        const QVariant v = c.value(name(k));
        values << (v.isNull() ? QStringLiteral("<null>") : v.toString());
    }
    return values.join(QLatin1Char('|'));
}

} // namespace

class MacroStepEditorTest : public QObject {
    Q_OBJECT
private slots:
    void startsEmptyWithLineAndPauseOneUsable() {
        EditorOwner w;
        QCOMPARE(w.flags(5, [&](int k) { return w.line(k)->isEnabled(); }), QStringLiteral("10000"));
        QCOMPARE(w.flags(4, [&](int k) { return w.pause(k)->isEnabled(); }), QStringLiteral("1000"));
        QCOMPARE(w.flags(4, [&](int k) { return w.wait(k)->isEnabled(); }), QStringLiteral("0000"));
        for (int k = 1; k <= 4; ++k) {
            QCOMPARE(w.unit(k)->count(), 2);
            QCOMPARE(w.unit(k)->itemText(0), QStringLiteral("Seconds"));
            QCOMPARE(w.unit(k)->itemText(1), QStringLiteral("Minutes"));
            QCOMPARE(w.unit(k)->currentIndex(), 0);
        }
        QVERIFY(w.check()->text().isEmpty());
    }

    void checkingAPauseOpensTheNextStep() {
        EditorOwner w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::mouseClick(w.pause(1), Qt::LeftButton);
        QVERIFY(w.pause(1)->isChecked());
        QVERIFY(w.wait(1)->isEnabled());
        QVERIFY(w.wait(1)->hasFocus());
        QVERIFY(w.line(2)->isEnabled());
        QVERIFY(w.pause(2)->isEnabled());
        QVERIFY(!w.line(3)->isEnabled());
        QVERIFY(!w.pause(3)->isEnabled());
        // The keyboard runs the same rule.
        w.pause(2)->setFocus();
        QTest::keyClick(w.pause(2), Qt::Key_Space);
        QVERIFY(w.pause(2)->isChecked());
        QVERIFY(w.wait(2)->hasFocus());
        QVERIFY(w.line(3)->isEnabled());
        QVERIFY(w.pause(3)->isEnabled());
    }

    void uncheckingAPauseClearsEverythingAfterIt() {
        EditorOwner w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (int k = 1; k <= 4; ++k) {
            w.line(k)->setText(QStringLiteral("line%1").arg(k));
            QTest::mouseClick(w.pause(k), Qt::LeftButton);
            w.wait(k)->setText(QString::number(k));
        }
        w.line(5)->setText(QStringLiteral("line5"));
        QCOMPARE(w.flags(5, [&](int k) { return w.line(k)->isEnabled(); }), QStringLiteral("11111"));

        QTest::mouseClick(w.pause(2), Qt::LeftButton);
        QCOMPARE(w.lines(), QStringList({"line1", "line2", "", "", ""}));
        QCOMPARE(w.wait(1)->text(), QStringLiteral("1"));
        QCOMPARE(w.flags(4, [&](int k) { return !w.wait(k)->text().isEmpty(); }), QStringLiteral("1000"));
        QCOMPARE(w.flags(5, [&](int k) { return w.line(k)->isEnabled(); }), QStringLiteral("11000"));
        QCOMPARE(w.flags(4, [&](int k) { return w.wait(k)->isEnabled(); }), QStringLiteral("1000"));
        QCOMPARE(w.flags(4, [&](int k) { return w.pause(k)->isChecked(); }), QStringLiteral("1000"));
        QCOMPARE(w.flags(4, [&](int k) { return w.pause(k)->isEnabled(); }), QStringLiteral("1100"));
    }

    void waitBoxTakesUpToThreeDigits() {
        EditorOwner w;
        w.wait(1)->setEnabled(true);
        w.wait(1)->setFocus();
        QTest::keyClicks(w.wait(1), QStringLiteral("1a2345"));
        QCOMPARE(w.wait(1)->text(), QStringLiteral("123"));
    }

    // Loading runs after another record was shown, so leftovers of the earlier one would show.
    void load_data() {
        QTest::addColumn<int>("isMacro");
        QTest::addColumn<QStringList>("macros");
        QTest::addColumn<QStringList>("pauses");
        QTest::addColumn<QList<int>>("minsec");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("pauseEnabled");
        QTest::addColumn<QString>("lineEnabled");
        QTest::addColumn<QStringList>("waits");
        QTest::addColumn<QString>("minutes");

        const QList<int> seconds{2, 2, 2, 2};
        QTest::newRow("no macro: nothing shown, pause 1 disabled")
            << 0 << QStringList{"a", "b", "", "", ""} << QStringList{"5", "0", "0", "0"} << QList<int>{2, 1, 0, 2}
            << QStringList{"", "", "", "", ""} << "0000" << "0000" << "10000" << QStringList{"", "", "", ""} << "0110";
        QTest::newRow("line 1 only")
            << 1 << QStringList{"a~", "", "", "", ""} << QStringList{"0", "0", "0", "0"} << seconds
            << QStringList{"a~", "", "", "", ""} << "0000" << "1000" << "10000" << QStringList{"", "", "", ""} << "0000";
        QTest::newRow("chain stops at the first 0")
            << 1 << QStringList{"a", "b", "c", "", ""} << QStringList{"0", "5", "0", "0"} << seconds
            << QStringList{"a", "", "", "", ""} << "0000" << "1000" << "10000" << QStringList{"", "", "", ""} << "0000";
        QTest::newRow("two steps")
            << 1 << QStringList{"a", "b", "c", "d", ""} << QStringList{"5", "10", "0", "7"} << QList<int>{1, 2, 2, 1}
            << QStringList{"a", "b", "c", "", ""} << "1100" << "1110" << "11100" << QStringList{"5", "10", "", ""}
            << "1001";
        QTest::newRow("all four steps")
            << 1 << QStringList{"a", "b", "c", "d", "e"} << QStringList{"1", "22", "333", "4"} << seconds
            << QStringList{"a", "b", "c", "d", "e"} << "1111" << "1111" << "11111"
            << QStringList{"1", "22", "333", "4"} << "0000";
        QTest::newRow("step without its line shows an empty usable line")
            << 1 << QStringList{"a", "", "", "", ""} << QStringList{"5", "0", "0", "0"} << seconds
            << QStringList{"a", "", "", "", ""} << "1000" << "1100" << "11000" << QStringList{"5", "", "", ""} << "0000";
        QTest::newRow("pause that is no number stops the chain")
            << 1 << QStringList{"a", "b", "", "", ""} << QStringList{"x", "0", "0", "0"} << seconds
            << QStringList{"a", "", "", "", ""} << "0000" << "1000" << "10000" << QStringList{"", "", "", ""} << "0000";
    }
    void load() {
        QFETCH(int, isMacro);
        QFETCH(QStringList, macros);
        QFETCH(QStringList, pauses);
        QFETCH(QList<int>, minsec);
        QFETCH(QStringList, lines);
        QFETCH(QString, checked);
        QFETCH(QString, pauseEnabled);
        QFETCH(QString, lineEnabled);
        QFETCH(QStringList, waits);
        QFETCH(QString, minutes);

        TaskFolder folder;
        TaskRecord full = staleMacroRecord();
        full.PAUSE[0] = full.PAUSE[1] = full.PAUSE[2] = full.PAUSE[3] = QStringLiteral("9");
        folder.add(full);
        TaskRecord r = test::procedure(QStringLiteral("case"));
        r.ISMACRO = isMacro != 0;
        for (int k = 0; k < 5; ++k)
            r.MACRO[k] = macros[k].isEmpty() ? QVariant() : QVariant(macros[k]);
        for (int k = 0; k < 4; ++k) {
            r.PAUSE[k] = pauses[k];
            r.MINSEC[k] = minsec[k];
        }
        folder.add(r);

        auto db = Database::open(folder.databasePath());
        auto cursor = db->openTable(QStringLiteral("Tasks"));
        EditorOwner w;
        w.editor->load(*cursor);
        QCOMPARE(w.lines(), QStringList({"old1", "old2", "old3", "old4", "old5"}));
        cursor->moveNext();
        w.editor->load(*cursor);

        QCOMPARE(w.lines(), lines);
        QCOMPARE(w.flags(4, [&](int k) { return w.pause(k)->isChecked(); }), checked);
        QCOMPARE(w.flags(4, [&](int k) { return w.pause(k)->isEnabled(); }), pauseEnabled);
        QCOMPARE(w.flags(5, [&](int k) { return w.line(k)->isEnabled(); }), lineEnabled);
        QStringList waitTexts;
        for (int k = 1; k <= 4; ++k)
            waitTexts << w.wait(k)->text();
        QCOMPARE(waitTexts, waits);
        // A wait box is usable exactly while its pause is checked.
        QCOMPARE(w.flags(4, [&](int k) { return w.wait(k)->isEnabled(); }), checked);
        QCOMPARE(w.flags(4, [&](int k) { return w.unit(k)->currentIndex() == 1; }), minutes);
    }

    // Each case sets the controls as a user may leave them and saves into a record whose macro
    // fields hold other values. Expected: "<null>" for an empty field.
    void save_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QStringList>("waits");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<Units>("units");
        QTest::addColumn<int>("isMacro");
        QTest::addColumn<QString>("macros");
        QTest::addColumn<QString>("pauses");
        QTest::addColumn<QString>("minsec");
        QTest::addColumn<QString>("marked");

        const QStringList noWaits{"", "", "", ""};
        QTest::newRow("line 1 only")
            << QStringList{"abc~", "", "", "", ""} << "0000" << noWaits << "0000" << Units::Keep
            << 1 << "abc~|<null>|<null>|<null>|<null>" << "0|0|0|0" << "2|2|2|2" << "00000";
        QTest::newRow("five minutes then line 2")
            << QStringList{"%FO", "x~", "", "", ""} << "1000" << QStringList{"5", "", "", ""} << "1000" << Units::Keep
            << 1 << "%FO|x~|<null>|<null>|<null>" << "5|0|0|0" << "1|2|2|2" << "00000";
        QTest::newRow("checked pause with an empty wait box drops line 2")
            << QStringList{"a", "b", "", "", ""} << "1000" << noWaits << "0000" << Units::Keep
            << 1 << "a|<null>|<null>|<null>|<null>" << "0|0|0|0" << "2|2|2|2" << "00000";
        QTest::newRow("checked pause with an empty line is no step")
            << QStringList{"a", "", "", "", ""} << "1000" << QStringList{"5", "", "", ""} << "0000" << Units::Keep
            << 1 << "a|<null>|<null>|<null>|<null>" << "0|0|0|0" << "2|2|2|2" << "00000";
        QTest::newRow("unchecked pause ignores its wait and line")
            << QStringList{"a", "b", "", "", ""} << "0000" << QStringList{"5", "", "", ""} << "0000" << Units::Keep
            << 1 << "a|<null>|<null>|<null>|<null>" << "0|0|0|0" << "2|2|2|2" << "00000";
        QTest::newRow("a complete later step writes its own pair")
            << QStringList{"a", "b", "c", "", ""} << "1100" << QStringList{"", "7", "", ""} << "0100" << Units::Keep
            << 1 << "a|<null>|c|<null>|<null>" << "0|7|0|0" << "2|1|2|2" << "00000";
        QTest::newRow("all four steps, units mixed")
            << QStringList{"a", "b", "c", "d", "e"} << "1111" << QStringList{"1", "22", "333", "4"} << "0110"
            << Units::Keep << 1 << "a|b|c|d|e" << "1|22|333|4" << "2|1|1|2" << "00000";
        QTest::newRow("no macro keeps the stored units (properties)")
            << QStringList{"", "", "", "", ""} << "0000" << noWaits << "0000" << Units::Keep
            << 0 << "<null>|<null>|<null>|<null>|<null>" << "0|0|0|0" << "1|1|1|1" << "00000";
        QTest::newRow("no macro writes the units (wizard)")
            << QStringList{"", "", "", "", ""} << "0000" << noWaits << "0101" << Units::Write
            << 0 << "<null>|<null>|<null>|<null>|<null>" << "0|0|0|0" << "2|1|2|1" << "00000";
        // ISMACRO 0 keeps the step from being played; the steps are still examined.
        QTest::newRow("line 1 empty, later lines filled")
            << QStringList{"", "b", "", "", ""} << "1000" << QStringList{"5", "", "", ""} << "0000" << Units::Keep
            << 0 << "<null>|b|<null>|<null>|<null>" << "5|0|0|0" << "1|1|1|1" << "00000";
        QTest::newRow("bad key strings are marked and saved as typed")
            << QStringList{"{ENTR}", "ok~", "^(ab", "", ""} << "1100" << QStringList{"2", "3", "", ""} << "0000"
            << Units::Keep << 1 << "{ENTR}|ok~|^(ab|<null>|<null>" << "2|3|0|0" << "2|2|2|2" << "10100";
    }
    void save() {
        QFETCH(QStringList, lines);
        QFETCH(QString, checked);
        QFETCH(QStringList, waits);
        QFETCH(QString, minutes);
        QFETCH(Units, units);
        QFETCH(int, isMacro);
        QFETCH(QString, macros);
        QFETCH(QString, pauses);
        QFETCH(QString, minsec);
        QFETCH(QString, marked);

        TaskFolder folder;
        folder.add(staleMacroRecord());
        EditorOwner w;
        for (int k = 1; k <= 5; ++k)
            w.line(k)->setText(lines[k - 1]);
        for (int k = 1; k <= 4; ++k) {
            w.pause(k)->setChecked(checked[k - 1] == QLatin1Char('1'));
            w.wait(k)->setText(waits[k - 1]);
            w.unit(k)->setCurrentIndex(minutes[k - 1] == QLatin1Char('1') ? 1 : 0);
        }
        QCOMPARE(w.flags(5, [&](int k) { return w.editor->isLineMarked(k); }), marked);
        QCOMPARE(w.check()->text().isEmpty(), !marked.contains(QLatin1Char('1')));

        {
            auto db = Database::open(folder.databasePath());
            auto cursor = db->openTable(QStringLiteral("Tasks"));
            cursor->edit();
            w.editor->save(*cursor, units);
            cursor->update();
        }
        auto db = Database::open(folder.databasePath());
        auto cursor = db->openTable(QStringLiteral("Tasks"));
        QCOMPARE(cursor->value(QStringLiteral("ISMACRO")).toInt(), isMacro);
        QCOMPARE(fieldsText(*cursor, field::macro, 5), macros);
        QCOMPARE(fieldsText(*cursor, field::pause, 4), pauses);
        QCOMPARE(fieldsText(*cursor, field::minsec, 4), minsec);
        QCOMPARE(cursor->value(QStringLiteral("TASKNAME")).toString(), QStringLiteral("t"));
    }

    // Key strings past a line edit's usual 32767 characters are loaded, typed and saved whole.
    void longKeyStringsAreKeptWhole_data() {
        QTest::addColumn<int>("length");
        QTest::newRow("32767") << 32767;
        QTest::newRow("32768") << 32768;
        QTest::newRow("200000") << 200000;
    }
    void longKeyStringsAreKeptWhole() {
        QFETCH(int, length);
        const QString stored = QString(length - 1, QLatin1Char('a')) + QLatin1Char('~');
        const QString typed = QString(length, QLatin1Char('b'));
        TaskFolder folder;
        TaskRecord r = test::procedure(QStringLiteral("long"));
        r.ISMACRO = true;
        r.MACRO[0] = stored;
        folder.add(r);
        EditorOwner w;
        {
            auto db = Database::open(folder.databasePath());
            auto cursor = db->openTable(QStringLiteral("Tasks"));
            w.editor->load(*cursor);
            QCOMPARE(w.line(1)->text().size(), length);
            w.pause(1)->setChecked(true);
            w.wait(1)->setText(QStringLiteral("1"));
            w.line(2)->setText(typed);
            cursor->edit();
            w.editor->save(*cursor, Units::Keep);
            cursor->update();
        }
        auto db = Database::open(folder.databasePath());
        auto cursor = db->openTable(QStringLiteral("Tasks"));
        QCOMPARE(cursor->value(QStringLiteral("MACRO1")).toString(), stored);
        QCOMPARE(cursor->value(QStringLiteral("MACRO2")).toString(), typed);
    }

    void markShowsTheParserMessageUntilTheLineIsMended() {
        EditorOwner w;
        w.line(2)->setText(QStringLiteral("ab{FOO}"));
        QVERIFY(w.editor->isLineMarked(2));
        QVERIFY(w.line(2)->toolTip().contains(QStringLiteral("{FOO}")));
        QVERIFY2(w.check()->text().startsWith(QStringLiteral("Line 2: ")), qPrintable(w.check()->text()));
        QVERIFY2(w.check()->text().contains(QRegularExpression(QStringLiteral("position [0-9]+"))), qPrintable(w.check()->text()));
        // The first faulty line is the one reported.
        w.line(1)->setText(QStringLiteral("+"));
        QVERIFY(w.check()->text().startsWith(QStringLiteral("Line 1: ")));
        w.line(1)->setText(QStringLiteral("{+}"));
        QVERIFY(!w.editor->isLineMarked(1));
        QVERIFY(w.check()->text().startsWith(QStringLiteral("Line 2: ")));
        w.line(2)->setText(QStringLiteral("ab{F4}"));
        QVERIFY(!w.editor->isLineMarked(2));
        QVERIFY(w.check()->text().isEmpty());
        QVERIFY(w.line(2)->toolTip().isEmpty());
    }

    void clearReturnsToTheEmptyStateAndKeepsTheUnits() {
        EditorOwner w;
        for (int k = 1; k <= 4; ++k) {
            w.line(k)->setText(QStringLiteral("{BAD"));
            w.pause(k)->setChecked(true);
            w.editor->applyChainRule(k);
            w.wait(k)->setText(QStringLiteral("1"));
            w.unit(k)->setCurrentIndex(1);
        }
        w.editor->clear();
        QCOMPARE(w.lines(), QStringList({"", "", "", "", ""}));
        QCOMPARE(w.flags(4, [&](int k) { return w.pause(k)->isChecked() || !w.wait(k)->text().isEmpty(); }),
                 QStringLiteral("0000"));
        QCOMPARE(w.flags(5, [&](int k) { return w.line(k)->isEnabled(); }), QStringLiteral("10000"));
        QCOMPARE(w.flags(4, [&](int k) { return w.pause(k)->isEnabled(); }), QStringLiteral("1000"));
        QCOMPARE(w.flags(4, [&](int k) { return w.unit(k)->currentIndex() == 1; }), QStringLiteral("1111"));
        QVERIFY(w.check()->text().isEmpty());
    }

    void missingControlIsReported() {
        QWidget bare;
        QVERIFY_THROWS_EXCEPTION(std::logic_error, MacroStepEditor{&bare});
    }
};

QTEST_MAIN(MacroStepEditorTest)
#include "tst_macrostepeditor.moc"
