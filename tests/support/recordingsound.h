#pragma once
// A sound double for window tests: records every file it is asked to play and fails on
// request, from the event loop as the real one does.

#include "platform/sound.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace tw::test {

class RecordingSound : public QObject, public Sound {
public:
    void playOnce(const QString& path, Failed failed) override;

    QStringList played;   // every path asked for, in order
    QString failWith;     // when set, each play fails with this reason
};

} // namespace tw::test
