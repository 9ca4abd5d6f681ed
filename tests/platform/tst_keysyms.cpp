// The keysyms a key string is typed with where only keysyms reach the desktop (the
// RemoteDesktop portal): characters by code point, named keys by their X keysyms, the
// modifiers pressed before and released after the keys they modify.

#include "platform/keysyms.h"

#include <QtTest>

namespace {

// Events as "+ff0d -ff0d": + pressed, - released, the keysym in hex.
QString describe(const std::vector<tw::KeysymEvent>& events)
{
    QStringList parts;
    for (const tw::KeysymEvent& e : events)
        parts << (e.pressed ? QStringLiteral("+") : QStringLiteral("-")) + QString::number(e.keysym, 16);
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestKeysyms : public QObject {
    Q_OBJECT
private slots:
    void keyString_data();
    void keyString();
};

void TestKeysyms::keyString_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("events");
    QTest::newRow("ASCII letters as they stand") << "aZ" << "+61 -61 +5a -5a";
    QTest::newRow("punctuation and blank") << "{+}{~} ;" << "+2b -2b +7e -7e +20 -20 +3b -3b";
    QTest::newRow("Latin-1 letters by code point") << QString::fromUtf8("éÄß") << "+e9 -e9 +c4 -c4 +df -df";
    QTest::newRow("beyond Latin-1: 0x1000000 plus code point")
        << QString::fromUtf8("€Ω") << "+10020ac -10020ac +10003a9 -10003a9";
    QTest::newRow("beyond the BMP") << QString::fromUtf8("😀") << "+101f600 -101f600";
    QTest::newRow("Enter, as ~ and as a code") << "~{ENTER}" << "+ff0d -ff0d +ff0d -ff0d";
    QTest::newRow("named keys") << "{TAB}{BS}{DEL}{PGDN}{F1}{F16}"
                                << "+ff09 -ff09 +ff08 -ff08 +ffff -ffff +ff56 -ff56 +ffbe -ffbe +ffcd -ffcd";
    QTest::newRow("Shift around its key") << "+a" << "+ffe1 +61 -61 -ffe1";
    QTest::newRow("Control and Alt, released in reverse") << "^%{F4}" << "+ffe3 +ffe9 +ffc1 -ffc1 -ffe9 -ffe3";
    QTest::newRow("a group keeps Shift for each of its keys")
        << "+(ab)c" << "+ffe1 +61 -61 -ffe1 +ffe1 +62 -62 -ffe1 +63 -63";
}

void TestKeysyms::keyString()
{
    QFETCH(QString, keys);
    QFETCH(QString, events);
    QCOMPARE(describe(tw::keysymEvents(tw::parseKeySyntax(keys))), events);
}

QTEST_APPLESS_MAIN(TestKeysyms)
#include "tst_keysyms.moc"
