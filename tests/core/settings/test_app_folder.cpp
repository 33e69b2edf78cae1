/*
 * Tests how the program picks the folder for its data and how it fills that folder with the
 * installed sounds. choice() builds a program folder that is writable, read-only or missing, and a
 * user folder that is missing, present or blocked by a file. It then checks which folder
 * chooseAppFolder returns, always with one trailing slash, and whether the user folder was
 * created. sounds() fills an install folder and the user's folder, then checks that provideSounds
 * copies only the files the user lacks, reports their names and never overwrites the user's own.
 */
#include "core/settings/app_folder.h"
#include "support/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The set-up states of each folder, and the folder the test expects to be chosen.
enum class Program { Writable, ReadOnly, Missing };
enum class User { Missing, Present, Blocked };
enum class Chosen { ProgramFolder, UserFolder };

} // namespace

Q_DECLARE_METATYPE(Program)
Q_DECLARE_METATYPE(User)
Q_DECLARE_METATYPE(Chosen)

class TestAppFolder : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
    void sounds_data();
    void sounds();
};

void TestAppFolder::choice_data()
{
    // A writable program folder wins even when the user folder exists. Otherwise the user folder
    // is chosen and made if needed. If it cannot be made, the program folder is returned even when
    // it is missing.
    QTest::addColumn<Program>("program");
    QTest::addColumn<User>("user");
    QTest::addColumn<bool>("trailingSlash");
    QTest::addColumn<Chosen>("chosen");

    QTest::newRow("writable program folder")
        << Program::Writable << User::Missing << false << Chosen::ProgramFolder;
    // The slash given in the arguments must not be doubled in the result.
    QTest::newRow("writable, given with a slash")
        << Program::Writable << User::Present << true << Chosen::ProgramFolder;
    QTest::newRow("read-only program folder")
        << Program::ReadOnly << User::Missing << false << Chosen::UserFolder;
    QTest::newRow("read-only, user folder there")
        << Program::ReadOnly << User::Present << true << Chosen::UserFolder;
    QTest::newRow("missing program folder")
        << Program::Missing << User::Missing << false << Chosen::UserFolder;
    QTest::newRow("user folder cannot be made")
        << Program::Missing << User::Blocked << false << Chosen::ProgramFolder;
}

void TestAppFolder::choice()
{
    QFETCH(Program, program);
    QFETCH(User, user);
    QFETCH(bool, trailingSlash);
    QFETCH(Chosen, chosen);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString programFolder = tmp.filePath(QStringLiteral("bin"));
    // Deep, so that making it takes more than one level.
    QString userFolder = tmp.filePath(QStringLiteral("home/.local/share/palomir"));
    if (program != Program::Missing) QVERIFY(QDir().mkpath(programFolder));
    if (program == Program::ReadOnly) {
        // Owner may read and enter but not write. When the OS lets this user write anyway, the
        // read-only case cannot be set up and the row is skipped.
        QVERIFY(QFile::setPermissions(programFolder, QFile::ReadOwner | QFile::ExeOwner));
        if (QFileInfo(programFolder).isWritable()) QSKIP("this user may write into any folder");
    }
    // Write permission is given back when the test ends, so the temporary folder can be deleted.
    auto restore = qScopeGuard([&] {
        QFile::setPermissions(programFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    if (user == User::Present) QVERIFY(QDir().mkpath(userFolder));
    if (user == User::Blocked) {
        // A plain file where a folder of the path should be.
        writeBytes(tmp.filePath(QStringLiteral("home")), "not a folder");
    }
    // The slash is added to both arguments alike.
    const QString slash = trailingSlash ? QStringLiteral("/") : QString();

    const QString folder = chooseAppFolder(programFolder + slash, userFolder + slash);

    QCOMPARE(folder, (chosen == Chosen::ProgramFolder ? programFolder : userFolder) + QLatin1Char('/'));
    // The user folder exists exactly when it was there already or it was chosen.
    QCOMPARE(QFileInfo(userFolder).isDir(), user == User::Present || chosen == Chosen::UserFolder);
}

void TestAppFolder::sounds_data()
{
    // installed is what lies in the install folder, present is what the user folder holds already,
    // and copied is the list provideSounds must return.
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("copied");

    const QString limit = QStringLiteral("limit.wav");
    const QString finish = QStringLiteral("finish.wav");
    QTest::newRow("first start") << QStringList{limit, finish} << QStringList{} << QStringList{limit, finish};
    QTest::newRow("user's own sound kept")
        << QStringList{limit, finish} << QStringList{limit} << QStringList{finish};
    QTest::newRow("all there") << QStringList{limit, finish} << QStringList{limit, finish} << QStringList{};
    QTest::newRow("install without one") << QStringList{finish} << QStringList{} << QStringList{finish};
    QTest::newRow("no installed sounds") << QStringList{} << QStringList{} << QStringList{};
}

void TestAppFolder::sounds()
{
    QFETCH(QStringList, installed);
    QFETCH(QStringList, present);
    QFETCH(QStringList, copied);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString source = tmp.filePath(QStringLiteral("share/palomir/sounds"));
    const QString folder = tmp.filePath(QStringLiteral("user"));
    QVERIFY(QDir().mkpath(folder));
    // With nothing installed, the install folder does not exist either.
    if (!installed.isEmpty()) QVERIFY(QDir().mkpath(source));
    for (const QString &name : installed)
        writeBytes(source + QLatin1Char('/') + name, "installed " + name.toLatin1());
    for (const QString &name : present)
        writeBytes(folder + QLatin1Char('/') + name, "own " + name.toLatin1());

    QCOMPARE(provideSounds(folder + QLatin1Char('/'), source), copied);

    // Each known sound must hold the user's own content if it was there, else the installed copy,
    // and be empty when it is in neither place.
    for (const QString &name : kSoundFiles) {
        const QByteArray expected = present.contains(name)     ? "own " + name.toLatin1()
                                    : installed.contains(name) ? "installed " + name.toLatin1()
                                                               : QByteArray();
        QCOMPARE(readBytes(folder + QLatin1Char('/') + name), expected);
    }
}

QTEST_GUILESS_MAIN(TestAppFolder)
#include "test_app_folder.moc"
