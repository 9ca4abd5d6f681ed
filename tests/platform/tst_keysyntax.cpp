// The key syntax parser: what each form of a key string turns into, and the errors for
// malformed strings.

#include "platform/keysyntax.h"

#include <QtTest>

using tw::KeyStroke;
using tw::KeySyntaxError;
using tw::NamedKey;

namespace {

// Strokes as compact text: "S+C+x" for a character with modifiers, "{LEFT}" for a named key,
// separated by blanks.
QString describe(const std::vector<KeyStroke>& strokes)
{
    QStringList parts;
    for (const KeyStroke& s : strokes) {
        QString part;
        if (s.modifiers & tw::ModShift)
            part += QStringLiteral("S+");
        if (s.modifiers & tw::ModControl)
            part += QStringLiteral("C+");
        if (s.modifiers & tw::ModAlt)
            part += QStringLiteral("A+");
        if (s.character != 0)
            part += QString::fromUcs4(&s.character, 1);
        else
            part += QLatin1Char('{') + tw::keyCodeName(s.key) + QLatin1Char('}');
        parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestKeySyntax : public QObject {
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
    void everyKeyCode_data();
    void everyKeyCode();
    void malformed_data();
    void malformed();
    void boundsAreInclusive();
};

void TestKeySyntax::parses_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("strokes");

    QTest::newRow("empty") << "" << "";
    QTest::newRow("characters") << "ABC" << "A B C";
    QTest::newRow("blank and digits") << "a 1" << "a   1";
    QTest::newRow("tilde is enter") << "a~b" << "a {ENTER} b";
    QTest::newRow("shift group") << "+(EC)" << "S+E S+C";
    QTest::newRow("shift one key") << "+EC" << "S+E C";
    QTest::newRow("ctrl group") << "^(AC)" << "C+A C+C";
    QTest::newRow("alt") << "%f" << "A+f";
    QTest::newRow("ctrl and shift") << "^+a" << "S+C+a";
    QTest::newRow("all three") << "+^%{DEL}" << "S+C+A+{DELETE}";
    QTest::newRow("modifier on enter") << "^~" << "C+{ENTER}";
    QTest::newRow("nested groups add up") << "+(a^(bc)d)e" << "S+a S+C+b S+C+c S+d e";
    QTest::newRow("group without modifier") << "(ab)c" << "a b c";
    QTest::newRow("modifier on a repetition") << "+{LEFT 3}" << "S+{LEFT} S+{LEFT} S+{LEFT}";
    QTest::newRow("group with repetition") << "^({h 2}x)" << "C+h C+h C+x";
    QTest::newRow("repeat a character") << "{h 10}" << "h h h h h h h h h h";
    QTest::newRow("repeat in a line") << "ab{LEFT 3}c"
                                      << "a b {LEFT} {LEFT} {LEFT} c";
    QTest::newRow("count zero") << "a{b 0}c" << "a c";
    QTest::newRow("count with leading zero") << "{x 03}" << "x x x";
    QTest::newRow("repeat a brace") << "{{ 3}" << "{ { {";
    QTest::newRow("repeat a closing brace") << "{} 2}" << "} }";
    QTest::newRow("repeat a blank") << "{  2}" << "   "; // two blanks, joined by a blank
    QTest::newRow("braced blank") << "{ }" << " ";
    QTest::newRow("escapes")
        << "{+}{^}{%}{~}{(}{)}{[}{]}{{}{}}" << "+ ^ % ~ ( ) [ ] { }";
    QTest::newRow("braced ordinary character") << "{a}{1}" << "a 1";
    QTest::newRow("codes ignore case") << "{enter}{Tab}{f5}" << "{ENTER} {TAB} {F5}";
    QTest::newRow("tab and line ends") << "a\tb\nc\r\nd\re" << "a {TAB} b {ENTER} c {ENTER} d {ENTER} e";
    QTest::newRow("latin-1 euro greek") << QString::fromUtf8("éß€α") << QString::fromUtf8("é ß € α");
    QTest::newRow("beyond the BMP") << QString::fromUtf8("x😀") << QString::fromUtf8("x 😀");
    QTest::newRow("shift on a beyond-BMP character") << QString::fromUtf8("+😀")
                                                    << QString::fromUtf8("S+😀");
}

void TestKeySyntax::parses()
{
    QFETCH(QString, keys);
    QFETCH(QString, strokes);
    QCOMPARE(describe(tw::parseKeySyntax(keys)), strokes);
}

void TestKeySyntax::everyKeyCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("key");

    const std::pair<const char*, NamedKey> table[] = {
        {"BACKSPACE", NamedKey::Backspace}, {"BS", NamedKey::Backspace},
        {"BKSP", NamedKey::Backspace},      {"BREAK", NamedKey::Break},
        {"CAPSLOCK", NamedKey::CapsLock},   {"DELETE", NamedKey::Delete},
        {"DEL", NamedKey::Delete},          {"DOWN", NamedKey::Down},
        {"END", NamedKey::End},             {"ENTER", NamedKey::Enter},
        {"ESC", NamedKey::Escape},          {"HELP", NamedKey::Help},
        {"HOME", NamedKey::Home},           {"INSERT", NamedKey::Insert},
        {"LEFT", NamedKey::Left},           {"NUMLOCK", NamedKey::NumLock},
        {"PGDN", NamedKey::PageDown},       {"PGUP", NamedKey::PageUp},
        {"PRTSC", NamedKey::PrintScreen},   {"RIGHT", NamedKey::Right},
        {"SCROLLLOCK", NamedKey::ScrollLock}, {"TAB", NamedKey::Tab},
        {"UP", NamedKey::Up},
    };
    for (const auto& [code, key] : table)
        QTest::newRow(code) << QString::fromLatin1(code) << static_cast<int>(key);
    for (int f = 1; f <= 16; ++f) {
        const QString code = QStringLiteral("F%1").arg(f);
        QTest::newRow(qPrintable(code))
            << code << static_cast<int>(NamedKey::F1) + f - 1;
    }
}

void TestKeySyntax::everyKeyCode()
{
    QFETCH(QString, code);
    QFETCH(int, key);
    const std::vector<KeyStroke> strokes = tw::parseKeySyntax(QLatin1Char('{') + code + QLatin1Char('}'));
    QCOMPARE(strokes.size(), std::size_t(1));
    QCOMPARE(static_cast<int>(strokes[0].key), key);
    QCOMPARE(strokes[0].character, char32_t(0));
    QCOMPARE(strokes[0].modifiers, 0u);
}

void TestKeySyntax::malformed_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("message");

    QTest::newRow("unclosed brace") << "ab{ENTER" << 3 << "'{' has no matching '}'";
    QTest::newRow("lone opening brace") << "{" << 1 << "'{' has no matching '}'";
    QTest::newRow("empty braces") << "{}" << 1 << "'{' has no matching '}'";
    QTest::newRow("lone closing brace") << "ENTER}" << 6 << "'}' has no matching '{'";
    QTest::newRow("unclosed group") << "x+(ab" << 3 << "'(' has no matching ')'";
    QTest::newRow("unclosed nested group") << "+(a(b)" << 2 << "'(' has no matching ')'";
    QTest::newRow("lone closing parenthesis") << "ab)" << 3 << "')' has no matching '('";
    QTest::newRow("empty group") << "+()" << 2 << "empty group";
    QTest::newRow("unknown code") << "{FOO}" << 2 << "unknown key code {FOO}";
    QTest::newRow("F17 is not a code") << "{F17}" << 2 << "unknown key code {F17}";
    QTest::newRow("code with two blanks") << "{LEFT  3}" << 2 << "unknown key code {LEFT }";
    QTest::newRow("count not a number") << "{h x}" << 4 << "bad count 'x'";
    QTest::newRow("negative count") << "{h -2}" << 4 << "bad count '-2'";
    QTest::newRow("count missing") << "{LEFT }" << 7 << "count after the space is missing";
    QTest::newRow("count too large") << "{h 10000}" << 4 << "too large";
    QTest::newRow("modifier at the end") << "ab+" << 3 << "must be followed by a key";
    QTest::newRow("modifiers at the end") << "^%" << 1 << "must be followed by a key";
    QTest::newRow("modifier before closing parenthesis") << "(a+)" << 3 << "must be followed by a key";
    QTest::newRow("reserved opening bracket") << "a[b" << 2 << "write {[}";
    QTest::newRow("reserved closing bracket") << "]" << 1 << "write {]}";
    QTest::newRow("control character") << QStringLiteral("a\x01") << 2 << "control character 1";
    QTest::newRow("groups 33 deep") << QStringLiteral("(").repeated(33) + QStringLiteral("a") + QStringLiteral(")").repeated(33)
                                    << 33 << "nested too deeply (at most 32 levels)";
    QTest::newRow("20,000 open groups") << QStringLiteral("+(").repeated(20000) + QStringLiteral("a") << 66
                                        << "nested too deeply";
    QTest::newRow("repetitions past 100,000 strokes") << QStringLiteral("{a 9999}").repeated(20000) << 81
                                                      << "sends more than 100000 strokes";
    QTest::newRow("characters past 100,000 strokes") << QStringLiteral("{a 9999}").repeated(10) + QStringLiteral("bc").repeated(6)
                                                     << 91 << "sends more than 100000 strokes";
}

// The deepest nesting and the most strokes allowed still parse.
void TestKeySyntax::boundsAreInclusive()
{
    const QString deep = QStringLiteral("(").repeated(tw::MaxKeyGroupDepth) + QStringLiteral("a") +
                         QStringLiteral(")").repeated(tw::MaxKeyGroupDepth);
    QCOMPARE(tw::parseKeySyntax(deep).size(), std::size_t(1));
    const QString most = QStringLiteral("{a 9999}").repeated(10) + QStringLiteral("b").repeated(10);
    QCOMPARE(tw::parseKeySyntax(most).size(), tw::MaxKeyStrokes);
}

void TestKeySyntax::malformed()
{
    QFETCH(QString, keys);
    QFETCH(int, position);
    QFETCH(QString, message);
    try {
        tw::parseKeySyntax(keys);
        QFAIL("no KeySyntaxError");
    } catch (const KeySyntaxError& e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(message), e.what());
        QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("position %1").arg(position)),
                 e.what());
        QCOMPARE(e.position(), position);
    }
}

QTEST_APPLESS_MAIN(TestKeySyntax)
#include "tst_keysyntax.moc"
