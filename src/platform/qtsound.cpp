#include "platform/qtsound.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

namespace tw {

namespace {

// One playing: owns its effect and deletes itself when the sound has ended or failed.
class Playing : public QObject {
public:
    Playing(QObject* parent, const QString& path, Sound::Failed failed, int loadTimeoutMs)
        : QObject(parent), effect_(new QSoundEffect(this)), failed_(std::move(failed)) {
        connect(effect_, &QSoundEffect::statusChanged, this, &Playing::statusChanged);
        connect(effect_, &QSoundEffect::playingChanged, this, [this] {
            if (effect_->isPlaying())
                started_ = true;
            else if (started_ && effect_->status() == QSoundEffect::Ready)
                deleteLater();
        });
        // A file that is no sound can keep the decoder waiting for data that never comes.
        QTimer::singleShot(loadTimeoutMs, this, [this] {
            if (effect_->status() != QSoundEffect::Ready)
                fail(QStringLiteral("the file could not be played"));
        });
        effect_->setLoopCount(1);
        effect_->setSource(QUrl::fromLocalFile(path));
        effect_->play();
    }

private:
    void statusChanged() {
        switch (effect_->status()) {
        case QSoundEffect::Error:
            fail(QStringLiteral("the file could not be played"));
            break;
        case QSoundEffect::Ready:
            // Without an output the effect reports itself ready and plays into nothing.
            if (QMediaDevices::audioOutputs().isEmpty())
                fail(QStringLiteral("there is no audio device"));
            break;
        default:
            break;
        }
    }

    void fail(const QString& reason) {
        if (done_)
            return;
        done_ = true;
        effect_->stop();
        if (failed_)
            failed_(reason);
        deleteLater();
    }

    QSoundEffect* effect_;
    Sound::Failed failed_;
    bool started_ = false;
    bool done_ = false;
};

} // namespace

QtSound::QtSound(int loadTimeoutMs) : loadTimeoutMs_(loadTimeoutMs) {}

void QtSound::playOnce(const QString& path, Failed failed) {
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable()) {
        const QString reason = file.exists() ? QStringLiteral("the file cannot be read")
                                             : QStringLiteral("the file does not exist");
        QTimer::singleShot(0, this, [failed = std::move(failed), reason] {
            if (failed)
                failed(reason);
        });
        return;
    }
    new Playing(this, file.absoluteFilePath(), std::move(failed), loadTimeoutMs_);
}

} // namespace tw
