#pragma once

#include <QObject>
#include <QStringList>

class SoundOutput;

// Plays the program's wave files without waiting for them. A missing file, a missing sound plugin, or a
// machine without an audio output gives the desktop's default beep instead.
class SoundPlayer : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        Playing,
        NoFile,        // beeped: the wave file is not there
        NoPlugin,      // beeped: the sound plugin could not be loaded
        NoAudioOutput, // beeped: the machine has no audio output
    };

    explicit SoundPlayer(QObject *parent = nullptr);

    Outcome play(const QString &path);
    // Every file asked for so far, in order: lets tests see that a sound was requested.
    QStringList requested() const { return m_requested; }

    // Where the sound plugin is looked for, in order: beside the program file, in the installation's
    // library folder, in the build tree.
    static QStringList pluginCandidates();

private:
    // The output from the plugin, loaded on the first play; null when it cannot be loaded (tried once).
    SoundOutput *output();

    SoundOutput *m_output = nullptr;
    bool m_loadTried = false;
    QStringList m_requested;
};
