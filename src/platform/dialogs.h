#pragma once
// Message boxes, file-open and print dialogs. Tests replace the real ones with a responder.

#include <QString>

class QWidget;
class QPrinter;

namespace tw {

// Message box flags, added together.
enum MessageFlags : int {
    MbOk = 0,
    MbYesNo = 4,
    MbIconStop = 16,
    MbIconQuestion = 32,
    MbIconExclamation = 48,
    MbDefaultButton2 = 256,
};

// Answers of a message box.
enum MessageAnswer : int { AnswerOk = 1, AnswerYes = 6, AnswerNo = 7 };

// The title of a message box given none.
inline constexpr const char* kApplicationTitle = "Tickwell";

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Shows a modal message box; an empty title shows "Tickwell". Returns an answer code.
    virtual int messageBox(QWidget* parent, const QString& text, int flags, const QString& title = QString()) = 0;
    // Shows a message box with an OK button that waits for no answer: the caller goes on at
    // once. For news that must not hold up the work (a log that cannot be written). By default
    // it is the modal box.
    virtual void showNotice(const QString& text, int flags, const QString& title = QString()) {
        messageBox(nullptr, text, flags, title);
    }
    // Shows a file-open dialog starting in `startFolder` (the last folder used when empty);
    // returns the chosen path, or an empty text when cancelled. `filter` is in Qt's form, with
    // ";;" between filters, for example "Programs (*);;Applications (*.desktop)".
    virtual QString openFile(QWidget* parent, const QString& caption, const QString& filter,
                             const QString& startFolder) = 0;
    // Shows the print dialog for `printer` with the default printer chosen (print to PDF when
    // none is installed). Returns false when the user cancels.
    virtual bool choosePrinter(QWidget* parent, QPrinter& printer) = 0;
};

// The real dialogs (QMessageBox, QFileDialog, QPrintDialog).
class QtDialogs : public Dialogs {
public:
    int messageBox(QWidget* parent, const QString& text, int flags, const QString& title = QString()) override;
    void showNotice(const QString& text, int flags, const QString& title = QString()) override;
    QString openFile(QWidget* parent, const QString& caption, const QString& filter,
                     const QString& startFolder) override;
    bool choosePrinter(QWidget* parent, QPrinter& printer) override;
};

} // namespace tw
