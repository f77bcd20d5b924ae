#include "CTextStart.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>

namespace {
CTextStart *g_installed = nullptr;
constexpr char kFollowed[] = "kolvaryTextStart";
}

CTextStart::CTextStart(QObject *parent) : QObject(parent) {}

void CTextStart::install(QApplication &app)
{
    if (g_installed)
        return;
    g_installed = new CTextStart(&app);
    app.installEventFilter(g_installed);
    connect(g_installed, &QObject::destroyed, [] { g_installed = nullptr; });
}

void CTextStart::home(QLineEdit *edit)
{
    if (!edit->hasFocus() && edit->cursorPosition() != 0)
        edit->setCursorPosition(0);
}

bool CTextStart::eventFilter(QObject *watched, QEvent *event)
{
    // Every widget is polished once before it is first shown: the text it was given before that is
    // brought to its start, and from then on every text it is given.
    if (event->type() == QEvent::Polish) {
        if (auto *edit = qobject_cast<QLineEdit *>(watched); edit && !edit->property(kFollowed).toBool()) {
            edit->setProperty(kFollowed, true);
            home(edit);
            connect(edit, &QLineEdit::textChanged, edit, [edit] { home(edit); });
        }
    }
    return QObject::eventFilter(watched, event);
}
