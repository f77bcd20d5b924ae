#include "COneLineFields.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QRegularExpression>

#include <algorithm>

namespace {
COneLineFields *g_installed = nullptr;
constexpr char kFollowed[] = "kolvaryOneLine";

const QRegularExpression &breaks()
{
    static const QRegularExpression re(QStringLiteral("\r\n|[\r\n\t\v\f\u2028\u2029]"));
    return re;
}

const QRegularExpression &trailingBreaks()
{
    static const QRegularExpression re(QStringLiteral("[\r\n\t\v\f\u2028\u2029]+\\z"));
    return re;
}

QString blanked(QString text)
{
    return text.replace(breaks(), QStringLiteral(" "));
}
} // namespace

COneLineFields::COneLineFields(QObject *parent) : QObject(parent) {}

void COneLineFields::install(QApplication &app)
{
    if (g_installed)
        return;
    g_installed = new COneLineFields(&app);
    app.installEventFilter(g_installed);
    connect(g_installed, &QObject::destroyed, [] { g_installed = nullptr; });
}

QString COneLineFields::oneLine(const QString &text)
{
    QString out = text;
    // The line a copied cell or the last line of a letter ends with leaves no blank behind.
    out.remove(trailingBreaks());
    return blanked(out);
}

void COneLineFields::mend(QLineEdit *edit)
{
    const QString text = edit->text();
    if (!text.contains(breaks()))
        return;
    // Replaced as an edit of the clerk's (the field stays modified, the change can be undone), the
    // cursor kept after what was pasted.
    const QString mended = oneLine(text);
    const int cursor = int(std::min(blanked(text.left(edit->cursorPosition())).size(), mended.size()));
    edit->selectAll();
    edit->insert(mended);
    edit->setCursorPosition(cursor);
}

bool COneLineFields::eventFilter(QObject *watched, QEvent *event)
{
    // Every widget is polished once before it is first shown; from then on what the clerk puts into the
    // field (typed, pasted by keys or the menu, dropped) is looked at.
    if (event->type() == QEvent::Polish) {
        if (auto *edit = qobject_cast<QLineEdit *>(watched); edit && !edit->property(kFollowed).toBool()) {
            edit->setProperty(kFollowed, true);
            connect(edit, &QLineEdit::textEdited, edit, [edit] { mend(edit); });
        }
    }
    return QObject::eventFilter(watched, event);
}
