#pragma once

// The few kinds of control every page is built from, made the same way everywhere.

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <utility>

class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QWidget;

namespace views {

template <class T> T *named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// A list of whole lines: one selection, a pop-up menu, rows of one size as wide as the widest line.
QListWidget *makeList(QWidget *parent, const char *name);
// A read-only figure field ("0").
QLineEdit *makeFigure(QWidget *parent, const char *name);
// A memo without line wrapping, with a pop-up menu.
QPlainTextEdit *makeMemo(QWidget *parent, const char *name);
// A pop-up menu with named items; "-" is a separator.
QMenu *makeMenu(QWidget *owner, const char *name,
                std::initializer_list<std::pair<const char *, const char *>> items);
// Opens the menu where the widget asks for its pop-up menu.
void attachMenu(QWidget *w, QMenu *menu);
// The body a page made on its first entry puts its controls into, filling the page; showBody() once they are
// in, so that they appear at once on a page in sight (added one by one there, they would appear only on the
// event loop's next turn).
QWidget *pageBody(QWidget *page);
void showBody(QWidget *body);

} // namespace views
