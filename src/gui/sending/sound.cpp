/*
 * Plays a wave file by its path through an output taken from a sound plugin, which is looked up
 * among the candidate files on the first play that needs it. Every request is remembered, and any
 * failure falls back to a beep.
 */
#include "gui/sending/sound.h"

#include "core/settings/app_folder.h"
#include "plugins/sound/sound_output.h"

#include <QApplication>
#include <QFileInfo>
#include <QPluginLoader>

namespace {

const QString kPluginFile = QStringLiteral("libpalomir_sound.so");

} // namespace

SoundPlayer::SoundPlayer(QObject *parent) : QObject(parent) {}

QStringList SoundPlayer::pluginCandidates()
{
    return pluginFiles(kPluginFile);
}

SoundOutput *SoundPlayer::output()
{
    if (m_loadTried) return m_output;
    m_loadTried = true;
    // The first existing file whose instance is a SoundOutputFactory supplies the output, and the
    // rest are skipped.
    for (const QString &file : pluginCandidates()) {
        if (!QFileInfo::exists(file)) continue;
        QPluginLoader loader(file);
        auto *factory = qobject_cast<SoundOutputFactory *>(loader.instance());
        if (!factory) continue;
        m_output = factory->createOutput(this);
        break;
    }
    return m_output;
}

SoundPlayer::Outcome SoundPlayer::play(const QString &path)
{
    // Logged before any check, so a missing file still appears in requested().
    m_requested << path;
    Outcome outcome = Outcome::Playing;
    // The file check comes first, so a missing file never triggers the plugin load.
    if (!QFileInfo::exists(path))
        outcome = Outcome::NoFile;
    else if (!output())
        outcome = Outcome::NoPlugin;
    else if (m_output->play(path) == SoundOutput::Result::NoAudioOutput)
        outcome = Outcome::NoAudioOutput;
    if (outcome != Outcome::Playing) QApplication::beep();
    return outcome;
}
