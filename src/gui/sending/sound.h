#pragma once

#include <QObject>
#include <QStringList>

class QSoundEffect;

// Plays the program's wave files without waiting for them. A missing file, or a machine without an audio
// output, gives the desktop's default beep instead.
class SoundPlayer : public QObject
{
    Q_OBJECT

public:
    explicit SoundPlayer(QObject *parent = nullptr);

    void play(const QString &path);
    // Every file asked for so far, in order: lets tests see that a sound was requested.
    QStringList requested() const { return m_requested; }

private:
    QSoundEffect *m_effect = nullptr;
    QStringList m_requested;
};
