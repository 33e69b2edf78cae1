// The plugin: plays wave files with QSoundEffect.
#include "plugins/sound/sound_output.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace {

class WaveOutput : public SoundOutput
{
public:
    using SoundOutput::SoundOutput;

    // The device list is checked on every call, so a device added later is found. One QSoundEffect
    // is made on first use and reused: stopping it before the new source is set ends any sound
    // still playing.
    Result play(const QString &path) override
    {
        if (QMediaDevices::audioOutputs().isEmpty()) return Result::NoAudioOutput;
        if (!m_effect) m_effect = new QSoundEffect(this);
        m_effect->stop();
        m_effect->setSource(QUrl::fromLocalFile(path));
        m_effect->play();
        return Result::Playing;
    }

private:
    QSoundEffect *m_effect = nullptr;
};

} // namespace

class WaveOutputFactory : public QObject, public SoundOutputFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PalomirSoundOutputFactory_iid)
    Q_INTERFACES(SoundOutputFactory)

public:
    SoundOutput *createOutput(QObject *parent) override { return new WaveOutput(parent); }
};

#include "wave_output.moc"
