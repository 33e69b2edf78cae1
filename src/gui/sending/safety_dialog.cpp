// The mailings' safety options.
#include "gui/sending/safety_dialog.h"
#include "core/sending/safety_settings.h"
#include "core/sending/stop_words.h"

#include "gui/views/widget_kit.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

QSpinBox *spin(QWidget *parent, const char *name, int max)
{
    // Lets 0 show as "нет", so the lowest value of every box reads as the option being off, the
    // same 0 the quota group's caption calls no limit.
    auto *box = views::named(new QSpinBox(parent), name);
    box->setRange(0, max);
    box->setSpecialValueText(QStringLiteral("нет"));
    return box;
}

} // namespace

SafetyDialog::SafetyDialog(const QString &settingsPath, QWidget *parent)
    : QDialog(parent), m_path(settingsPath)
{
    setObjectName(QStringLiteral("SafetyDialog"));
    setWindowTitle(QStringLiteral("Безопасность рассылок"));
    // Read once, before any widget exists; the values go into the widgets only at the end of the
    // constructor.
    const SafetySettings s = readSafetySettings(m_path);
    auto *col = new QVBoxLayout(this);

    auto *quota =
        new QGroupBox(QStringLiteral(" Не больше SMS с одной SIM-карты (0 — без ограничения): "), this);
    auto *qf = new QFormLayout(quota);
    // Each quota is capped separately at 10000 a minute, 100000 an hour and 1000000 a day.
    sbPerMinute = spin(quota, "sbPerMinute", 10000);
    sbPerHour = spin(quota, "sbPerHour", 100000);
    sbPerDay = spin(quota, "sbPerDay", 1000000);
    qf->addRow(QStringLiteral("в минуту:"), sbPerMinute);
    qf->addRow(QStringLiteral("в час:"), sbPerHour);
    qf->addRow(QStringLiteral("в сутки:"), sbPerDay);
    col->addWidget(quota);

    auto *pause = new QGroupBox(QStringLiteral(" Случайная пауза между сообщениями, секунд: "), this);
    auto *pl = new QHBoxLayout(pause);
    // Each pause bound is kept independently within 0 to 3600 seconds.
    sbPauseFrom = spin(pause, "sbPauseFrom", 3600);
    sbPauseTo = spin(pause, "sbPauseTo", 3600);
    pl->addWidget(new QLabel(QStringLiteral("от"), pause));
    pl->addWidget(sbPauseFrom);
    pl->addWidget(new QLabel(QStringLiteral("до"), pause));
    pl->addWidget(sbPauseTo);
    pl->addStretch();
    col->addWidget(pause);

    auto *quiet = new QGroupBox(QStringLiteral(" Тихие часы (по времени региона получателя): "), this);
    auto *ql = new QHBoxLayout(quiet);
    cbQuietHours = views::named(new QCheckBox(QStringLiteral("Не отправлять с"), quiet), "cbQuietHours");
    teQuietFrom = views::named(new QTimeEdit(quiet), "teQuietFrom");
    teQuietTo = views::named(new QTimeEdit(quiet), "teQuietTo");
    // Both times show hours and minutes only.
    teQuietFrom->setDisplayFormat(QStringLiteral("HH:mm"));
    teQuietTo->setDisplayFormat(QStringLiteral("HH:mm"));
    ql->addWidget(cbQuietHours);
    ql->addWidget(teQuietFrom);
    ql->addWidget(new QLabel(QStringLiteral("до"), quiet));
    ql->addWidget(teQuietTo);
    ql->addStretch();
    col->addWidget(quiet);

    auto *stop = new QGroupBox(QStringLiteral(" Стоп-слова: "), this);
    auto *sl = new QVBoxLayout(stop);
    cbStopWords = views::named(
        new QCheckBox(QStringLiteral("Вносить в стоп-лист отправителя ответа из одного стоп-слова"), stop),
        "cbStopWords");
    edtStopWords = views::named(new QLineEdit(stop), "edtStopWords");
    edtStopWords->setToolTip(QStringLiteral("Слова через запятую; регистр и знаки препинания не важны"));
    sl->addWidget(cbStopWords);
    sl->addWidget(edtStopWords);
    col->addWidget(stop);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    col->addWidget(buttons);
    // OK closes the dialog only when the file was written; otherwise the dialog stays open with
    // the entries as typed.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (save()) accept();
    });
    // Cancel closes without writing anything.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // QSpinBox clamps to its range, so a stored perMinute of 20000 shows as 10000 and is written
    // back as 10000 on OK.
    sbPerMinute->setValue(s.quota.perMinute);
    sbPerHour->setValue(s.quota.perHour);
    sbPerDay->setValue(s.quota.perDay);
    sbPauseFrom->setValue(s.pause.fromSeconds);
    sbPauseTo->setValue(s.pause.toSeconds);
    cbQuietHours->setChecked(s.quietHoursOn);
    teQuietFrom->setTime(s.quietHours.from);
    teQuietTo->setTime(s.quietHours.to);
    cbStopWords->setChecked(s.stopWordsOn);
    // stopWordsSetting turns the stored list into the field's text; save parses that text back
    // with stopWordsFrom.
    edtStopWords->setText(stopWordsSetting(s.stopWords));
}

bool SafetyDialog::save()
{
    // Built fresh from the widgets, so every field written comes from the dialog, not from the
    // copy read in the constructor.
    SafetySettings s;
    s.quota = {sbPerMinute->value(), sbPerHour->value(), sbPerDay->value()};
    s.pause = {sbPauseFrom->value(), sbPauseTo->value()};
    s.quietHoursOn = cbQuietHours->isChecked();
    s.quietHours = {teQuietFrom->time(), teQuietTo->time()};
    s.stopWordsOn = cbStopWords->isChecked();
    s.stopWords = stopWordsFrom(edtStopWords->text());
    // True only for IniWriteStatus::Ok; any other status counts as a failure.
    return writeSafetySettings(m_path, s) == IniWriteStatus::Ok;
}
