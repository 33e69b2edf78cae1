// Starts the program as main() does, on an empty folder, and at the main window's first paint writes on
// stdout the text that picture shows, one line per text: the font's description (QFont::toString), a tab,
// then the text as drawn in it, newlines written as \n. The bare-label harness shows those lines to time what
// the text alone costs a fresh process: the part of the start-up no window of this content can go without.
#include "gui/shell/appearance.h"
#include "gui/shell/assembly.h"
#include "gui/shell/mainwindow.h"
#include "gui/shell/qt_language.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// What a widget draws as text, by itself (its children are asked on their own).
QStringList textsOf(const QWidget *w)
{
    QStringList out;
    if (const auto *label = qobject_cast<const QLabel *>(w)) {
        if (label->pixmap().isNull()) out << label->text();
    } else if (const auto *button = qobject_cast<const QAbstractButton *>(w)) {
        out << button->text();
    } else if (const auto *group = qobject_cast<const QGroupBox *>(w)) {
        out << group->title();
    } else if (const auto *tabs = qobject_cast<const QTabBar *>(w)) {
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i)) out << tabs->tabText(i);
    } else if (const auto *edit = qobject_cast<const QLineEdit *>(w)) {
        out << (edit->text().isEmpty() ? edit->placeholderText() : edit->text());
    } else if (const auto *memo = qobject_cast<const QPlainTextEdit *>(w)) {
        out << memo->toPlainText();
    } else if (const auto *combo = qobject_cast<const QComboBox *>(w)) {
        if (!combo->isEditable()) out << combo->currentText();
    } else if (const auto *header = qobject_cast<const QHeaderView *>(w)) {
        const QAbstractItemModel *model = header->model();
        for (int i = 0; model && i < header->count(); ++i)
            if (!header->isSectionHidden(i)) out << model->headerData(i, header->orientation()).toString();
    } else if (const auto *view = qobject_cast<const QAbstractItemView *>(w)) {
        const QAbstractItemModel *model = view->model();
        // The rows a list of this height can show.
        for (int r = 0; model && r < model->rowCount() && r < 60; ++r)
            for (int c = 0; c < model->columnCount(); ++c)
                out << model->index(r, c).data().toString();
    }
    out.removeAll(QString());
    return out;
}

class FirstPaint : public QObject
{
public:
    explicit FirstPaint(Tf &f) : m_f(f) { f.installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            m_f.removeEventFilter(this);
            QMetaObject::invokeMethod(
                this, [this] { write(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void write()
    {
        QStringList lines;
        for (const QWidget *w : m_f.findChildren<QWidget *>()) {
            if (w->window() != &m_f || !w->isVisible()) continue;
            for (QString text : textsOf(w)) {
                text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
                lines << w->font().toString() + QLatin1Char('\t') + text;
            }
        }
        lines.removeDuplicates();
        for (const QString &line : std::as_const(lines))
            std::printf("%s\n", line.toUtf8().constData());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    Tf &m_f;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("palomir"));
    applyAppearance(app);
    installQtTranslations(app);
    QTemporaryDir folder;
    const std::unique_ptr<Program> program = assembleProgram(folder.path());
    FirstPaint watch(*program->f);
    startProgram(*program);
    return app.exec();
}
