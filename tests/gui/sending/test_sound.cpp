// The sound player: the wave output comes from a plugin loaded on the first play; whatever keeps a file from
// playing gives a beep and says why.
#include "gui/sending/sound.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestSound : public QObject
{
    Q_OBJECT

private slots:
    void play_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("exists");
        QTest::newRow("the shipped finish sound") << QStringLiteral("finish.wav") << true;
        QTest::newRow("a file that is not there") << QStringLiteral("gone.wav") << false;
    }

    // A file that exists reaches the plugin's output: it plays, or, on a machine without an audio device (as
    // where the tests run offscreen), the output itself says so. It must never be refused for want of the
    // plugin, as it would be if the program could not find it.
    void play()
    {
        QFETCH(QString, file);
        QFETCH(bool, exists);
        QTemporaryDir folder;
        const QString path = folder.filePath(file);
        if (exists)
            QVERIFY(QFile::copy(
                qEnvironmentVariable("PALOMIR_SOURCE_DIR") + QStringLiteral("/data/sounds/") + file, path));
        SoundPlayer player;
        const SoundPlayer::Outcome outcome = player.play(path);
        if (exists)
            QVERIFY2(outcome == SoundPlayer::Outcome::Playing ||
                         outcome == SoundPlayer::Outcome::NoAudioOutput,
                     qPrintable(QStringLiteral("outcome %1; plugin looked for in %2")
                                    .arg(int(outcome))
                                    .arg(SoundPlayer::pluginCandidates().join(QStringLiteral(", ")))));
        else
            QCOMPARE(outcome, SoundPlayer::Outcome::NoFile);
        // The second play takes the output already loaded, with the same verdict.
        QCOMPARE(player.play(path), outcome);
        QCOMPARE(player.requested(), (QStringList{path, path}));
    }
};

QTEST_MAIN(TestSound)
#include "test_sound.moc"
