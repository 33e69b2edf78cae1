// The composer on the "SMS-клиент" page: its live figures and its text commands.
#include "gui/shell/mainwindow.h"

#include "core/text/compress.h"
#include "core/text/cp1251.h"
#include "core/text/linebreak.h"
#include "core/text/sms_length.h"
#include "core/text/translit.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextBlock>
#include <QTimer>

#include <exception>

namespace {

// Runs a handler the way every event handler of the window runs: an error is dropped, what was done stays
// done.
template <class F> void guarded(F &&f)
{
    try {
        f();
    } catch (...) {
    }
}

} // namespace

QList<QByteArray> Tf::memoLines(const QPlainTextEdit *memo) const
{
    QList<QByteArray> lines;
    const QTextDocument *doc = memo->document();
    lines.reserve(doc->blockCount());
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        lines.append(cp1251::fromUnicode(b.text()));
    // A memo ending in a line break has no final empty line of its own.
    if (!lines.isEmpty() && lines.constLast().isEmpty()) lines.removeLast();
    return lines;
}

QByteArray Tf::memoText(const QPlainTextEdit *memo) const
{
    QByteArray text = cp1251::fromUnicode(memo->toPlainText());
    text.replace("\n", "\r\n");
    return text;
}

void Tf::setMemoText(QPlainTextEdit *memo, const QByteArray &text)
{
    QByteArray t = text;
    t.replace("\r\n", "\n");
    t.replace('\r', '\n');
    memo->setPlainText(cp1251::toUnicode(t));
}

void Tf::setMemoLines(QPlainTextEdit *memo, const QList<QByteArray> &lines)
{
    setMemoText(memo, lines.join("\r\n"));
}

bool Tf::asOneMessage() const
{
    return rgTextAsSMSOne->isChecked();
}

void Tf::UpdateComposerStats()
{
    const QByteArray signature = cbSign->isChecked() ? cp1251::fromUnicode(edtSign->text()) : QByteArray();
    const int caretLine = memMessages->textCursor().blockNumber();
    const ComposerStats s = MeasureComposer(memoLines(memMessages), caretLine, asOneMessage(), signature);
    TotalParts = s.TotalParts;
    edtLen->setText(QString::number(s.CharsLeft));
    edtKol_mes->setText(QString::number(s.PartCount));
    lblAllSMS->setText(QString::number(s.TotalParts));
}

void Tf::JoinLinesWithMarker(QPlainTextEdit *memo)
{
    guarded([&] {
        const QList<QByteArray> lines = memoLines(memo);
        if (lines.size() > 1) setMemoText(memo, ::JoinLinesWithMarker(lines));
    });
    guarded([&] { UpdateComposerStats(); });
}

void Tf::N1_2_Txt2StrClick()
{
    JoinLinesWithMarker(memMessages);
}

void Tf::N1_2_Str2TxtClick()
{
    guarded([&] {
        const QByteArray text = memoText(memMessages);
        memMessages->clear();
        setMemoLines(memMessages, SplitAtMarkers(text));
    });
    guarded([&] { UpdateComposerStats(); });
}

void Tf::N1_2_CompressClick()
{
    guarded([&] { setMemoText(memMessages, CompressText(memoText(memMessages))); });
    guarded([&] { UpdateComposerStats(); });
}

void Tf::N1_2_DeCompressClick()
{
    guarded([&] { setMemoText(memMessages, DeCompressText(memoText(memMessages))); });
    guarded([&] { UpdateComposerStats(); });
}

void Tf::N1_2_RusTrClick()
{
    guarded([&] { setMemoText(memMessages, Rus2Translit(memoText(memMessages))); });
    guarded([&] { UpdateComposerStats(); });
}

void Tf::N1_2_Tr2RusClick()
{
    guarded([&] { setMemoText(memMessages, Translit2Rus(memoText(memMessages))); });
    guarded([&] { UpdateComposerStats(); });
}

void Tf::N1_2_ClearClick()
{
    guarded([&] { memMessages->clear(); });
    guarded([&] { UpdateComposerStats(); });
}

void Tf::memMessagesKeyDown()
{
    // Typing holds the automatic inbox check back until two seconds after the last key.
    m_typing.emplace(m_busy, BusyState::Kind::Typing);
    tmrKeyboard->stop();
    tmrKeyboard->start();
}

void Tf::memMessagesKeyUp()
{
    guarded([&] { UpdateComposerStats(); });
}
void Tf::memMessagesMouseDown()
{
    guarded([&] { UpdateComposerStats(); });
}
void Tf::edtSignChange()
{
    guarded([&] { UpdateComposerStats(); });
}
void Tf::cbSignClick()
{
    guarded([&] { UpdateComposerStats(); });
}
void Tf::rgTextAsSMSClick()
{
    guarded([&] { UpdateComposerStats(); });
}

void Tf::buildComposerMenu()
{
    pmTS1_2 = new QMenu(this);
    pmTS1_2->setObjectName(QStringLiteral("pmTS1_2"));
    auto add = [this](const char *name, const QString &caption, void (Tf::*handler)()) {
        QAction *a = pmTS1_2->addAction(caption);
        a->setObjectName(QLatin1String(name));
        if (handler) connect(a, &QAction::triggered, this, handler);
        return a;
    };
    add("N1_2_Clear", QStringLiteral("Очистить"), &Tf::N1_2_ClearClick);
    add("N1_2_Load", QStringLiteral("Загрузить"), nullptr);
    add("N1_2_Save", QStringLiteral("Сохранить"), nullptr);
    pmTS1_2->addSeparator();
    add("N1_2_Compress", QStringLiteral("Сжать текст"), &Tf::N1_2_CompressClick);
    add("N1_2_Txt2Str", QStringLiteral("Текст -> Строка"), &Tf::N1_2_Txt2StrClick);
    add("N1_2_RusTr", QStringLiteral("Русский -> Translit"), &Tf::N1_2_RusTrClick);
    pmTS1_2->addSeparator();
    add("N1_2_DeCompress", QStringLiteral("Разжать текст"), &Tf::N1_2_DeCompressClick);
    add("N1_2_Str2Txt", QStringLiteral("Строка -> Текст"), &Tf::N1_2_Str2TxtClick);
    add("N1_2_Tr2Rus", QStringLiteral("Translit -> Русский"), &Tf::N1_2_Tr2RusClick);
    connect(memMessages, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmTS1_2->popup(memMessages->mapToGlobal(pos)); });

    memMessages->installEventFilter(this);
    memMessages->viewport()->installEventFilter(this);
    connect(edtSign, &QLineEdit::textChanged, this, &Tf::edtSignChange);
    connect(cbSign, &QCheckBox::clicked, this, &Tf::cbSignClick);
    connect(rgTextAsSMSSeparate, &QRadioButton::clicked, this, &Tf::rgTextAsSMSClick);
    connect(rgTextAsSMSOne, &QRadioButton::clicked, this, &Tf::rgTextAsSMSClick);
}

bool Tf::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pnlLogo && event->type() == QEvent::Resize) {
        FormResize();
    } else if (watched == memMessages) {
        if (event->type() == QEvent::KeyPress) memMessagesKeyDown();
        // Released after the memo has taken the key, so the figures see the new text and caret.
        else if (event->type() == QEvent::KeyRelease)
            memMessagesKeyUp();
    } else if (memMessages && watched == memMessages->viewport()) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            N1_2_ClearClick();
            return true;
        }
        // The caret moves with the press; count once the memo has handled it.
        if (event->type() == QEvent::MouseButtonPress) QTimer::singleShot(0, this, &Tf::memMessagesMouseDown);
    }
    return QMainWindow::eventFilter(watched, event);
}
