#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QSpinBox;
class QTimeEdit;

// The mailings' safety options, opened from the settings page: the quotas per SIM card, the random pause
// between messages, the recipients' quiet hours and the stop words. Saved to the settings file when
// accepted; every option off (0) by default.
class SafetyDialog : public QDialog
{
    Q_OBJECT

public:
    SafetyDialog(const QString &settingsPath, QWidget *parent);

    // Writes the fields to the settings file; false when the file could not be written.
    bool save();

private:
    QString m_path;
    QSpinBox *sbPerMinute;
    QSpinBox *sbPerHour;
    QSpinBox *sbPerDay;
    QSpinBox *sbPauseFrom;
    QSpinBox *sbPauseTo;
    QCheckBox *cbQuietHours;
    QTimeEdit *teQuietFrom;
    QTimeEdit *teQuietTo;
    QCheckBox *cbStopWords;
    QLineEdit *edtStopWords;
};
