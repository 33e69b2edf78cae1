#include "gui/views/widget_kit.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Rows of one size, as wide as the widest line the list was given. Rows of one size let a list of 100,000
// lines lay out at once; but the view gives every row the size of one sample line, which would cut longer
// lines and keep the horizontal scroll bar short of their ends.
class WidestLineDelegate : public QStyledItemDelegate
{
public:
    explicit WidestLineDelegate(QListWidget *list) : QStyledItemDelegate(list), m_metrics(list->font())
    {
        m_advances.fill(-1);
        QAbstractItemModel *model = list->model();
        const auto measure = [this, model](int first, int last) {
            for (int row = first; row <= last; ++row)
                m_widest = std::max(m_widest, width(model->index(row, 0).data().toString()));
        };
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [measure](const QModelIndex &, int first, int last) { measure(first, last); });
        connect(model, &QAbstractItemModel::dataChanged, this,
                [measure](const QModelIndex &from, const QModelIndex &to) { measure(from.row(), to.row()); });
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
        qreal sum = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u < m_advances.size()) {
                if (m_advances[u] < 0) m_advances[u] = m_metrics.horizontalAdvance(c);
                sum += m_advances[u];
            } else {
                sum += m_metrics.horizontalAdvance(c);
            }
        }
        return int(std::ceil(sum));
    }

    QFontMetricsF m_metrics;
    mutable std::array<qreal, 0x500> m_advances; // Latin and Cyrillic
    int m_widest = 0;
};

} // namespace

namespace views {

QListWidget *makeList(QWidget *parent, const char *name)
{
    auto *lb = named(new QListWidget(parent), name);
    lb->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lb->setUniformItemSizes(true);
    lb->setItemDelegate(new WidestLineDelegate(lb));
    lb->setSelectionMode(QAbstractItemView::SingleSelection);
    lb->setContextMenuPolicy(Qt::CustomContextMenu);
    return lb;
}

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
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setContextMenuPolicy(Qt::CustomContextMenu);
    return m;
}

QMenu *makeMenu(QWidget *owner, const char *name,
                std::initializer_list<std::pair<const char *, const char *>> items)
{
    auto *menu = named(new QMenu(owner), name);
    for (const auto &[item, caption] : items) {
        if (QByteArray(caption) == "-") {
            menu->addSeparator()->setObjectName(QLatin1String(item));
            continue;
        }
        menu->addAction(QString::fromUtf8(caption))->setObjectName(QLatin1String(item));
    }
    return menu;
}

void attachMenu(QWidget *w, QMenu *menu)
{
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(w, &QWidget::customContextMenuRequested, menu,
                     [w, menu](const QPoint &pos) { menu->popup(w->mapToGlobal(pos)); });
}

QWidget *pageBody(QWidget *page)
{
    auto *frame = new QVBoxLayout(page);
    frame->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget(page);
    frame->addWidget(body);
    return body;
}

void showBody(QWidget *body)
{
    if (body->parentWidget()->isVisible()) body->show();
}

} // namespace views
