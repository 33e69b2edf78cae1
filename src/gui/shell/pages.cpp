// The controls of the five pages. Only layout lives here; each page's behaviour lives with its subsystem.
#include "gui/shell/mainwindow.h"
#include "gui/shell/number_field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Sets the object name and returns the same pointer, so a widget can be created, named and stored
// in one expression. The name is Latin-1, so only plain ASCII names are passed in.
template <class T> T *named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Rows of one size, as wide as the widest line the list was given. Rows of one size let a list of 100,000
// lines lay out at once; but the view gives every row the size of one sample line, which would cut longer
// lines and keep the horizontal scroll bar short of their ends.
class WidestLineDelegate : public QStyledItemDelegate
{
public:
    // The delegate's parent is the list, so it is deleted with the list. The metrics come from the
    // list's font as it is now; a font set on the list later is not seen by the measurements.
    explicit WidestLineDelegate(QListWidget *list) : QStyledItemDelegate(list), m_metrics(list->font())
    {
        // -1 marks a letter whose advance has not been measured yet; width() fills each entry the
        // first time that letter appears.
        m_advances.fill(-1);
        // The list's own model: rows added, edited or cleared through the QListWidget all come
        // through these signals.
        QAbstractItemModel *model = list->model();
        // Widens m_widest to the widest line in rows first..last, inclusive. m_widest only grows
        // here, so removing the widest row leaves the width as it was.
        const auto measure = [this, model](int first, int last) {
            for (int row = first; row <= last; ++row)
                m_widest = std::max(m_widest, width(model->index(row, 0).data().toString()));
        };
        // Added rows are measured once, when they arrive; with 100,000 lines added at once, that
        // is one pass over the new rows.
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [measure](const QModelIndex &, int first, int last) { measure(first, last); });
        // An edited line may now be the widest, so the rows in the changed range are measured
        // again.
        connect(model, &QAbstractItemModel::dataChanged, this,
                [measure](const QModelIndex &from, const QModelIndex &to) { measure(from.row(), to.row()); });
        // After a reset the width starts over from zero; the rows added afterwards set it again
        // through rowsInserted.
        connect(model, &QAbstractItemModel::modelReset, this, [this] { m_widest = 0; });
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // A few pixels more than measured: the view draws a line a little narrower than its row.
        size.rwidth() += std::max(0, m_widest + 8 - width(index.data().toString()));
        return size;
    }

private:
    // The sum of the letters' widths, each letter measured once: measuring every line as a whole would take
    // seconds on a long list.
    int width(const QString &text) const
    {
        // Advances are summed as fractions and rounded only once at the end, so the rounding error
        // does not add up letter by letter.
        qreal sum = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            // Only code units below 0x500 have a slot in the table; any other letter is measured
            // on every call and is not cached.
            if (u < m_advances.size()) {
                // The first time a letter is seen, its advance is measured and stored. The table
                // is mutable because this is done from const methods.
                if (m_advances[u] < 0) m_advances[u] = m_metrics.horizontalAdvance(c);
                sum += m_advances[u];
            } else {
                sum += m_metrics.horizontalAdvance(c);
            }
        }
        // Rounded up so the row never comes out narrower than the text. Example: 7.2 + 7.2 + 3.5 =
        // 17.9 gives 18.
        return int(std::ceil(sum));
    }

    // Fractional metrics, so that the per-letter advances can be summed without losing pixels
    // along the way.
    QFontMetricsF m_metrics;
    mutable std::array<qreal, 0x500> m_advances; // Latin and Cyrillic
    // The widest line seen since the last reset, in whole pixels. It is zero for an empty list,
    // which then adds only the 8 in sizeHint.
    int m_widest = 0;
};

// Builds every list of the pages the same way: uniform rows sized by WidestLineDelegate, one
// selected line at most, and a right-click that emits customContextMenuRequested instead of
// showing a default menu.
QListWidget *makeList(QWidget *parent, const char *name)
{
    auto *lb = named(new QListWidget(parent), name);
    lb->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Uniform sizes are what make the delegate's single width matter: the view asks for one size
    // hint and uses it for every row.
    lb->setUniformItemSizes(true);
    lb->setItemDelegate(new WidestLineDelegate(lb));
    lb->setSelectionMode(QAbstractItemView::SingleSelection);
    lb->setContextMenuPolicy(Qt::CustomContextMenu);
    return lb;
}

// A read-only, right-aligned number field that starts at "0". The width is capped at 70, so these
// fields do not stretch with the page.
QLineEdit *makeFigure(QWidget *parent, const char *name)
{
    auto *e = named(new QLineEdit(QStringLiteral("0"), parent), name);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    e->setMaximumWidth(70);
    return e;
}

QPlainTextEdit *makeMemo(QWidget *parent, const char *name)
{
    auto *m = named(new QPlainTextEdit(parent), name);
    // No wrapping keeps each typed line on one visual line, and long ones scroll sideways. The
    // custom menu policy keeps the built-in edit menu from appearing once attachMenu connects a
    // menu of its own.
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setContextMenuPolicy(Qt::CustomContextMenu);
    return m;
}

// Adds the named items of a pop-up menu; "-" is a separator.
QMenu *makeMenu(QWidget *owner, const char *name,
                std::initializer_list<std::pair<const char *, const char *>> items)
{
    // The menu is parented to the owner passed in, not to the widget it pops up over. Each entry
    // is a pair of an object name and a caption.
    auto *menu = named(new QMenu(owner), name);
    for (const auto &[item, caption] : items) {
        // The caption, not the name, selects a separator. The separator still gets its object
        // name, so every entry can be found by name.
        if (QByteArray(caption) == "-") {
            menu->addSeparator()->setObjectName(QLatin1String(item));
            continue;
        }
        // Captions are UTF-8, the encoding of this source file's Cyrillic literals.
        menu->addAction(QString::fromUtf8(caption))->setObjectName(QLatin1String(item));
    }
    return menu;
}

// Shows the menu at the clicked point. The point arrives in the widget's own coordinates, and
// popup() wants screen coordinates, hence mapToGlobal. Using the menu as the connection's context
// means the connection goes away if the menu is deleted.
void attachMenu(QWidget *w, QMenu *menu)
{
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(w, &QWidget::customContextMenuRequested, menu,
                     [w, menu](const QPoint &pos) { menu->popup(w->mapToGlobal(pos)); });
}

// Draws the 400×60 banner: a horizontal gradient in a rounded rectangle with the caption centred
// in bold white. The size matches the fixed size its label gets on the settings page.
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

void Tf::buildPageTS1()
{
    // Each page is created without a parent. addTab reparents it to PC, and the order of the
    // buildPage calls sets the order of the tabs.
    TS1 = named(new QWidget, "TS1");
    PC->addTab(TS1, QStringLiteral("SMS-клиент"));
    auto *col = new QVBoxLayout(TS1);
    col->setContentsMargins(4, 4, 4, 4);

    lbInputMessages = makeList(TS1, "lbInputMessages");
    lbInputMessages->setMinimumHeight(100);
    // Stretch 2 for the list and 3 for the message memo below it: spare height is split between
    // them 2:3.
    col->addWidget(lbInputMessages, 2);
    pmTS1_1 = makeMenu(this, "pmTS1_1",
                       {{"N1_1_Check", "Получить входящие сообщения"},
                        {"N1_1_Operator", "Определить оператора"},
                        {"N7", "-"},
                        {"N1_1_Copy", "Копировать выделенное сообщение в буфер"},
                        {"N1_1_CopyAll", "Копировать все сообщения в буфер"},
                        {"N1_1_Save", "Сохранить все сообщения в файл"},
                        {"N14", "-"},
                        {"N1_1_Delete", "Удалить выбранное сообщение"},
                        {"N1_1_Clear", "Удалить все сообщения"}});
    // The menu comes from makeMenu, parented to the window, so it outlives nothing it is attached
    // to.
    attachMenu(lbInputMessages, pmTS1_1);

    Panel6 = named(new QWidget(TS1), "Panel6");
    auto *phoneRow = new QGridLayout(Panel6);
    phoneRow->setContentsMargins(0, 0, 0, 0);
    auto *phoneLabel = new QLabel(QStringLiteral("Номер телефона:"), Panel6);
    QFont bold = phoneLabel->font();
    bold.setBold(true);
    phoneLabel->setFont(bold);
    edtPhone = named(new QLineEdit(Panel6), "edtPhone");
    edtPhone->setMaxLength(20);
    edtPhone->setAlignment(Qt::AlignRight);
    edtPhone->setFont(bold);
    // The validator accepts only digits, '+', spaces and '-', and it also accepts an empty field.
    // Together with the limit of 20, a typed number can never exceed 20 of those characters.
    edtPhone->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[+0-9 \\-]*")), edtPhone));
    cmbNames = named(new QComboBox(Panel6), "cmbNames");
    cmbNames->setEditable(true);
    // Editable, but typed text is never added as a new item; the combo box's items come only from
    // code.
    cmbNames->setInsertPolicy(QComboBox::NoInsert);
    cmbNames->setMinimumWidth(180);
    cbSortByName = named(new QCheckBox(QStringLiteral("Сортировка"), Panel6), "cbSortByName");
    phoneRow->addWidget(phoneLabel, 0, 0);
    phoneRow->addWidget(new QLabel(QStringLiteral("Имя абонента:"), Panel6), 0, 1);
    phoneRow->addWidget(edtPhone, 1, 0);
    phoneRow->addWidget(cmbNames, 1, 1);
    phoneRow->addWidget(cbSortByName, 1, 2);
    // Labels sit in row 0 and fields in row 1. Column 1 takes all the spare width, so the name
    // combo box grows while the phone field and the check box keep their size.
    phoneRow->setColumnStretch(1, 1);
    col->addWidget(Panel6);
    pmTS_1_3 = makeMenu(this, "pmTS_1_3", {{"N8", "Определить оператора"}});
    // This menu is attached to the whole panel, so a right-click anywhere on the phone row that no
    // child handles opens it.
    attachMenu(Panel6, pmTS_1_3);

    auto *stats = new QHBoxLayout;
    auto *figures = new QFormLayout;
    figures->setContentsMargins(0, 0, 0, 0);
    edtLen = makeFigure(TS1, "edtLen");
    edtKol_mes = makeFigure(TS1, "edtKol_mes");
    figures->addRow(QStringLiteral("Осталось символов:"), edtLen);
    figures->addRow(QStringLiteral("Количество SMS:"), edtKol_mes);
    stats->addLayout(figures);
    auto *total = named(new QGroupBox(QStringLiteral("Общее количество SMS: "), TS1), "gbAllSMS");
    auto *totalLayout = new QVBoxLayout(total);
    lblAllSMS = named(new QLabel(QStringLiteral("0"), total), "lblAllSMS");
    QFont big = lblAllSMS->font();
    big.setBold(true);
    // The total is shown 6 points larger than the group box's font.
    big.setPointSize(big.pointSize() + 6);
    lblAllSMS->setFont(big);
    lblAllSMS->setAlignment(Qt::AlignCenter);
    totalLayout->addWidget(lblAllSMS);
    stats->addWidget(total);
    rgTextAsSMS = named(new QGroupBox(QStringLiteral(" Строки учитывать как: "), TS1), "rgTextAsSMS");
    auto *modeLayout = new QVBoxLayout(rgTextAsSMS);
    modeLayout->setSpacing(0);
    rgTextAsSMSSeparate = named(new QRadioButton(QStringLiteral("Разные SMS"), rgTextAsSMS), "rgTextAsSMS_0");
    rgTextAsSMSOne =
        named(new QRadioButton(QStringLiteral("Части одного SMS"), rgTextAsSMS), "rgTextAsSMS_1");
    // The two buttons are siblings in one group box, so they are mutually exclusive. Separate SMS
    // is the starting choice.
    rgTextAsSMSSeparate->setChecked(true);
    modeLayout->addWidget(rgTextAsSMSSeparate);
    modeLayout->addWidget(rgTextAsSMSOne);
    stats->addWidget(rgTextAsSMS);
    col->addLayout(stats);

    memMessages = makeMemo(TS1, "memMessages");
    // Both scroll bars are always shown, so the memo's text area keeps the same size whether or
    // not its text overflows.
    memMessages->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memMessages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    col->addWidget(memMessages, 3);

    auto *signRow = new QHBoxLayout;
    cbSign = named(new QCheckBox(QStringLiteral(" Подпись:"), TS1), "cbSign");
    edtSign = named(new QLineEdit(TS1), "edtSign");
    signRow->addWidget(cbSign);
    // Stretch 1 gives all of the row's spare width to the signature field.
    signRow->addWidget(edtSign, 1);
    col->addLayout(signRow);
}

void Tf::buildPageTS2()
{
    TS2 = named(new QWidget, "TS2");
    PC->addTab(TS2, QStringLiteral("Рассылка (режим 1)"));
    // The list gets the page's full width: its lines are whole messages.
    auto *col = new QVBoxLayout(TS2);
    auto *stats = named(new QGroupBox(QStringLiteral(" Статистика: "), TS2), "gbStat2");
    auto *figures = new QHBoxLayout(stats);
    edtKolMes_Mode2 = makeFigure(stats, "edtKolMes_Mode2");
    edtKol_mes_mode2 = makeFigure(stats, "edtKol_mes_mode2");
    figures->addWidget(new QLabel(QStringLiteral("Количество сообщений:"), stats));
    figures->addWidget(edtKolMes_Mode2);
    figures->addSpacing(16);
    figures->addWidget(new QLabel(QStringLiteral("Общее количество SMS:"), stats));
    figures->addWidget(edtKol_mes_mode2);
    // The stretch keeps both figures at the left edge instead of spreading them across the group
    // box.
    figures->addStretch();
    col->addWidget(stats);
    LB = makeList(TS2, "LB");
    // Stretch 1 gives the list all of the page's spare height below the statistics box.
    col->addWidget(LB, 1);
    pmTS2_1 = makeMenu(this, "pmTS2_1",
                       {{"N2_1_Clear", "Очистить"},
                        {"N2_1_Load", "Загрузить"},
                        {"N2_1_Save", "Сохранить"},
                        {"N2_1_Sep1", "-"},
                        {"N2_1_Sorted", "Сортировка списка"},
                        {"N2_1_Delete", "Удалить строку"},
                        {"N2_1_Sep2", "-"},
                        {"N2_1_Compress", "Сжать"},
                        {"N2_1_Rus2Tr", "Русский -> Translit"}});
    attachMenu(LB, pmTS2_1);
}

void Tf::buildPageTS3()
{
    TS3 = named(new QWidget, "TS3");
    PC->addTab(TS3, QStringLiteral("Рассылка (режим 2)"));
    // The list and its figures on top, the two templates under them at full width: their captions are too
    // long to share a row with the list at the window's smallest size.
    auto *col = new QVBoxLayout(TS3);
    // The list takes the row's spare width. The stretch in the side column pins the statistics box
    // to the top next to the list.
    auto *row = new QHBoxLayout;
    LB2 = makeList(TS3, "LB2");
    row->addWidget(LB2, 1);
    auto *side = new QVBoxLayout;
    auto *stats = named(new QGroupBox(QStringLiteral(" Статистика: "), TS3), "gbStat3");
    auto *form = new QFormLayout(stats);
    edtKolMes_Mode3 = makeFigure(stats, "edtKolMes_Mode3");
    edtKol_mes_mode3 = makeFigure(stats, "edtKol_mes_mode3");
    form->addRow(QStringLiteral("Количество сообщений:"), edtKolMes_Mode3);
    form->addRow(QStringLiteral("Общее количество SMS:"), edtKol_mes_mode3);
    side->addWidget(stats);
    side->addStretch();
    row->addLayout(side);
    // The list row and the two template boxes each get stretch 1, so spare height is split between
    // them in thirds.
    col->addLayout(row, 1);
    auto *personal = named(
        new QGroupBox(QStringLiteral(" Персональное сообщение (отправляется, если УКАЗАНО имя получателя): "),
                      TS3),
        "gbPersonal");
    auto *pl = new QVBoxLayout(personal);
    mem1_IsName = makeMemo(personal, "mem1_IsName");
    pl->addWidget(mem1_IsName);
    col->addWidget(personal, 1);
    auto *general =
        named(new QGroupBox(
                  QStringLiteral(" Общее сообщение (отправляется, если НЕ УКАЗАНО имя получателя): "), TS3),
              "gbGeneral");
    auto *gl = new QVBoxLayout(general);
    mem2_NoName = makeMemo(general, "mem2_NoName");
    gl->addWidget(mem2_NoName);
    col->addWidget(general, 1);
    pmTS3_1 = makeMenu(this, "pmTS3_1",
                       {{"N3_1_Clear", "Очистить"},
                        {"N3_1_Load", "Загрузить"},
                        {"N3_1_Save", "Сохранить"},
                        {"N3_1_Sep1", "-"},
                        {"N3_1_Sort", "Сортировка списка"},
                        {"N3_1_Delete", "Удалить строку"},
                        {"N3_1_Sep2", "-"},
                        {"N3_1_Rus2Tr", "Русский -> Translit"}});
    attachMenu(LB2, pmTS3_1);
    pmTS3_2 = makeMenu(this, "pmTS3_2",
                       {{"N3_2_Clear", "Очистить"},
                        {"N3_2_Load", "Загрузить"},
                        {"N3_2_Save", "Сохранить"},
                        {"N3_2_Sep", "-"},
                        {"N3_2_Compress", "Сжать текст"},
                        {"N3_2_Rus2Tr", "Русский -> Translit"}});
    attachMenu(mem1_IsName, pmTS3_2);
    pmTS3_3 = makeMenu(this, "pmTS3_3",
                       {{"N3_3_Clear", "Очистить"},
                        {"N3_3_Load", "Загрузить"},
                        {"N3_3_Save", "Сохранить"},
                        {"N3_3_Sep", "-"},
                        {"N3_3_Compress", "Сжать текст"},
                        {"N3_3_Rus2Tr", "Русский -> Translit"}});
    attachMenu(mem2_NoName, pmTS3_3);
}

void Tf::buildPageTS6()
{
    TS6 = named(new QWidget, "TS6");
    PC->addTab(TS6, QStringLiteral("Статистика"));
    auto *col = new QVBoxLayout(TS6);
    LB_Log = makeList(TS6, "LB_Log");
    // This overrides makeList's single selection: log lines cannot be selected at all.
    LB_Log->setSelectionMode(QAbstractItemView::NoSelection);
    col->addWidget(LB_Log);
    pmTS6 = makeMenu(this, "pmTS6", {{"N6_Clear", "Очистить"}, {"N6_Save", "Сохранить лог"}});
    attachMenu(LB_Log, pmTS6);
}

void Tf::buildPageTS5()
{
    TS5 = named(new QWidget, "TS5");
    PC->addTab(TS5, QStringLiteral("Настройки"));
    // No margins, so the logo panel fills the whole tab.
    auto *outer = new QVBoxLayout(TS5);
    outer->setContentsMargins(0, 0, 0, 0);
    // The logo and the options panel are children of pnlLogo placed with move(), not with a
    // layout. The filter sends pnlLogo's events to this window's eventFilter, so it can reposition
    // them when the panel changes size.
    pnlLogo = named(new QWidget(TS5), "pnlLogo");
    outer->addWidget(pnlLogo);
    pnlLogo->installEventFilter(this);

    imgLogo = named(new QLabel(pnlLogo), "imgLogo");
    imgLogo->setPixmap(logoPicture());
    imgLogo->setFixedSize(400, 60);
    // 6 pixels from the top. The options start at 70: the 60-pixel logo height plus a 4-pixel gap
    // below it.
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

    // Adds a captioned group box to the options column and returns its layout. It captures col and
    // pnlOptions by reference, so it is only usable inside this method.
    auto group = [&](const char *name, const char *caption) {
        auto *g = named(new QGroupBox(QString::fromUtf8(caption), pnlOptions), name);
        auto *l = new QVBoxLayout(g);
        l->setContentsMargins(8, 2, 8, 4);
        l->setSpacing(1);
        col->addWidget(g);
        return l;
    };
    auto check = [](QVBoxLayout *l, const char *name, const char *caption) {
        // The check box's parent is the widget that owns the layout, which is the group box
        // created by group().
        auto *c = named(new QCheckBox(QString::fromUtf8(caption), l->parentWidget()), name);
        l->addWidget(c);
        return c;
    };

    auto *incoming = group("gbIncoming", " Входящие сообщения ");
    cbAutoReceive = check(incoming, "cbAutoReceive", "  Автоматическая проверка");
    auto *intervalRow = new QHBoxLayout;
    // The label and the field are created without a parent. They are reparented once intervalRow
    // is added to the group's layout.
    intervalRow->addWidget(named(new QLabel(QStringLiteral("Интервал проверки, секунд: ")), "Label16"));
    edtInterval = named(new QLineEdit, "edtInterval");
    // The settings file may give any 32-bit interval up to the longest check (one below the shortest is
    // raised at the next check): room for all of them, so none is shown cut, and a sign may be typed so that
    // every value the field can show can also be edited.
    edtInterval->setMaxLength(kWholeNumberMaxLength);
    edtInterval->setMaximumWidth(90);
    // The maximum length and the validator come from number_field.h, the same helpers the
    // interval's parsing relies on.
    edtInterval->setValidator(newWholeNumberValidator(edtInterval));
    intervalRow->addWidget(edtInterval);
    intervalRow->addStretch();
    // The stretch after the field keeps the label and the field together at the left of the row.
    incoming->addLayout(intervalRow);
    cbReceivedSMS = check(incoming, "cbReceivedSMS", "  Информировать о получении SMS");
    incoming->addWidget(named(new QLabel(QStringLiteral("(когда программа находится в трее)")), "Label2"));

    auto *outgoing = group("gbOutgoing", " Исходящие сообщения ");
    cbShowSMS = check(outgoing, "cbShowSMS", "  При отправке  выводить текст SMS");

    auto *pages = group("gbPages", " Показывать страницы: ");
    cb_enable_TS1 = check(pages, "cb_enable_TS1", "   SMS-клиент");
    cb_enable_TS2 = check(pages, "cb_enable_TS2", "   SMS-рассылка (режим 1)");
    cb_enable_TS3 = check(pages, "cb_enable_TS3", "   SMS-рассылка (режим 2)");
    cb_enable_TS6 = check(pages, "cb_enable_TS6", "   Статистика");

    auto *app = group("gbApp", " Настройки приложения: ");
    cbGlue = check(app, "cbGlue", "  Форма - магнит");

    auto *sound = group("gbSound", " Звуковое оповещение: ");
    cbAlarmLimit = check(sound, "cbAlarmLimit", "  При достижении лимита");
    cbAlarmFinish = check(sound, "cbAlarmFinish", "  После окончания отправки");

    auto *buttons = new QHBoxLayout;
    btnRestoreIni =
        named(new QPushButton(QStringLiteral("Восстановить настройки"), pnlOptions), "btnRestoreIni");
    btnSaveIni = named(new QPushButton(QStringLiteral("Сохранить настройки"), pnlOptions), "btnSaveIni");
    buttons->addWidget(btnRestoreIni);
    buttons->addWidget(btnSaveIni);
    col->addLayout(buttons);
    // pnlOptions is in no layout, so nothing would size it. adjustSize sets its height from its
    // layout's size hint, while the width stays at its fixed 400. Without this, the panel would
    // keep its default size and cut off its groups.
    pnlOptions->adjustSize();
}
