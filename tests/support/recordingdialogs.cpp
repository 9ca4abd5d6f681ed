#include "recordingdialogs.h"

namespace tw::test {

int RecordingDialogs::messageBox(QWidget*, const QString& text, int flags, const QString& title) {
    MessageCall call{text, flags, title.isEmpty() ? QString::fromLatin1(kApplicationTitle) : title};
    messages.append(call);
    if (onMessage)
        onMessage(call);
    if (!answers.isEmpty())
        return answers.takeFirst();
    return (flags & 0x0F) == MbYesNo ? defaultAnswer : AnswerOk;
}

QString RecordingDialogs::openFile(QWidget*, const QString& caption, const QString& filter,
                                   const QString& startFolder) {
    openFileCaptions.append(caption);
    openFileFilters.append(filter);
    openFileFolders.append(startFolder);
    return openFileResults.isEmpty() ? QString() : openFileResults.takeFirst();
}

bool RecordingDialogs::choosePrinter(QWidget*, QPrinter& printer) {
    ++printDialogs;
    return printerChoice ? printerChoice(printer) : false;
}

} // namespace tw::test
