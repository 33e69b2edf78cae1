#include "core/settings/app_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef PALOMIR_SOUNDS_FROM_BIN
#define PALOMIR_SOUNDS_FROM_BIN "../share/palomir/sounds"
#endif

namespace {

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

QString chooseAppFolder(const QString &programFolder, const QString &userFolder)
{
    // access(2) underneath: a folder the user may not write, or on a read-only file system, counts as
    // not writable, while root may write anywhere else.
    const QFileInfo program(programFolder);
    if (program.isDir() && program.isWritable()) return withSlash(programFolder);
    if (!userFolder.isEmpty() && QDir().mkpath(userFolder)) return withSlash(userFolder);
    return withSlash(programFolder);
}

QStringList provideSounds(const QString &folder, const QString &soundsFolder)
{
    QStringList copied;
    const QDir source(soundsFolder);
    for (const QString &name : kSoundFiles) {
        const QString target = withSlash(folder) + name;
        if (QFileInfo::exists(target) || !source.exists(name)) continue;
        if (QFile::copy(source.filePath(name), target)) copied << name;
    }
    return copied;
}

QString appFolder()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString folder =
        chooseAppFolder(programFolder, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    // An installed copy keeps its sounds under share/; the build tree has them beside the program already.
    provideSounds(folder, QDir(programFolder).filePath(QStringLiteral(PALOMIR_SOUNDS_FROM_BIN)));
    return folder;
}

QStringList pluginFiles(const QString &fileName)
{
    const QString programDir = QCoreApplication::applicationDirPath();
    return {programDir + QLatin1Char('/') + fileName,
            QDir::cleanPath(programDir + QStringLiteral("/" PALOMIR_PLUGIN_INSTALL_SUBDIR "/")) +
                QLatin1Char('/') + fileName,
            QStringLiteral(PALOMIR_PLUGIN_BUILD_DIR "/") + fileName};
}
