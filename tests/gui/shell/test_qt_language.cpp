// Qt's own texts in the program's windows are Russian: the edit menu of a text field, the buttons of the
// warnings, the file dialogs.
#include "gui/shell/mainwindow.h"
#include "gui/shell/qt_language.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

bool hasCyrillic(const QString &text)
{
    for (QChar c : text)
        if (c >= QChar(0x0410) && c <= QChar(0x044F)) return true;
    return false;
}

} // namespace

class TestQtLanguage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(installQtTranslations(*qApp),
                 "Qt's Russian catalogue qtbase_ru.qm is missing (Debian: qt6-translations-l10n)");
    }

    void editMenuOfATextField()
    {
        QLineEdit edit(QStringLiteral("text"));
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        for (QAction *a : menu->actions())
            if (!a->isSeparator()) texts << a->text();
        QVERIFY(texts.size() >= 6);
        for (const QString &t : texts)
            QVERIFY2(hasCyrillic(t), qPrintable(texts.join(u" | ")));
    }

    void warningButton()
    {
        // A warning as the window shows it (the send limit's, a refused file's, ...).
        QTemporaryDir dir;
        Tf f(dir.path());
        QString button;
        QTimer answer;
        answer.setInterval(10);
        connect(&answer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) return;
            button = box->button(QMessageBox::Yes)->text();
            box->button(QMessageBox::Yes)->click();
        });
        answer.start();
        f.warn("!");
        QCOMPARE(button, QStringLiteral("&Да"));
    }

    void fileDialog()
    {
        // The program's own dialogs are Qt's widgets dialogs on a desktop without a native one.
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        QStringList texts;
        for (QAbstractButton *b : dialog.findChildren<QPushButton *>())
            if (!b->text().isEmpty()) texts << b->text();
        QVERIFY(!texts.isEmpty());
        for (const QString &t : texts)
            QVERIFY2(hasCyrillic(t), qPrintable(texts.join(u" | ")));
    }
};

QTEST_MAIN(TestQtLanguage)
#include "test_qt_language.moc"
