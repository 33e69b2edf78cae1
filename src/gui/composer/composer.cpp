// The composer on the "SMS-клиент" page: its live figures and its text commands.
#include "gui/composer/composer.h"

#include "core/text/compress.h"
#include "core/text/cp1251.h"
#include "core/text/linebreak.h"
#include "core/text/sms_length.h"
#include "core/text/text_files.h"
#include "core/text/translit.h"
#include "gui/common/shell.h"
#include "gui/views/editor_support.h"
#include "gui/views/widget_kit.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

using views::guarded;
using views::named;

// Widgets are built in display order, and every one of them is parented to the page. The memo and
// its contentsChange connection come before retallyMemo, so the tally starts out matching the
// document. buildMenu comes last because it connects signals from the signature field, the
// checkbox and the radio buttons, so they must exist first.
Composer::Composer(Shell &shell, QWidget *page, QVBoxLayout *col) : QObject(page), m_shell(shell)
{
    auto *stats = new QHBoxLayout;
    auto *figures = new QFormLayout;
    figures->setContentsMargins(0, 0, 0, 0);
    edtLen = views::makeFigure(page, "edtLen");
    edtKol_mes = views::makeFigure(page, "edtKol_mes");
    figures->addRow(QStringLiteral("Осталось символов:"), edtLen);
    figures->addRow(QStringLiteral("Количество SMS:"), edtKol_mes);
    stats->addLayout(figures);
    auto *total = named(new QGroupBox(QStringLiteral("Общее количество SMS: "), page), "gbAllSMS");
    auto *totalLayout = new QVBoxLayout(total);
    lblAllSMS = named(new QLabel(QStringLiteral("0"), total), "lblAllSMS");
    QFont big = lblAllSMS->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 6);
    lblAllSMS->setFont(big);
    lblAllSMS->setAlignment(Qt::AlignCenter);
    totalLayout->addWidget(lblAllSMS);
    stats->addWidget(total);
    rgTextAsSMS = named(new QGroupBox(QStringLiteral(" Строки учитывать как: "), page), "rgTextAsSMS");
    auto *modeLayout = new QVBoxLayout(rgTextAsSMS);
    modeLayout->setSpacing(0);
    rgTextAsSMSSeparate = named(new QRadioButton(QStringLiteral("Разные SMS"), rgTextAsSMS), "rgTextAsSMS_0");
    rgTextAsSMSOne =
        named(new QRadioButton(QStringLiteral("Части одного SMS"), rgTextAsSMS), "rgTextAsSMS_1");
    // "Разные SMS" starts checked, so asOneMessage() returns false until the user picks the other
    // button.
    rgTextAsSMSSeparate->setChecked(true);
    modeLayout->addWidget(rgTextAsSMSSeparate);
    modeLayout->addWidget(rgTextAsSMSOne);
    stats->addWidget(rgTextAsSMS);
    col->addLayout(stats);

    memMessages = views::makeMemo(page, "memMessages");
    memMessages->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memMessages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    col->addWidget(memMessages, 3);
    connect(memMessages->document(), &QTextDocument::contentsChange, this, &Composer::memoContentsChange);
    // The tally is filled once from the whole document here; after that, memoContentsChange keeps
    // it current one edit at a time.
    retallyMemo();

    auto *signRow = new QHBoxLayout;
    cbSign = named(new QCheckBox(QStringLiteral(" Подпись:"), page), "cbSign");
    edtSign = named(new QLineEdit(page), "edtSign");
    signRow->addWidget(cbSign);
    signRow->addWidget(edtSign, 1);
    col->addLayout(signRow);

    tmrKeyboard = named(new QTimer(page), "tmrKeyboard");
    // The timer is not single-shot. tmrKeyboardTimer stops it at its first timeout, and each key
    // restarts it, so it fires two seconds after the last key.
    tmrKeyboard->setInterval(2000);
    connect(tmrKeyboard, &QTimer::timeout, this, &Composer::tmrKeyboardTimer);
    buildMenu();
}

void Composer::buildMenu()
{
    pmTS1_2 = views::makeMenu(memMessages, "pmTS1_2",
                              {{"N1_2_Clear", "Очистить"},
                               {"N1_2_Load", "Загрузить"},
                               {"N1_2_Save", "Сохранить"},
                               {"N1_2_Sep1", "-"},
                               {"N1_2_Compress", "Сжать текст"},
                               {"N1_2_Txt2Str", "Текст -> Строка"},
                               {"N1_2_RusTr", "Русский -> Translit"},
                               {"N1_2_Sep2", "-"},
                               {"N1_2_DeCompress", "Разжать текст"},
                               {"N1_2_Str2Txt", "Строка -> Текст"},
                               {"N1_2_Tr2Rus", "Translit -> Русский"}});
    // Each action is looked up by the object name listed above; the two separators get no handler.
    const auto on = [this](const char *action, void (Composer::*handler)()) {
        connect(pmTS1_2->findChild<QAction *>(QLatin1String(action)), &QAction::triggered, this, handler);
    };
    on("N1_2_Clear", &Composer::N1_2_ClearClick);
    on("N1_2_Load", &Composer::N1_2_LoadClick);
    on("N1_2_Save", &Composer::N1_2_SaveClick);
    on("N1_2_Compress", &Composer::N1_2_CompressClick);
    on("N1_2_Txt2Str", &Composer::N1_2_Txt2StrClick);
    on("N1_2_RusTr", &Composer::N1_2_RusTrClick);
    on("N1_2_DeCompress", &Composer::N1_2_DeCompressClick);
    on("N1_2_Str2Txt", &Composer::N1_2_Str2TxtClick);
    on("N1_2_Tr2Rus", &Composer::N1_2_Tr2RusClick);
    views::attachMenu(memMessages, pmTS1_2);

    // A QPlainTextEdit gets its key events itself but its mouse events on the viewport, so both
    // are filtered.
    memMessages->installEventFilter(this);
    memMessages->viewport()->installEventFilter(this);
    connect(edtSign, &QLineEdit::textChanged, this, &Composer::edtSignChange);
    connect(cbSign, &QCheckBox::clicked, this, &Composer::cbSignClick);
    connect(rgTextAsSMSSeparate, &QRadioButton::clicked, this, &Composer::rgTextAsSMSClick);
    connect(rgTextAsSMSOne, &QRadioButton::clicked, this, &Composer::rgTextAsSMSClick);
}

// For example, the lines "a", "b", "c" give three messages in "Разные SMS" mode but one joined
// message in "Части одного SMS" mode; each message then gets the signature appended.
QList<QByteArray> Composer::messagesToSend() const
{
    QList<QByteArray> lines = views::memoLines(memMessages);
    // A single line is left unjoined, since joining it would change nothing.
    if (asOneMessage() && lines.size() > 1) lines = {::JoinLinesWithMarker(lines)};
    const QByteArray sign = signature();
    for (QByteArray &line : lines)
        line += sign;
    return lines;
}

QByteArray Composer::signature() const
{
    // When the checkbox is off, this returns an empty array, so appending it leaves each message
    // unchanged.
    return cbSign->isChecked() ? cp1251::fromUnicode(edtSign->text()) : QByteArray();
}

QByteArray Composer::signText() const
{
    return cp1251::fromUnicode(edtSign->text());
}

void Composer::setSignText(const QByteArray &text)
{
    const QString shown = cp1251::toUnicode(text);
    // Leaving an equal text alone keeps textChanged, and with it edtSignChange, from firing.
    if (edtSign->text() != shown) edtSign->setText(shown);
}

bool Composer::asOneMessage() const
{
    return rgTextAsSMSOne->isChecked();
}

void Composer::focusMemo()
{
    memMessages->setFocus();
}

void Composer::memoContentsChange(int position, int /*removed*/, int added)
{
    // The blocks from the one holding position to the one holding its end replace as many old ones as the
    // document has gained or lost blocks fewer; the blocks around them only moved.
    const QTextDocument *doc = memMessages->document();
    const QTextBlock first = doc->findBlock(position);
    QTextBlock last = doc->findBlock(position + added);
    // position+added can fall past the last character, where findBlock returns an invalid block;
    // the last block stands in for it.
    if (!last.isValid()) last = doc->lastBlock();
    if (!first.isValid() || last.blockNumber() < first.blockNumber()) {
        retallyMemo();
        return;
    }
    const qsizetype gained = doc->blockCount() - m_tally.lineCount();
    const qsizetype oldLast = last.blockNumber() - gained;
    // A range that would replace a negative count, or that runs past the tally's end, cannot be
    // mapped back onto the old lines, so the whole memo is measured again.
    if (oldLast < first.blockNumber() - 1 || oldLast >= m_tally.lineCount()) {
        retallyMemo();
        return;
    }
    QList<QByteArray> lines;
    for (QTextBlock b = first; b.isValid() && b.blockNumber() <= last.blockNumber(); b = b.next())
        lines.append(cp1251::fromUnicode(b.text()));
    m_tally.replaceLines(first.blockNumber(), oldLast - first.blockNumber() + 1, lines);
    // If the counts still differ after the partial replacement, a full recount keeps the tally in
    // line with the document.
    if (m_tally.lineCount() != doc->blockCount()) retallyMemo();
}

void Composer::retallyMemo()
{
    QList<QByteArray> lines;
    const QTextDocument *doc = memMessages->document();
    lines.reserve(doc->blockCount());
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        lines.append(cp1251::fromUnicode(b.text()));
    // Replacing every old line works the same whether the tally was empty or out of step with the
    // document.
    m_tally.replaceLines(0, m_tally.lineCount(), lines);
}

void Composer::UpdateComposerStats()
{
    const int caretLine = memMessages->textCursor().blockNumber();
    // The signature is set before stats() because the figures include it, and it changes with the
    // checkbox and the field.
    m_tally.setSignature(signature());
    // The caret's block number picks the line whose remaining characters and SMS count are shown.
    const ComposerStats s = m_tally.stats(caretLine, asOneMessage());
    // The total is cached so that totalParts() can answer without measuring again.
    m_totalParts = s.TotalParts;
    edtLen->setText(QString::number(s.CharsLeft));
    edtKol_mes->setText(QString::number(s.PartCount));
    lblAllSMS->setText(QString::number(s.TotalParts));
}

void Composer::JoinLinesWithMarker()
{
    guarded([&] {
        const QList<QByteArray> lines = views::memoLines(memMessages);
        // An empty memo or a single line is left as it is.
        if (lines.size() > 1) views::setMemoText(memMessages, ::JoinLinesWithMarker(lines));
    });
    guarded([&] { UpdateComposerStats(); });
}

void Composer::N1_2_Txt2StrClick()
{
    JoinLinesWithMarker();
}

void Composer::N1_2_Str2TxtClick()
{
    guarded([&] {
        // The text is read before the memo is cleared on the next line.
        const QByteArray text = views::memoText(memMessages);
        memMessages->clear();
        views::setMemoLines(memMessages, splitAtMarkers(text));
    });
    guarded([&] { UpdateComposerStats(); });
}

void Composer::N1_2_CompressClick()
{
    guarded([&] { views::setMemoText(memMessages, CompressText(views::memoText(memMessages))); });
    guarded([&] { UpdateComposerStats(); });
}

void Composer::N1_2_DeCompressClick()
{
    guarded([&] { views::setMemoText(memMessages, DeCompressText(views::memoText(memMessages))); });
    guarded([&] { UpdateComposerStats(); });
}

void Composer::N1_2_RusTrClick()
{
    guarded([&] { views::setMemoText(memMessages, Rus2Translit(views::memoText(memMessages))); });
    guarded([&] { UpdateComposerStats(); });
}

void Composer::N1_2_Tr2RusClick()
{
    guarded([&] { views::setMemoText(memMessages, Translit2Rus(views::memoText(memMessages))); });
    guarded([&] { UpdateComposerStats(); });
}

void Composer::N1_2_ClearClick()
{
    guarded([&] { memMessages->clear(); });
    guarded([&] { UpdateComposerStats(); });
}

void Composer::N1_2_LoadClick()
{
    guarded([&] {
        const QString name = m_shell.askOpenFileName();
        // An empty name means the dialog gave no file, and the memo stays as it was.
        if (name.isEmpty()) return;
        const LoadedMemo loaded = readMemoFile(name);
        // When a file is refused, the memo is left untouched and only the reason is reported,
        // measured against kMemoFileLimits.
        if (loaded.status != TextFileStatus::Ok) {
            views::reportRefusedFile(m_shell, loaded.status, kMemoFileLimits);
            return;
        }
        views::setMemoText(memMessages, loaded.text);
        views::reportReplacedCharacters(m_shell, loaded.replacedCharacters);
    });
    guarded([&] { UpdateComposerStats(); });
}

void Composer::N1_2_SaveClick()
{
    // Saving does not change the memo, so the figures are not recounted.
    guarded([&] { views::saveUnderDialogName(m_shell.askSaveFileName(), views::memoText(memMessages)); });
}

// emplace destroys any Typing guard already held before making the new one, so at most one is
// held. Restarting the timer moves the release forward: with keys at 0 s and 1.5 s, the hold ends
// at 3.5 s.
void Composer::memMessagesKeyDown()
{
    // Typing holds the automatic inbox check back until two seconds after the last key.
    m_typing.emplace(m_shell.busy(), BusyState::Kind::Typing);
    tmrKeyboard->stop();
    tmrKeyboard->start();
}

void Composer::tmrKeyboardTimer()
{
    tmrKeyboard->stop();
    // Resetting the optional destroys the guard and ends the Typing hold.
    m_typing.reset();
}

void Composer::memMessagesKeyUp()
{
    guarded([&] { UpdateComposerStats(); });
}
void Composer::memMessagesMouseDown()
{
    guarded([&] { UpdateComposerStats(); });
}
void Composer::edtSignChange()
{
    guarded([&] { UpdateComposerStats(); });
}
void Composer::cbSignClick()
{
    guarded([&] { UpdateComposerStats(); });
}
void Composer::rgTextAsSMSClick()
{
    guarded([&] { UpdateComposerStats(); });
}

bool Composer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == memMessages) {
        if (event->type() == QEvent::KeyPress) memMessagesKeyDown();
        // Released after the memo has taken the key, so the figures see the new text and caret.
        else if (event->type() == QEvent::KeyRelease)
            memMessagesKeyUp();
    } else if (watched == memMessages->viewport()) {
        // A double-click on the text area clears the memo, and returning true keeps the memo from
        // also handling the double-click itself.
        if (event->type() == QEvent::MouseButtonDblClick) {
            N1_2_ClearClick();
            return true;
        }
        // The caret moves with the press; count once the memo has handled it.
        if (event->type() == QEvent::MouseButtonPress)
            QTimer::singleShot(0, this, &Composer::memMessagesMouseDown);
    }
    // All other events go on to the memo as usual.
    return QObject::eventFilter(watched, event);
}
