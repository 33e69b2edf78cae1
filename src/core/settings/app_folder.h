#pragma once

#include <QString>
#include <QStringList>

// Where the program keeps its files: the settings file, the phone book, the ports/ links and the sounds.
// Every folder returned here ends with '/'.

// The sound files the program plays from its folder.
inline const QStringList kSoundFiles{QStringLiteral("limit.wav"), QStringLiteral("finish.wav")};

// programFolder when the program may write there; otherwise userFolder, made when missing. When userFolder
// cannot be made either, programFolder: the files there can still be read.
QString chooseAppFolder(const QString &programFolder, const QString &userFolder);

// Copies into folder each of kSoundFiles it lacks from soundsFolder; a file already there is kept, whatever
// it holds. Returns the names copied.
QStringList provideSounds(const QString &folder, const QString &soundsFolder);

// The program's folder: chooseAppFolder() over the folder of the program file and the per-user data folder,
// holding the sounds an installed copy brings along.
QString appFolder();

// Where the program's plugin of that file name is looked for, in order: beside the program file, in
// <libdir>/palomir of its installation, in the build tree (where tests and benchmarks find it).
QStringList pluginFiles(const QString &fileName);
