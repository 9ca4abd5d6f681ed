#include "platform/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace tw {

namespace {

void setTitleTextAndIcon(QMessageBox& box, const QString& text, int flags, const QString& title) {
    box.setWindowTitle(title.isEmpty() ? QString::fromLatin1(kApplicationTitle) : title);
    box.setText(text);
    // A screen reader reads a message box as an alert with its text as the description.
    box.setAccessibleDescription(text);
    QString iconName;
    switch (flags & 0x70) {
    case MbIconStop:
        box.setIcon(QMessageBox::Critical);
        iconName = QStringLiteral("Stop");
        break;
    case MbIconQuestion:
        box.setIcon(QMessageBox::Question);
        iconName = QStringLiteral("Question");
        break;
    case MbIconExclamation:
        box.setIcon(QMessageBox::Warning);
        iconName = QStringLiteral("Warning");
        break;
    default:
        break;
    }
    if (QWidget* icon = box.findChild<QWidget*>(QStringLiteral("qt_msgboxex_icon_label")))
        icon->setAccessibleName(iconName);
}

} // namespace

int QtDialogs::messageBox(QWidget* parent, const QString& text, int flags, const QString& title) {
    QMessageBox box(parent);
    setTitleTextAndIcon(box, text, flags, title);
    if ((flags & 0x0F) == MbYesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton((flags & MbDefaultButton2) ? QMessageBox::No : QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? AnswerYes : AnswerNo;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    return AnswerOk;
}

void QtDialogs::showNotice(const QString& text, int flags, const QString& title) {
    auto* box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    setTitleTextAndIcon(*box, text, flags, title);
    box->setStandardButtons(QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    box->setModal(false);
    box->show();
}

QString QtDialogs::openFile(QWidget* parent, const QString& caption, const QString& filter,
                            const QString& startFolder) {
    return QFileDialog::getOpenFileName(parent, caption, startFolder, filter);
}

bool QtDialogs::choosePrinter(QWidget* parent, QPrinter& printer) {
    // The system's default printer; with none installed the dialog offers printing to a PDF file.
    const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
    if (!defaultPrinter.isNull())
        printer.setPrinterName(defaultPrinter.printerName());
    else
        printer.setOutputFormat(QPrinter::PdfFormat);
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace tw
