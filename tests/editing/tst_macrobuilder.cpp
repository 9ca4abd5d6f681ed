// The macro builder frmMacro (OK, Cancel with its question, Help) and the key syntax help
// frmMacroHelp (its text, the resize rules, closing).

#include "appfixture.h"
#include "editing/frmMacro.h"
#include "editing/frmMacroHelp.h"
#include "editing/macrostepeditor.h"
#include "platform/keysyntax.h"
#include "store/taskrecord.h"
#include "ui_frmMacro.h"
#include "ui_frmMacroHelp.h"

#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTextTable>
#include <QtTest>

using namespace tw;
using tw::test::AppFixture;

namespace {

// Centred before it was first shown, when the window frame is not known yet: within a
// frame's width of the middle.
bool centredOnScreen(const QWidget& w) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect frame = w.frameGeometry();
    return qAbs(frame.center().x() - screen.center().x()) <= 4 && qAbs(frame.center().y() - screen.center().y()) <= 4;
}

// The rows of the first table in Text1, each as "key|code".
QStringList helpTableRows(const frmMacroHelp& help) {
    QTextDocument* doc = const_cast<frmMacroHelp&>(help).controls().Text1->document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        QTextCursor cursor(block);
        if (QTextTable* table = cursor.currentTable()) {
            QStringList rows;
            for (int r = 0; r < table->rows(); ++r) {
                QStringList cells;
                for (int c = 0; c < table->columns(); ++c) {
                    const QTextTableCell cell = table->cellAt(r, c);
                    QTextCursor from = cell.firstCursorPosition();
                    from.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                    cells << from.selectedText();
                }
                rows << cells.join(QLatin1Char('|'));
            }
            return rows;
        }
    }
    return {};
}

} // namespace

class MacroBuilderTest : public QObject {
    Q_OBJECT
private slots:
    void builderOpensCentredWithItsTexts() {
        AppFixture app;
        frmMacro builder(*app.state, *app.windows);
        auto& c = builder.controls();
        QCOMPARE(builder.windowTitle(), QStringLiteral("Macro Builder"));
        QCOMPARE(c.lblTitle->text(), QStringLiteral("Macro Builder"));
        QCOMPARE(c.Label11->text(),
                 QStringLiteral("Build the Macro that you would like to be executed as this Task is performed."));
        QCOMPARE(c.cmdOK->text(), QStringLiteral("OK"));
        QCOMPARE(c.cmdCancel->text(), QStringLiteral("Cancel"));
        QCOMPARE(c.cmdHelp->text(), QStringLiteral("Help"));
        QVERIFY(c.cmdOK->isDefault());
        for (QCheckBox* pause : {c.chkPause1, c.chkPause2, c.chkPause3, c.chkPause4})
            QCOMPARE(pause->text(), QStringLiteral("Then Wait"));
        for (QComboBox* unit : {c.cmbType1, c.cmbType2, c.cmbType3, c.cmbType4})
            QCOMPARE(unit->currentText(), QStringLiteral("Seconds"));
        builder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&builder));
        QVERIFY(centredOnScreen(builder));
    }

    void okHidesAndKeepsTheContents() {
        AppFixture app;
        frmMacro builder(*app.state, *app.windows);
        QSignalSpy kept(&builder, &frmMacro::macroKept);
        builder.show();
        builder.controls().txtMac1->setText(QStringLiteral("^o"));
        QTest::mouseClick(builder.controls().cmdOK, Qt::LeftButton);
        QVERIFY(!builder.isVisible());
        QCOMPARE(kept.count(), 1);
        builder.show();
        QCOMPARE(builder.controls().txtMac1->text(), QStringLiteral("^o"));
        QVERIFY(builder.hasMacro());
        QVERIFY(app.dialogs.messages.isEmpty());
    }

    // How the user leaves: the Cancel button, Esc, or the title bar's close.
    void cancel_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("line1");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("discarded");
        for (const char* how : {"button", "esc", "close"}) {
            QTest::addRow("%s, empty macro", how) << how << "" << int(AnswerNo) << false << true;
            QTest::addRow("%s, macro, Yes", how) << how << "{F5}" << int(AnswerYes) << true << true;
            QTest::addRow("%s, macro, No", how) << how << "{F5}" << int(AnswerNo) << true << false;
        }
    }
    void cancel() {
        QFETCH(QString, how);
        QFETCH(QString, line1);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, discarded);
        AppFixture app;
        app.dialogs.answers = {answer};
        frmMacro builder(*app.state, *app.windows);
        QSignalSpy discards(&builder, &frmMacro::macroDiscarded);
        builder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&builder));
        auto& c = builder.controls();
        c.txtMac1->setText(line1);
        QTest::mouseClick(c.chkPause1, Qt::LeftButton);
        c.txtWait1->setText(QStringLiteral("5"));
        c.txtMac2->setText(QStringLiteral("x"));

        if (how == QLatin1String("button"))
            QTest::mouseClick(c.cmdCancel, Qt::LeftButton);
        else if (how == QLatin1String("esc"))
            QTest::keyClick(&builder, Qt::Key_Escape);
        else
            builder.close();

        QCOMPARE(app.dialogs.messages.size(), asked ? 1 : 0);
        if (asked) {
            const auto& m = app.dialogs.messages.first();
            QCOMPARE(m.text,
                     QStringLiteral("A macro will not be applied to this procedure, are you sure you want continue?"));
            QCOMPARE(m.flags, 4 + 16 + 256);
            QCOMPARE(m.title, QStringLiteral("Disregard Macro ?"));
        }
        QCOMPARE(discards.count(), discarded ? 1 : 0);
        QCOMPARE(builder.isVisible(), !discarded);
        if (discarded && asked) {
            QVERIFY(c.txtMac1->text().isEmpty());
            QVERIFY(c.txtMac2->text().isEmpty());
            QVERIFY(!c.chkPause1->isChecked());
            QVERIFY(!builder.hasMacro());
        } else {
            QCOMPARE(c.txtMac1->text(), line1);
            QCOMPARE(c.txtMac2->text(), QStringLiteral("x"));
            QVERIFY(c.chkPause1->isChecked());
        }
    }

    void writesTheUnitsAlsoWithoutAMacro() {
        AppFixture app;
        TaskRecord r = test::procedure(QStringLiteral("t"));
        r.MINSEC[0] = r.MINSEC[1] = kMinsecMinutes;
        app.folder.add(r);
        frmMacro builder(*app.state, *app.windows);
        builder.controls().cmbType2->setCurrentIndex(1);
        auto db = Database::open(app.folder.databasePath());
        auto cursor = db->openTable(QStringLiteral("Tasks"));
        cursor->edit();
        builder.writeMacro(*cursor);
        cursor->update();
        QCOMPARE(cursor->value(QStringLiteral("ISMACRO")).toInt(), 0);
        QCOMPARE(cursor->value(QStringLiteral("MINSEC1")).toInt(), kMinsecSeconds);
        QCOMPARE(cursor->value(QStringLiteral("MINSEC2")).toInt(), kMinsecMinutes);
    }

    void helpButtonShowsOneHelpWindow() {
        AppFixture app;
        frmMacro builder(*app.state, *app.windows);
        builder.show();
        QTest::mouseClick(builder.controls().cmdHelp, Qt::LeftButton);
        frmMacroHelp* help = app.windows->find<frmMacroHelp>();
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QVERIFY(!help->isModal());
        QTest::mouseClick(builder.controls().cmdHelp, Qt::LeftButton);
        QCOMPARE(app.windows->find<frmMacroHelp>(), help);
        QVERIFY(builder.isVisible());
    }

    void helpExplainsEveryCodeInTwoColumns() {
        AppFixture app;
        frmMacroHelp& help = frmMacroHelp::open(*app.windows);
        QCOMPARE(help.windowTitle(), QStringLiteral("Macro Help"));
        QCOMPARE(help.controls().lblTitle->text(), QStringLiteral("Macros"));
        QVERIFY(help.controls().Text1->isReadOnly());

        const QStringList rows = helpTableRows(help);
        QVERIFY(!rows.isEmpty());
        QCOMPARE(rows.first(), QStringLiteral("Key|Code"));
        QVERIFY(rows.contains(QStringLiteral("SHIFT|+")));
        QVERIFY(rows.contains(QStringLiteral("CTRL|^")));
        QVERIFY(rows.contains(QStringLiteral("ALT|%")));
        // Every code shown is one the playback accepts, and every key has its row.
        const QString table = rows.join(QLatin1Char('\n'));
        const QRegularExpression code(QStringLiteral("\\{[A-Z0-9]+\\}"));
        int codes = 0;
        for (auto it = code.globalMatch(table); it.hasNext(); ++codes) {
            const QString shown = it.next().captured();
            QVERIFY_THROWS_NO_EXCEPTION(parseKeySyntax(shown));
        }
        QVERIFY(codes >= 25);
        for (int k = static_cast<int>(NamedKey::Backspace); k <= static_cast<int>(NamedKey::Up); ++k) {
            const QString name = QLatin1Char('{') + keyCodeName(static_cast<NamedKey>(k)) + QLatin1Char('}');
            QVERIFY2(table.contains(name), qPrintable(name));
        }
        // It ends with the repetition form and its two examples.
        const QString text = help.controls().Text1->toPlainText().trimmed();
        const QString last = text.section(QLatin1Char('\n'), -2);
        QVERIFY2(last.contains(QStringLiteral("{LEFT 42}")) && last.contains(QStringLiteral("{h 10}")), qPrintable(last));
        QCOMPARE(parseKeySyntax(QStringLiteral("{LEFT 42}")).size(), std::size_t(42));
        QCOMPARE(parseKeySyntax(QStringLiteral("{h 10}")).size(), std::size_t(10));
    }

    void helpFollowsTheResizeRules_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("opening size") << QSize();
        QTest::newRow("larger") << QSize(900, 700);
        QTest::newRow("narrow") << QSize(300, 260);
    }
    void helpFollowsTheResizeRules() {
        QFETCH(QSize, size);
        AppFixture app;
        frmMacroHelp& help = frmMacroHelp::open(*app.windows);
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        if (size.isValid())
            help.resize(size);
        QTRY_VERIFY(!size.isValid() || help.size() == size);
        const QWidget* text = help.controls().Text1;
        const QWidget* ok = help.controls().cmdBack;
        QCOMPARE(text->width(), help.width() - 8);
        QCOMPARE(text->height(), help.height() - 75);
        QCOMPARE(ok->x(), help.width() - 84);
        QCOMPARE(ok->y(), help.height() - 46);
        // The button stays inside the window, below the text.
        QVERIFY(ok->geometry().bottom() < help.height());
        QVERIFY(ok->geometry().right() < help.width());
        QVERIFY(ok->y() > text->geometry().bottom());
    }

    void helpOpensCentredAndClosesUnloaded_data() {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("OK") << false;
        QTest::newRow("Esc") << true;
    }
    void helpOpensCentredAndClosesUnloaded() {
        QFETCH(bool, byEscape);
        AppFixture app;
        QPointer<frmMacroHelp> help = &frmMacroHelp::open(*app.windows);
        QVERIFY(QTest::qWaitForWindowExposed(help.data()));
        QVERIFY(centredOnScreen(*help));
        QCOMPARE(help->controls().cmdBack->text(), QStringLiteral("&OK"));
        if (byEscape) {
            help->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(help.data()));
            QTest::keyClick(help->controls().Text1, Qt::Key_Escape);
        } else {
            QTest::mouseClick(help->controls().cmdBack, Qt::LeftButton);
        }
        QTRY_VERIFY(help.isNull());
        QVERIFY(!app.windows->find<frmMacroHelp>());
        QVERIFY(frmMacroHelp::open(*app.windows).isVisible());
    }
};

QTEST_MAIN(MacroBuilderTest)
#include "tst_macrobuilder.moc"
