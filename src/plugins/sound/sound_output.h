#pragma once

// The interface between the program and its wave output. The output lives in a plugin of its own
// (libpalomir_sound.so) because Qt Multimedia brings some two dozen audio and network libraries with it:
// linked into the program they would all load, and hold back the first window, although a sound plays only
// when a mailing ends or the send limit runs out. The program loads the plugin the first time it plays.

#include <QObject>
#include <QString>
#include <QtPlugin>

class SoundOutput : public QObject
{
public:
    using QObject::QObject;

    enum class Result {
        Playing,       // the file plays; play() returns without waiting for it
        NoAudioOutput, // the machine has no audio output device
    };
    // Starts the wave file at path (which exists), stopping one that still plays.
    virtual Result play(const QString &path) = 0;
};

// The plugin's root object: makes the output, owned by the parent given, so that it goes with the window
// and not with the plugin at the very end of the process.
class SoundOutputFactory
{
public:
    virtual ~SoundOutputFactory() = default;
    virtual SoundOutput *createOutput(QObject *parent) = 0;
};

#define PalomirSoundOutputFactory_iid "org.palomir.SoundOutputFactory/1"
Q_DECLARE_INTERFACE(SoundOutputFactory, PalomirSoundOutputFactory_iid)
