// qtlineedit: a Qt Widgets window with one line edit, for tests of typing into Qt programs.
//
// Usage:
//   qtlineedit [--title TITLE]
//
// Each time Enter is pressed it writes the edit's text and a line feed to standard output as
// UTF-8, flushes, and empties the edit. Ends when its window is closed, or on SIGTERM.

#include <QApplication>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QString title = QStringLiteral("qtlineedit");
    const QStringList args = QApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--title"));
    if (at > 0 && at + 1 < args.size())
        title = args[at + 1];

    QWidget window;
    window.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    layout->addWidget(edit);
    QObject::connect(edit, &QLineEdit::returnPressed, edit, [edit] {
        const QByteArray line = edit->text().toUtf8() + '\n';
        std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
        std::fflush(stdout);
        edit->clear();
    });
    window.resize(400, 80);
    window.show();
    edit->setFocus();
    return QApplication::exec();
}
