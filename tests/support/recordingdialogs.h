#pragma once
// A message-box responder for window tests: records every call and returns scripted answers.

#include "platform/dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace tw::test {

struct MessageCall {
    QString text;
    int flags = 0;
    QString title;  // as shown: "Tickwell" when none was given
};

class RecordingDialogs : public Dialogs {
public:
    int messageBox(QWidget* parent, const QString& text, int flags, const QString& title = QString()) override;
    QString openFile(QWidget* parent, const QString& caption, const QString& filter,
                     const QString& startFolder) override;
    bool choosePrinter(QWidget* parent, QPrinter& printer) override;

    // Answers given in order; when none is left, Yes/No questions get `defaultAnswer` and OK
    // boxes get OK.
    QList<int> answers;
    int defaultAnswer = AnswerNo;
    // Called while the box is "shown", for tests that act in the middle of a modal box.
    std::function<void(const MessageCall&)> onMessage;

    QList<MessageCall> messages;
    QStringList openFileResults;   // paths returned by openFile, in order
    QStringList openFileCaptions;
    QStringList openFileFilters;
    QStringList openFileFolders;
    // What choosePrinter does: set up the printer (for example PDF output to a file) and accept.
    std::function<bool(QPrinter&)> printerChoice;
    int printDialogs = 0;
};

} // namespace tw::test
