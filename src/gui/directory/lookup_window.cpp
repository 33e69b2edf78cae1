/*
 * Builds the fixed-size lookup dialogue as three stacked panels: a title, a middle area and a
 * button row. The middle area is a one-cell grid that holds the unknown-operator notice and the
 * values panel in the same cell, so showLookup only toggles which of the two is visible. Values
 * arrive as Windows-1251 bytes and are shown as plain text after conversion to Unicode. The single
 * button closes the dialogue, which ends the exec() the caller runs.
 */
#include "gui/directory/lookup_window.h"

#include "core/directory/operator_lookup.h"
#include "core/text/cp1251.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// This is the whole window's fixed size. The outer layout has no margins or spacing, so 261 − 57 −
// 44 leaves 160 pixels of height for the middle area.
constexpr QSize kClientSize(434, 261);
constexpr int kTitlePanelHeight = 57;
constexpr int kButtonPanelHeight = 44;
const QColor kNavy(0, 0, 128);

QFrame *panel(const char *name, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    // Opaque, so that the notice behind the middle panel stays covered while the panel is up.
    frame->setAutoFillBackground(true);
    return frame;
}

// Texts from the table and the phone field are shown as they are, never as markup.
QLabel *label(const char *name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A pointSize of zero or less keeps the widget's current size and only sets bold.
void makeBold(QWidget *w, int pointSize = 0)
{
    QFont f = w->font();
    f.setBold(true);
    if (pointSize > 0) f.setPointSize(pointSize);
    w->setFont(f);
}

void makeNavy(QWidget *w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, kNavy);
    w->setPalette(p);
}

} // namespace

Tf2::Tf2(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tf2"));
    setWindowTitle(QString());
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kClientSize);

    // Zero margins and spacing let the three panels fill the window edge to edge.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Title.
    m_panel1 = panel("Panel1", this);
    m_panel1->setFixedHeight(kTitlePanelHeight);
    auto *label1 =
        label("Label1", QStringLiteral("Определение по номеру телефона\nоператора сотовой связи"), m_panel1);
    label1->setAlignment(Qt::AlignCenter);
    makeBold(label1, 12);
    makeNavy(label1);
    auto *titleLayout = new QVBoxLayout(m_panel1);
    titleLayout->setContentsMargins(4, 2, 4, 2);
    titleLayout->addWidget(label1);
    outer->addWidget(m_panel1);

    // Middle: the values panel, and behind it the notice that only a failed lookup uncovers.
    auto *middle = new QWidget(this);
    auto *middleLayout = new QGridLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);

    m_label6 =
        label("Label6", QStringLiteral("Неизвестный оператор...") + QString(17, QLatin1Char(' ')), middle);
    m_label6->setAlignment(Qt::AlignCenter);
    makeBold(m_label6, 12);
    m_label6->hide();
    // The notice and the values panel below both sit in cell (0, 0). The panel is added later, so
    // it is drawn over the notice.
    middleLayout->addWidget(m_label6, 0, 0);

    m_panel2 = panel("Panel2", middle);
    auto *values = new QGridLayout(m_panel2);
    values->setContentsMargins(12, 8, 12, 8);
    values->setHorizontalSpacing(10);
    values->setColumnStretch(1, 1);
    const struct
    {
        const char *name;
        QString text;
    } captions[] = {{"Label2", QStringLiteral("Номер телефона:")},
                    {"Label3", QStringLiteral("Оператор:")},
                    {"Label4", QStringLiteral("Регион:")},
                    {"Label5", QStringLiteral("Дата:")}};
    // The captions fill rows 0 to 3 of column 0, matching the value labels placed in column 1
    // further down.
    for (int i = 0; i < 4; ++i) {
        auto *caption = label(captions[i].name, captions[i].text, m_panel2);
        makeBold(caption);
        makeNavy(caption);
        values->addWidget(caption, i, 0, Qt::AlignLeft | Qt::AlignTop);
    }
    m_lblPhone = label("lblPhone", QString(), m_panel2);
    m_lblOpsos = label("lblOpsos", QString(), m_panel2);
    m_lblRegion = label("lblRegion", QString(), m_panel2);
    m_lblDate = label("lblDate", QString(), m_panel2);
    makeBold(m_lblDate);
    // The heights follow the font's line spacing. The operator name always gets exactly two lines
    // of height, while the region gets up to three, both with word wrap.
    const int line = m_lblOpsos->fontMetrics().lineSpacing();
    m_lblOpsos->setWordWrap(true);
    m_lblOpsos->setFixedHeight(2 * line);
    m_lblRegion->setWordWrap(true);
    m_lblRegion->setMaximumHeight(3 * line);
    for (QLabel *value : {m_lblPhone, m_lblOpsos, m_lblRegion, m_lblDate})
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    values->addWidget(m_lblPhone, 0, 1);
    values->addWidget(m_lblOpsos, 1, 1);
    values->addWidget(m_lblRegion, 2, 1);
    values->addWidget(m_lblDate, 3, 1);
    // The stretch on the empty row 4 keeps the four rows packed at the top of the panel.
    values->setRowStretch(4, 1);
    middleLayout->addWidget(m_panel2, 0, 0);
    outer->addWidget(middle, 1);

    // Button.
    m_panel3 = panel("Panel3", this);
    m_panel3->setFixedHeight(kButtonPanelHeight);
    m_button1 = new QPushButton(QStringLiteral("Закрыть"), m_panel3);
    m_button1->setObjectName(QStringLiteral("Button1"));
    // As the default button it takes Enter, so Enter closes the window.
    m_button1->setDefault(true);
    auto *buttonLayout = new QHBoxLayout(m_panel3);
    buttonLayout->addStretch();
    buttonLayout->addWidget(m_button1);
    buttonLayout->addStretch();
    outer->addWidget(m_panel3);

    connect(m_button1, &QPushButton::clicked, this, &Tf2::Button1Click);
}

void Tf2::showLookup(const OperatorLookup &lookup)
{
    // The phone shown is the lookup's own number, which may differ from the field's raw text when
    // N8Click stripped it.
    if (lookup.found()) {
        m_lblPhone->setText(cp1251::toUnicode(lookup.number));
        m_lblOpsos->setText(cp1251::toUnicode(lookup.row.operatorName));
        m_lblRegion->setText(cp1251::toUnicode(lookup.row.region));
        m_lblDate->setText(cp1251::toUnicode(lookup.row.date));
    }
    // Exactly one of the two overlapping widgets is visible after every call.
    m_panel2->setVisible(lookup.found());
    m_label6->setVisible(!lookup.found());
}

void Tf2::placeAt(const QPoint &topLeft)
{
    move(topLeft);
}

void Tf2::Button1Click()
{
    // Closing the dialogue ends the modal exec() started by the lookup commands, and the window
    // object stays for reuse.
    close();
}
