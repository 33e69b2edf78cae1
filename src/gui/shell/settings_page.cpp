// The settings page: the options over their check boxes, and its two buttons.
#include "gui/shell/settings_page.h"

#include "gui/views/widget_kit.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using views::named;

namespace {

// The same 400×60 banner as the one the label's fixed size expects: a rounded gradient with a
// bold, centred caption.
QPixmap logoPicture()
{
    QPixmap pm(400, 60);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 400, 0);
    g.setColorAt(0, QColor(40, 60, 110));
    g.setColorAt(1, QColor(120, 170, 220));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0, 0, 400, 60), 10, 10);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(26);
    p.setFont(f);
    p.drawText(QRectF(0, 0, 400, 60), Qt::AlignCenter, QStringLiteral("Palomir SMS"));
    return pm;
}

} // namespace

// The page object is parented to the page widget, so it is deleted with it. The options are
// written to m_options only from the check boxes' toggled signals.
SettingsPage::SettingsPage(QWidget *page) : QObject(page)
{
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    pnlLogo = named(new QWidget(page), "pnlLogo");
    outer->addWidget(pnlLogo);
    // The page watches its own logo panel: resizes re-centre the children, and the first showing
    // draws the logo.
    pnlLogo->installEventFilter(this);

    imgLogo = named(new QLabel(pnlLogo), "imgLogo");
    imgLogo->setFixedSize(400, 60);
    imgLogo->move(0, 6);

    pnlOptions = named(new QWidget(pnlLogo), "pnlOptions");
    pnlOptions->setFixedWidth(400);
    pnlOptions->move(0, 70);
    auto *col = new QVBoxLayout(pnlOptions);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto *heading = new QLabel(QStringLiteral("Настройки программы:"), pnlOptions);
    QFont hf = heading->font();
    hf.setBold(true);
    heading->setFont(hf);
    col->addWidget(heading);

    auto group = [&](const char *name, const char *caption) {
        auto *g = named(new QGroupBox(QString::fromUtf8(caption), pnlOptions), name);
        auto *l = new QVBoxLayout(g);
        l->setContentsMargins(8, 2, 8, 4);
        l->setSpacing(1);
        col->addWidget(g);
        return l;
    };
    auto check = [](QVBoxLayout *l, const char *name, const char *caption) {
        auto *c = named(new QCheckBox(QString::fromUtf8(caption), l->parentWidget()), name);
        l->addWidget(c);
        return c;
    };

    auto *incoming = group("gbIncoming", " Входящие сообщения ");
    QCheckBox *cbAutoReceive = check(incoming, "cbAutoReceive", "  Автоматическая проверка");
    // The row holds only its label here. fitOptions closes it with a stretch once everything has
    // been added.
    m_intervalRow = new QHBoxLayout;
    m_intervalRow->addWidget(named(new QLabel(QStringLiteral("Интервал проверки, секунд: ")), "Label16"));
    incoming->addLayout(m_intervalRow);
    QCheckBox *cbReceivedSMS = check(incoming, "cbReceivedSMS", "  Информировать о получении SMS");
    incoming->addWidget(named(new QLabel(QStringLiteral("(когда программа находится в трее)")), "Label2"));
    QCheckBox *cbDesktopNotice =
        check(incoming, "cbDesktopNotice", "  Уведомлять о новых SMS на рабочем столе");
    QCheckBox *cbMoveReadWhenFull =
        check(incoming, "cbMoveReadWhenFull",
              "  Удалять из заполненной памяти телефона SMS, сохранённые в истории");

    auto *outgoing = group("gbOutgoing", " Исходящие сообщения ");
    QCheckBox *cbShowSMS = check(outgoing, "cbShowSMS", "  При отправке  выводить текст SMS");
    QCheckBox *cbDeliveryReports = check(outgoing, "cbDeliveryReports", "  Запрашивать отчёт о доставке");

    auto *pages = group("gbPages", " Показывать страницы: ");
    QCheckBox *cb_enable_TS1 = check(pages, "cb_enable_TS1", "   SMS-клиент");
    QCheckBox *cb_enable_TS2 = check(pages, "cb_enable_TS2", "   SMS-рассылка (режим 1)");
    QCheckBox *cb_enable_TS3 = check(pages, "cb_enable_TS3", "   SMS-рассылка (режим 2)");
    QCheckBox *cb_enable_TS6 = check(pages, "cb_enable_TS6", "   Статистика");
    QCheckBox *cb_enable_TS7 = check(pages, "cb_enable_TS7", "   История");

    auto *app = group("gbApp", " Настройки приложения: ");
    QCheckBox *cbGlue = check(app, "cbGlue", "  Форма - магнит");

    auto *sound = group("gbSound", " Звуковое оповещение: ");
    QCheckBox *cbAlarmLimit = check(sound, "cbAlarmLimit", "  При достижении лимита");
    QCheckBox *cbAlarmFinish = check(sound, "cbAlarmFinish", "  После окончания отправки");

    auto *buttons = new QHBoxLayout;
    btnRestoreIni =
        named(new QPushButton(QStringLiteral("Восстановить настройки"), pnlOptions), "btnRestoreIni");
    btnSaveIni = named(new QPushButton(QStringLiteral("Сохранить настройки"), pnlOptions), "btnSaveIni");
    buttons->addWidget(btnRestoreIni);
    buttons->addWidget(btnSaveIni);
    // Controls passed to addControl land here, between the option groups and the buttons.
    m_controls = new QVBoxLayout;
    col->addLayout(m_controls);
    col->addLayout(buttons);

    // In the order loading has always set the boxes in: turning the automatic check off unticks the notice.
    m_boxes = {{&Options::AutoReceive, cbAutoReceive},  {&Options::InfoAboutReceivedSMS, cbReceivedSMS},
               {&Options::ShowSMS, cbShowSMS},          {&Options::SMSClient, cb_enable_TS1},
               {&Options::SendSMSMode1, cb_enable_TS2}, {&Options::SendSMSMode2, cb_enable_TS3},
               {&Options::Statistics, cb_enable_TS6},   {&Options::Glue, cbGlue},
               {&Options::AlarmLimit, cbAlarmLimit},    {&Options::AlarmFinish, cbAlarmFinish},
               {&Options::History, cb_enable_TS7}};
    // Entries appended after the first eleven are set after them by showOptions, because it walks
    // m_boxes in order.
    m_boxes.append(
        {{&Options::DeliveryReports, cbDeliveryReports}, {&Options::DesktopNotice, cbDesktopNotice}});
    m_boxes.append({{&Options::MoveReadWhenFull, cbMoveReadWhenFull}});
    // The boxes start checked, so a page the settings file stores as hidden is a change and hides its tab.
    for (QCheckBox *box : {cb_enable_TS1, cb_enable_TS2, cb_enable_TS3, cb_enable_TS6, cb_enable_TS7, cbGlue})
        box->setChecked(true);
    cbDesktopNotice->setChecked(true); // on unless the file says otherwise
    // m_options starts from each box's initial state. After that, a toggle updates its option
    // first and then runs every handler registered for that option, in registration order.
    // showOptions changes boxes through setChecked, so loading settings runs the same handlers.
    for (const auto &[option, box] : std::as_const(m_boxes)) {
        m_options.*option = box->isChecked();
        connect(box, &QCheckBox::toggled, this, [this, option = option](bool on) {
            m_options.*option = on;
            for (const auto &[watched, handler] : std::as_const(m_handlers))
                if (watched == option) handler();
        });
    }
    connect(btnSaveIni, &QPushButton::clicked, this, &SettingsPage::btnSaveIniClick);
    connect(btnRestoreIni, &QPushButton::clicked, this, &SettingsPage::btnRestoreIniClick);
}

// A linear search; it returns nullptr for an option that has no box.
QCheckBox *SettingsPage::boxOf(bool Options::*option) const
{
    for (const auto &[o, box] : m_boxes)
        if (o == option) return box;
    return nullptr;
}

void SettingsPage::showOptions(const Options &options)
{
    for (const auto &[option, box] : std::as_const(m_boxes)) {
        const bool on = options.*option;
        // Only a box whose state differs is changed. Only those boxes emit toggled and run their
        // handlers.
        if (box->isChecked() != on) box->setChecked(on);
    }
}

void SettingsPage::setOption(bool Options::*option, bool on)
{
    // An option without a box is ignored.
    if (QCheckBox *box = boxOf(option); box && box->isChecked() != on) box->setChecked(on);
}

void SettingsPage::onOptionChanged(bool Options::*option, std::function<void()> handler)
{
    // Handlers are only added, never removed. Registering twice for one option runs both handlers.
    m_handlers.append({option, std::move(handler)});
}

bool SettingsPage::eventFilter(QObject *watched, QEvent *event)
{
    // The base class's result is returned, so pnlLogo still receives every event it is sent.
    if (watched == pnlLogo && event->type() == QEvent::Resize) FormResize();
    // Drawn when first in sight: its large letters cost a font of their own, which the first picture of the
    // window does without.
    if (watched == pnlLogo && event->type() == QEvent::Show && imgLogo->pixmap().isNull())
        imgLogo->setPixmap(logoPicture());
    return QObject::eventFilter(watched, event);
}

void SettingsPage::fitOptions()
{
    // Each call adds another stretch. adjustSize sizes the panel only for what it holds now, so
    // controls added later need another call before the panel grows.
    m_intervalRow->addStretch();
    pnlOptions->adjustSize();
}

void SettingsPage::addControl(QWidget *control)
{
    // The parent is set explicitly because pnlOptions is sized by adjustSize, not by a parent
    // layout.
    control->setParent(pnlOptions);
    m_controls->addWidget(control);
}

void SettingsPage::FormResize()
{
    // Centres the logo and the options horizontally, keeping their heights. Example: a panel 600
    // wide gives left (600 − 400) / 2 = 100; a panel 300 wide gives −50, so both start 50 pixels
    // past the left edge.
    const int left = (pnlLogo->width() - imgLogo->width()) / 2;
    imgLogo->move(left, imgLogo->y());
    pnlOptions->move(left, pnlOptions->y());
}

void SettingsPage::btnSaveIniClick()
{
    // The page only reports the click. Whatever is connected to saveRequested does the saving.
    emit saveRequested();
}

void SettingsPage::btnRestoreIniClick()
{
    emit restoreRequested();
}
