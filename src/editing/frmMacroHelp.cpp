#include "editing/frmMacroHelp.h"

#include "ui_frmMacroHelp.h"

#include "app/windowregistry.h"
#include "platform/accessible.h"
#include "platform/ui.h"

#include <QShortcut>

namespace tw {

namespace {

// The key syntax as the playback reads it, in the words of a user's guide.
const char* const kHelpText = R"(
<p>A macro is up to five key strings that Tickwell types into the program after starting it,
one line after another, waiting between two lines for the time you set beside them.
Write each line as described here.</p>

<p><b>Characters</b><br>
A character stands for the key that types it. <tt>A</tt> types A, and <tt>ABC</tt> types A,
then B, then C.</p>

<p><b>Characters with a special meaning</b><br>
The characters <tt>+ ^ % ~ ( ) { } [ ]</tt> are reserved. A tilde <tt>~</tt> presses ENTER.
To type a reserved character itself, put it in braces: <tt>{+}</tt>, <tt>{^}</tt>, <tt>{%}</tt>,
<tt>{~}</tt>, <tt>{(}</tt>, <tt>{)}</tt>, <tt>{[}</tt>, <tt>{]}</tt>, and <tt>{{}</tt> and
<tt>{}}</tt> for the braces themselves.</p>

<p><b>Keys that type no character</b><br>
Write the key's code in braces, as the table shows. Where a key has several codes, any of
them will do. The last three rows are the codes that hold SHIFT, CTRL or ALT down while the
next key is pressed.</p>

<table border="1" cellspacing="0" cellpadding="3">
<tr><th align="left">Key</th><th align="left">Code</th></tr>
<tr><td>BACKSPACE</td><td>{BACKSPACE}, {BS} or {BKSP}</td></tr>
<tr><td>BREAK</td><td>{BREAK}</td></tr>
<tr><td>CAPS LOCK</td><td>{CAPSLOCK}</td></tr>
<tr><td>DEL</td><td>{DELETE} or {DEL}</td></tr>
<tr><td>DOWN ARROW</td><td>{DOWN}</td></tr>
<tr><td>END</td><td>{END}</td></tr>
<tr><td>ENTER</td><td>{ENTER} or ~</td></tr>
<tr><td>ESC</td><td>{ESC}</td></tr>
<tr><td>HELP</td><td>{HELP}</td></tr>
<tr><td>HOME</td><td>{HOME}</td></tr>
<tr><td>INS</td><td>{INSERT}</td></tr>
<tr><td>LEFT ARROW</td><td>{LEFT}</td></tr>
<tr><td>NUM LOCK</td><td>{NUMLOCK}</td></tr>
<tr><td>PAGE DOWN</td><td>{PGDN}</td></tr>
<tr><td>PAGE UP</td><td>{PGUP}</td></tr>
<tr><td>PRINT SCREEN</td><td>{PRTSC}</td></tr>
<tr><td>RIGHT ARROW</td><td>{RIGHT}</td></tr>
<tr><td>SCROLL LOCK</td><td>{SCROLLLOCK}</td></tr>
<tr><td>TAB</td><td>{TAB}</td></tr>
<tr><td>UP ARROW</td><td>{UP}</td></tr>
<tr><td>F1 .. F16</td><td>{F1}, {F2}, ... {F16}</td></tr>
<tr><td>SHIFT</td><td>+</td></tr>
<tr><td>CTRL</td><td>^</td></tr>
<tr><td>ALT</td><td>%</td></tr>
</table>

<p><b>Holding SHIFT, CTRL and ALT</b><br>
Put <tt>+</tt>, <tt>^</tt> or <tt>%</tt> before a key to press it with SHIFT, CTRL or ALT held.
They combine: <tt>^+S</tt> presses S with CTRL and SHIFT held. To hold them for several keys,
put those keys in parentheses after the codes: <tt>+(EC)</tt> types E and C with SHIFT held,
while <tt>+EC</tt> types E with SHIFT and then C without it.</p>

<p><b>Pressing a key several times</b><br>
Write <tt>{key count}</tt>, with one space between the key and the count:
<tt>{LEFT 42}</tt> presses LEFT ARROW 42 times, and <tt>{h 10}</tt> types h 10 times.</p>
)";

} // namespace

frmMacroHelp::frmMacroHelp(ProgramState&, WindowRegistry&) : ui(std::make_unique<Ui::frmMacroHelp>()) {
    ui->setupUi(this);
    accessible::setRole(this, QAccessible::Dialog);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window);
    setMinimumSize(kButtonFromRight + 160, kTextHeightLess + 80);
    ui->Text1->setHtml(QString::fromUtf8(kHelpText));
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    ui::centre(this);
}

frmMacroHelp::~frmMacroHelp() = default;

frmMacroHelp& frmMacroHelp::open(WindowRegistry& windows) {
    frmMacroHelp& help = windows.get<frmMacroHelp>();
    help.show();
    help.raise();
    help.activateWindow();
    return help;
}

void frmMacroHelp::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ui->Text1->resize(width() - kTextWidthLess, height() - kTextHeightLess);
    ui->cmdBack->move(width() - kButtonFromRight, height() - kButtonFromBottom);
}

void frmMacroHelp::on_cmdBack_clicked() { close(); }

} // namespace tw
