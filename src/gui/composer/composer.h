#pragma once

#include "core/text/sms_length.h"
#include "gui/common/busy_state.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QRadioButton;
class QTimer;
class QVBoxLayout;
class QWidget;
class Shell;

// The composer on the client page: the message memo, its live figures (characters left, SMS of the line,
// SMS in all), how its lines count, the signature, and the memo's pop-up commands.
class Composer : public QObject
{
    Q_OBJECT

public:
    // Builds the composer's controls into the page's column.
    Composer(Shell &shell, QWidget *page, QVBoxLayout *column);

    // The messages a press of the send button sends, each line with the signature when it is on; taken at
    // once, so that editing the memo while they go out changes nothing being sent.
    QList<QByteArray> messagesToSend() const;
    // The signature's text as typed, whether it is on or not (Windows-1251), and its replacement.
    QByteArray signText() const;
    // Writing the text the field already shows changes nothing (and runs no handler).
    void setSignText(const QByteArray &text);
    bool asOneMessage() const;
    int totalParts() const { return m_totalParts; }
    // Puts the keyboard into the memo.
    void focusMemo();

    void UpdateComposerStats();
    void N1_2_Txt2StrClick();
    void N1_2_Str2TxtClick();
    void N1_2_CompressClick();
    void N1_2_DeCompressClick();
    void N1_2_RusTrClick();
    void N1_2_Tr2RusClick();
    void N1_2_ClearClick();
    void N1_2_LoadClick();
    void N1_2_SaveClick();
    void memMessagesKeyDown();
    void memMessagesKeyUp();
    void memMessagesMouseDown();
    void edtSignChange();
    void cbSignClick();
    void rgTextAsSMSClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenu();
    void JoinLinesWithMarker();
    void tmrKeyboardTimer();
    QByteArray signature() const;
    // Keeps m_tally in step with the memo: the lines a change touched are measured again.
    void memoContentsChange(int position, int removed, int added);
    void retallyMemo();

    Shell &m_shell;
    QLineEdit *edtLen = nullptr;
    QLineEdit *edtKol_mes = nullptr;
    QLabel *lblAllSMS = nullptr;
    QGroupBox *rgTextAsSMS = nullptr;
    QRadioButton *rgTextAsSMSSeparate = nullptr;
    QRadioButton *rgTextAsSMSOne = nullptr;
    QPlainTextEdit *memMessages = nullptr;
    QCheckBox *cbSign = nullptr;
    QLineEdit *edtSign = nullptr;
    QMenu *pmTS1_2 = nullptr;
    QTimer *tmrKeyboard = nullptr;
    int m_totalParts = 0;
    // The memo's lines measured, each as it changes (a memo may hold 100,000 lines).
    ComposerTally m_tally;
    // Held from a key in the memo until two seconds after the last one.
    std::optional<BusyState::Guard> m_typing;
};
