/*
 * Builds the program's main window and ties its areas together. The constructor settles the
 * folder, makes the modem engine, and builds the tab pages and the right-hand panel with one
 * object per area. It then connects those objects to each other and to the settings page, and runs
 * the start-up steps, each under its own guard, with the numbering plan and the history held back
 * until the first paint. The busy state drives the three indicator dots and decides whether a
 * close is allowed. A refused close keeps its reason under the status text until the work ends.
 */
#include "gui/shell/mainwindow.h"

#include "core/history/history.h"
#include "core/modem/modem_engine.h"
#include "core/settings/app_folder.h"
#include "core/text/cp1251.h"
#include "gui/common/display_text.h"
#include "gui/common/messages.h"
#include "gui/composer/composer.h"
#include "gui/directory/lookup_commands.h"
#include "gui/directory/phone_book_panel.h"
#include "gui/history/history_page.h"
#include "gui/history/history_texts.h"
#include "gui/history/stop_list_commands.h"
#include "gui/inbox/inbox.h"
#include "gui/inbox/phone_memory.h"
#include "gui/sending/mailing_safety.h"
#include "gui/sending/mailings.h"
#include "gui/sending/safety_dialog.h"
#include "gui/sending/sending.h"
#include "gui/shell/first_paint.h"
#include "gui/shell/settings_page.h"
#include "gui/shell/tray.h"
#include "gui/ussd/ussd_window.h"
#include "gui/views/editor_support.h"
#include "gui/views/log_view.h"
#include "gui/views/page_options.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>

namespace {

// The six pages' names must all show at the window's least width beside the panel: with the style's own room
// around each name the last one ("История") would sit behind scroll arrows, where nobody finds it.
class CompactTabs : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    // Only the tab bar gets this style, so other widgets keep the full metric.
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        // Only the horizontal room around a tab's name is halved; for example 24 becomes 12, and
        // an odd 25 also becomes 12 by integer division.
        return metric == PM_TabBarTabHSpace ? value / 2 : value;
    }
};

// Grey marks an idle indicator; each of the other three colours belongs to one kind of work (see
// showBusyIndicators).
const QColor kGrey(128, 128, 128);
const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

// The indicator is a large bold dot whose colour lives in its palette's WindowText, so
// setIndicator can recolour it without changing the text.
QLabel *makeIndicator(const char *name, QWidget *parent)
{
    auto *l = new QLabel(QStringLiteral("."), parent);
    l->setObjectName(QLatin1String(name));
    QFont f = l->font();
    f.setPixelSize(32);
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

void setIndicator(QLabel *l, const QColor &c)
{
    QPalette p = l->palette();
    // Skips setPalette when the colour is already right, as most busy changes leave two of the
    // three dots as they were.
    if (p.color(QPalette::WindowText) == c) return;
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

// The decoration beside the send button: a phone with a message bubble, drawn rather than shipped as a file.
QPixmap decorationPicture()
{
    // The same size as Image1's fixed size, so the picture fills its label without scaling.
    QPixmap pm(140, 187);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 60, 110), 3));
    p.setBrush(QColor(230, 236, 248));
    p.drawRoundedRect(QRectF(30, 8, 80, 170), 14, 14);
    p.setBrush(QColor(120, 170, 220));
    p.drawRect(QRectF(40, 30, 60, 80));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(60, 140, 20, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 200, 60));
    // The bubble reaches past the phone's right edge: x 70 to 130 against the body's 30 to 110.
    p.drawRoundedRect(QRectF(70, 45, 60, 34), 8, 8);
    p.setPen(QColor(40, 60, 110));
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(14);
    p.setFont(f);
    p.drawText(QRectF(70, 45, 60, 34), Qt::AlignCenter, QStringLiteral("SMS"));
    return pm;
}

} // namespace

Tf::Tf(const QString &folder, QWidget *parent) : QMainWindow(parent), AppFolder(folder)
{
    // An empty folder means the default one; for example "C:/sms" becomes "C:/sms/", so file names
    // can be appended directly.
    if (AppFolder.isEmpty()) AppFolder = ::appFolder();
    if (!AppFolder.endsWith(QLatin1Char('/'))) AppFolder += QLatin1Char('/');
    // The engine exists before any area is built, so engine() never returns a null reference, even
    // before a connection.
    SMS1 = new ModemEngine(this);
    watchEngine();
    buildFrame();
    wireAreas();
    // Runs last, because its steps use the pages, the areas and the connections made just above.
    FormCreate();
}

// The tray goes first of all: it follows this window's events, and the widgets destroyed after this body
// still send it their last ones. The pages and the panel go next, with the areas on them, while the busy
// state their guards (the composer's typing mark) clear still exists; the indicators they would light are
// going with them, so nothing listens any more. The engine goes before the window itself, so that its port
// is closed while the window still exists.
Tf::~Tf()
{
    delete m_tray;
    disconnect(&m_busy, nullptr, this, nullptr);
    delete takeCentralWidget();
    delete SMS1;
}

void Tf::setEngine(SmsEngine *engine)
{
    // Installing the same engine again must not delete it.
    if (engine == SMS1) return;
    // The old engine is deleted together with its connections, so only the new one is watched and
    // given the delivery reports option.
    delete SMS1;
    SMS1 = engine;
    SMS1->setParent(this);
    watchEngine();
    applyDeliveryReports();
}

void Tf::watchEngine()
{
    connect(SMS1, &SmsEngine::deliveryReported, this, &Tf::deliveryReported);
}

void Tf::deliveryReported(const DeliveryReport &report)
{
    history::History *h = history();
    // The history is null when it could not be opened, so the report is dropped; the page is
    // refreshed only when applyReport returns a non-zero count.
    if (h && h->applyReport(report) != 0) m_historyPage->historyChanged();
}

history::History *Tf::history()
{
    // The flag is set before the attempt, so a failed opening is not retried and m_history stays
    // null from then on.
    if (!m_historyOpened) {
        m_historyOpened = true;
        m_history = std::make_unique<history::History>();
        const history::OpenResult opened = m_history->open(AppFolder);
        // The object is kept only if it really opened, so callers test one pointer for both cases.
        if (!m_history->isOpen()) m_history.reset();
        // Said once: a history set aside or missing is no reason to stop sending.
        const QByteArray notice = historyOpenNotice(opened, history::History::pathIn(AppFolder));
        // An empty notice means there is nothing to tell the user.
        if (!notice.isEmpty()) {
            setTrace(notice);
            warn(notice);
        }
    }
    return m_history.get();
}

void Tf::setLookupWindow(Tf2 *window)
{
    m_lookup->setLookupWindow(window);
}

void Tf::setLookupWindow(std::function<Tf2 *()> window)
{
    m_lookup->setLookupWindow(std::move(window));
}

void Tf::runStartupStep(const char *name, const std::function<void()> &step)
{
    // Each loading step stands on its own: one that fails must not keep the later ones from running.
    try {
        step();
    } catch (const std::exception &) {
        // Every exception type is caught in the same way; the names collect in order and
        // failedStartupSteps() reports them.
        m_failedSteps << QLatin1String(name);
    } catch (...) {
        m_failedSteps << QLatin1String(name);
    }
}

void Tf::FormCreate()
{
    // Brings the client page forward first, so the first picture shows it whatever page was last
    // set.
    runStartupStep("frame", [this] { PC->setCurrentWidget(TS1); });
    runStartupStep("LoadPhoneBook", [this] { m_phoneBook->LoadPhoneBook(); });
    runStartupStep("ReadIni", [this] { ReadIni(); });
    runStartupStep("ShowSendLimit", [this] {
        m_sending->ShowSendLimit();
        m_sending->ShowSentCount();
    });
    // Placed after ReadIni in the order, so the handler runs on the options as loaded.
    runStartupStep("magnet", [this] { m_pageOptions->cbGlueClick(); });
    runStartupStep("UpdateComposerStats", [this] { m_composer->UpdateComposerStats(); });
    // The numbering plan serves only the two lookup commands, which load it themselves when used first;
    // the phone book stays above, as the first picture shows its first name and number.
    afterFirstPaint(this, [this] {
        runStartupStep("LoadNumberingPlan", [this] { m_lookup->LoadNumberingPlan(); });
        // The history opens here or at the first delivery report, whichever comes first; the flag
        // inside history() makes the second call a no-op.
        runStartupStep("OpenHistory", [this] { history(); });
    });
}

void Tf::buildFrame()
{
    setObjectName(QStringLiteral("f"));
    setWindowTitle(QStringLiteral("   "));
    // The initial size equals the minimum, so the window starts at the smallest size the layout
    // was fitted to.
    setMinimumSize(800, 595);
    setMaximumSize(1600, 1200);
    resize(800, 595);

    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);

    PC = new QTabWidget(central);
    PC->setObjectName(QStringLiteral("PC"));
    // Built on the application's current style by name and made a child of the tab widget, so it
    // is deleted with it.
    auto *tabStyle = new CompactTabs(QApplication::style()->name());
    tabStyle->setParent(PC);
    PC->tabBar()->setStyle(tabStyle);
    row->addWidget(PC, 1);

    auto *pnlOption = new QWidget(central);
    pnlOption->setObjectName(QStringLiteral("pnlOption"));
    // At the least width 800 this leaves the tabs about 572 pixels: 800 minus 216, the 8 pixels of
    // margins and the 4 of spacing.
    pnlOption->setFixedWidth(216);
    row->addWidget(pnlOption);
    setCentralWidget(central);

    // ---- the right-hand panel: the send controls around the busy indicators, the status and the notice ----
    auto *col = new QVBoxLayout(pnlOption);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    Image1 = new QLabel(pnlOption);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(140, 187);
    Image1->setPixmap(decorationPicture());
    col->addWidget(Image1, 0, Qt::AlignHCenter);
    auto *sendControls = new QVBoxLayout;
    sendControls->setSpacing(6);
    col->addLayout(sendControls);

    // The stretches on both sides keep the three dots centred in the panel.
    auto *dots = new QHBoxLayout;
    dots->setSpacing(0);
    lblR = makeIndicator("lblR", pnlOption);
    lblD = makeIndicator("lblD", pnlOption);
    lblS = makeIndicator("lblS", pnlOption);
    dots->addStretch();
    dots->addWidget(lblR);
    dots->addWidget(lblD);
    dots->addWidget(lblS);
    dots->addStretch();
    col->addLayout(dots);

    auto *tracePanel = new QFrame(pnlOption);
    tracePanel->setObjectName(QStringLiteral("pnlTrace"));
    tracePanel->setFrameShape(QFrame::StyledPanel);
    tracePanel->setMinimumSize(195, 120);
    auto *traceLayout = new QVBoxLayout(tracePanel);
    traceLayout->setContentsMargins(6, 6, 6, 6);
    lblTrace = new QLabel(tracePanel);
    lblTrace->setObjectName(QStringLiteral("lblTrace"));
    lblTrace->setWordWrap(true);
    lblTrace->setTextFormat(Qt::PlainText);
    lblTrace->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    traceLayout->addWidget(lblTrace);
    // Stretch factor 1: the status panel takes whatever height the other controls leave.
    col->addWidget(tracePanel, 1);
    // The status is held as bytes, so the ready message goes through cp1251::fromUtf8 first.
    setTrace(cp1251::fromUtf8(msg::kReady));

    lblNotice = new QLabel(pnlOption);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblNotice->setWordWrap(true);
    lblNotice->setFrameShape(QFrame::Box);
    lblNotice->setStyleSheet(QStringLiteral("background:#ffffe1;color:black;padding:4px"));
    // Hidden until the tray, which receives this label below, shows a notice in it.
    lblNotice->hide();
    col->addWidget(lblNotice);
    auto *stopControls = new QVBoxLayout;
    col->addLayout(stopControls);

    // ---- the pages, each filled by its areas ----
    const auto page = [](const char *name) {
        // Pages are made without a parent; addTab below gives them to the tab widget, which then
        // owns them.
        auto *w = new QWidget;
        w->setObjectName(QLatin1String(name));
        return w;
    };
    TS1 = page("TS1");
    TS2 = page("TS2");
    TS3 = page("TS3");
    TS6 = page("TS6");
    TS5 = page("TS5");
    TS7 = page("TS7");

    // The areas are made in order of need: each one takes references to those made before it, for
    // example Inbox to the phone book and the settings page's interval row, and PhoneMemory to
    // Inbox.
    m_settingsPage = new SettingsPage(TS5);
    m_log = new LogView(*this, TS6);
    auto *client = new QVBoxLayout(TS1);
    client->setContentsMargins(4, 4, 4, 4);
    auto *incoming = new QVBoxLayout;
    incoming->setContentsMargins(0, 0, 0, 0);
    client->addLayout(incoming, 2);
    m_phoneBook = new PhoneBookPanel(*this, TS1, client);
    m_composer = new Composer(*this, TS1, client);
    m_inbox = new Inbox(*this, *m_phoneBook, TS1, incoming, m_settingsPage->intervalRow());
    m_phoneMemory = new PhoneMemory(*this, *m_inbox, TS1, incoming);
    m_ussd = new UssdCommands(*this, *m_inbox, *m_phoneBook, *this);
    // Sizing the settings column measures every option's caption: done when its page first comes forward.
    onFirstShow(TS5, [this] { m_settingsPage->fitOptions(); });
    m_sending = new Sending(*this, *m_composer, *m_phoneBook, *m_log, pnlOption, sendControls, stopControls);
    m_mailings = new Mailings(*this, *m_sending, *m_log, TS2, TS3);

    // The order of addTab sets the tab order, so Statistics (TS6) stands before Settings (TS5).
    PC->addTab(TS1, QStringLiteral("SMS-клиент"));
    PC->addTab(TS2, QStringLiteral("Рассылка (режим 1)"));
    PC->addTab(TS3, QStringLiteral("Рассылка (режим 2)"));
    PC->addTab(TS6, QStringLiteral("Статистика"));
    PC->addTab(TS5, QStringLiteral("Настройки"));
    m_historyPage = new HistoryPage(*this, *m_phoneBook, TS7);
    // The history tab is added last, and its tooltip is set on the index that addTab returns.
    PC->setTabToolTip(PC->addTab(TS7, QString::fromUtf8(msg::kHistoryTab)),
                      QString::fromUtf8(msg::kHistoryTabTip));

    // The mailings' safety: its rules, the stop-list's commands and the options' dialog.
    m_safety = new MailingSafety(*this, *m_sending, *m_log, this);
    m_mailings->setSafety(m_safety);
    m_sending->setSafety(m_safety);
    // Its parent owns it, so no pointer is kept.
    new StopListCommands(*this, *m_inbox, *m_historyPage, *m_log, this);
    auto *btnMailingSafety = new QPushButton(QString::fromUtf8(msg::kSafetyButton));
    btnMailingSafety->setObjectName(QStringLiteral("btnMailingSafety"));
    m_settingsPage->addControl(btnMailingSafety);
    connect(btnMailingSafety, &QPushButton::clicked, this, [this] {
        // A modal dialog on the settings file in the program's folder, made anew on each click.
        SafetyDialog dialog(settingsFilePath(appFolder()), this);
        dialog.exec();
    });

    // The settings page is not in the list, so it is the one page that can never be switched off.
    m_pageOptions = new PageOptions(*this, *this, PC, {TS1, TS2, TS3, TS6, TS7});
    m_lookup = new LookupCommands(*this, *m_phoneBook, *this);
    m_tray = new Tray(*this, lblNotice);
}

void Tf::wireAreas()
{
    // The indicators change with the state itself: nothing polls it while the program is idle.
    connect(&m_busy, &BusyState::changed, this, &Tf::busyChanged);
    // The first state is shown at once; the connection above only reacts to later changes.
    showBusyIndicators();

    SettingsPage &settings = *m_settingsPage;
    // Each option's change goes straight to the area that acts on it, in the same form as a click
    // on its checkbox.
    settings.onOptionChanged(&Options::AutoReceive, [this] { m_inbox->cbAutoReceiveClick(); });
    settings.onOptionChanged(&Options::InfoAboutReceivedSMS, [this] { m_inbox->cbReceivedSMSClick(); });
    settings.onOptionChanged(&Options::SMSClient, [this] { m_pageOptions->cb_enable_TS1Click(); });
    settings.onOptionChanged(&Options::SendSMSMode1, [this] { m_pageOptions->cb_enable_TS2Click(); });
    settings.onOptionChanged(&Options::SendSMSMode2, [this] { m_pageOptions->cb_enable_TS3Click(); });
    settings.onOptionChanged(&Options::Statistics, [this] { m_pageOptions->cb_enable_TS6Click(); });
    settings.onOptionChanged(&Options::Glue, [this] { m_pageOptions->cbGlueClick(); });
    settings.onOptionChanged(&Options::History, [this] { m_pageOptions->cb_enable_TS7Click(); });
    settings.onOptionChanged(&Options::DeliveryReports, [this] { applyDeliveryReports(); });
    connect(&settings, &SettingsPage::saveRequested, this, &Tf::saveSettings);
    connect(&settings, &SettingsPage::restoreRequested, this, &Tf::restoreSettings);

    connect(m_inbox, &Inbox::lookupRequested, m_lookup, &LookupCommands::N1_1_OperatorClick);
    connect(m_inbox, &Inbox::messagesRead, m_safety, &MailingSafety::messagesRead);
    connect(m_phoneBook, &PhoneBookPanel::nameChosen, m_composer, &Composer::focusMemo);
    m_sending->setMailingSends(
        [this](const SendContext &context) { m_mailings->SendListMailing(context); },
        [this](const SendContext &context) { m_mailings->SendPersonalMailing(context); });
    connect(m_mailings, &Mailings::listLoaded, m_sending, &Sending::enableSendButton);
    connect(m_pageOptions, &PageOptions::personalMailingEntered, m_mailings, &Mailings::PrepareTemplates);
    connect(m_sending, &Sending::saveSettings, this, &Tf::WriteIni);
    connect(m_tray, &Tray::minimized, m_inbox, &Inbox::trayMinimized);
    connect(m_tray, &Tray::seen, m_inbox, &Inbox::allSeen);
    // Each with the page's area as context: the tabs still change while the pages go with the window.
    connect(PC, &QTabWidget::currentChanged, m_mailings, [this] {
        // Fires on every tab change, but only entering either mailing page prepares it.
        if (PC->currentWidget() == TS2 || PC->currentWidget() == TS3) m_mailings->pageEntered();
    });
    connect(PC, &QTabWidget::currentChanged, m_historyPage, [this] {
        if (PC->currentWidget() == TS7) m_historyPage->pageEntered();
    });
    connect(m_historyPage, &HistoryPage::replyRequested, this, [this] {
        // Switches to the client page only if its tab is shown; the composer's memo gets the focus
        // either way.
        if (PC->isTabVisible(PC->indexOf(TS1))) PC->setCurrentWidget(TS1);
        m_composer->focusMemo();
    });
    // Ctrl+F: the history's search, from any page where the history's page is shown.
    acHistorySearch = new QAction(QString::fromUtf8(msg::kHistorySearchCommand), this);
    acHistorySearch->setObjectName(QStringLiteral("acHistorySearch"));
    acHistorySearch->setShortcut(QKeySequence::Find);
    // Works from any widget in this window, not only from the history page.
    acHistorySearch->setShortcutContext(Qt::WindowShortcut);
    addAction(acHistorySearch);
    m_historyPage->setSearchAction(acHistorySearch);
    connect(acHistorySearch, &QAction::triggered, this, [this] {
        // With the history tab hidden, the shortcut does nothing.
        if (!PC->isTabVisible(PC->indexOf(TS7))) return;
        PC->setCurrentWidget(TS7);
        m_historyPage->focusSearch();
    });

    // The default dialogs; anything that sets these members replaces them.
    OpenDialog1 = [this] {
        return QFileDialog::getOpenFileName(this, QString(), AppFolder,
                                            QString::fromUtf8(msg::kTextFilesFilter));
    };
    SaveDialog1 = [this] {
        return QFileDialog::getSaveFileName(this, QString(), AppFolder,
                                            QString::fromUtf8(msg::kTextFilesFilter), nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    };
}

void Tf::setTrace(const QByteArray &text)
{
    m_trace = text;
    showTrace();
}

void Tf::showTrace()
{
    // A refused close stays under whatever the running work writes next, until that work ends: the work's
    // next line would otherwise replace it before anyone has read it.
    QByteArray shown = m_trace;
    // The refusal is added only when it is not already the status itself; for example, status
    // "sending 3 of 10" and refusal R give "sending 3 of 10", a blank line, then R.
    if (!m_closeRefusal.isEmpty() && m_trace != m_closeRefusal) shown += "\n\n" + m_closeRefusal;
    lblTrace->setText(displayText(shown));
}

void Tf::busyChanged()
{
    showBusyIndicators();
    // Only sending, reading and deleting hold a close, so the refusal goes once all three have
    // ended, whatever other busy state remains.
    if (!m_closeRefusal.isEmpty() && !m_busy.isSending() && !m_busy.isReading() && !m_busy.isDeleting()) {
        m_closeRefusal.clear();
        showTrace();
    }
}

void Tf::warn(const QByteArray &text)
{
    // A modal warning with a single Yes button, made anew for each call.
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(msg::kWarningTitle), displayText(text),
                    QMessageBox::Yes, this);
    box.setObjectName(QStringLiteral("warning"));
    box.exec();
}

const Options &Tf::options() const
{
    return m_settingsPage->options();
}

void Tf::setOption(bool Options::*option, bool on)
{
    m_settingsPage->setOption(option, on);
}

Page Tf::currentPage() const
{
    const QWidget *page = PC->currentWidget();
    if (page == TS2) return Page::ListMailing;
    if (page == TS3) return Page::PersonalMailing;
    if (page == TS6) return Page::Statistics;
    if (page == TS5) return Page::Settings;
    if (page == TS7) return Page::History;
    // Any other widget, the client page included, counts as the client page.
    return Page::Client;
}

QString Tf::askOpenFileName()
{
    // An unset dialog answers like a cancel: an empty name.
    return OpenDialog1 ? OpenDialog1() : QString();
}

QString Tf::askSaveFileName()
{
    return SaveDialog1 ? SaveDialog1() : QString();
}

bool Tf::inTray() const
{
    return m_tray->InTray();
}

void Tf::showTrayBalloon(const QByteArray &text)
{
    m_tray->showTrayBalloon(text);
}

void Tf::tellArrival(const ArrivalNews &news, const QByteArray &balloon)
{
    m_tray->tellArrival(news, balloon);
}

QList<QByteArray> Tf::balloonTexts() const
{
    return m_tray->BalloonTexts;
}

void Tf::setBalloonTimeout(int ms)
{
    m_tray->BalloonTimeoutMs = ms;
}

void Tf::startAutomaticCheck()
{
    // Starts only when the option is on; otherwise the connection leaves the inbox alone.
    if (options().AutoReceive) m_inbox->startCheckingNow();
}

void Tf::showBusyIndicators()
{
    // Deleting shows yellow, sending red and reading blue, each grey when idle.
    setIndicator(lblD, m_busy.isDeleting() ? kYellow : kGrey);
    setIndicator(lblS, m_busy.isSending() ? kRed : kGrey);
    setIndicator(lblR, m_busy.isReading() ? kBlue : kGrey);
}

bool Tf::FormCloseQuery()
{
    bool canClose = true;
    if (m_busy.isSending() || m_busy.isReading() || m_busy.isDeleting()) {
        canClose = false;
        QByteArray message;
        if (m_busy.isSending()) message = cp1251::fromUtf8(msg::kCloseWhileSending);
        if (m_busy.isReading()) message = cp1251::fromUtf8(msg::kCloseWhileReading);
        // Later checks overwrite earlier ones, so with sending and deleting both running the
        // deleting message is the one shown.
        if (m_busy.isDeleting()) message = cp1251::fromUtf8(msg::kCloseWhileDeleting);
        m_closeRefusal = message;
        setTrace(message);
        // A window hidden in the tray gets the reason in a balloon as well.
        if (inTray()) showTrayBalloon(message);
    }
    // Lets pending events, the status label's repaint among them, run before the answer is
    // returned.
    QCoreApplication::processEvents();
    return canClose;
}

void Tf::FormClose()
{
    views::guarded([&] { WriteCounters(); });
}

void Tf::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        // An ignored event keeps the window open, and FormClose does not run.
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void Tf::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The settings page refits its layout on each resize of the window.
    m_settingsPage->FormResize();
}
