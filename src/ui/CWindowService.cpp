/*
 * Stateless helpers that act directly on the live Qt widgets passed in or found through
 * QApplication. The window lookups search the top-level widgets by title or object name. The grid
 * helpers set up selection, headers and column widths, all in pixels measured from the grid's own
 * fonts and style. The remaining ones build the button rows of choosing windows, route their
 * Escape key and pad text to a pixel width.
 */
#include "CWindowService.h"

#include "CExceptionTrail.h"
#include "CKolvaryException.h"

#include <QAbstractItemModel>
#include <QBoxLayout>
#include <QDialog>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QPushButton>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPolygon>
#include <QStyle>
#include <QTableView>

#include <unistd.h>

// Returns the first match in Qt's list order, ignoring case; an empty partialTitle matches any
// window.
QWidget *CWindowService::FindWindowExtd(const QString &partialTitle)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->windowTitle().contains(partialTitle, Qt::CaseInsensitive))
            return w;
    return nullptr;
}

bool CWindowService::IsFormOpen(const QString &formName)
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    return std::any_of(widgets.begin(), widgets.end(), [&](QWidget *w) { return w->objectName() == formName; });
}

bool CWindowService::IsMDIChildOpen(const QString &formName, const QString &mdiChildName)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() != formName)
            continue;
        // The name may be set on the MDI frame or on the widget inside it, so either one counts as
        // a match.
        for (QMdiArea *area : w->findChildren<QMdiArea *>())
            for (QMdiSubWindow *sub : area->subWindowList())
                if (sub->objectName() == mdiChildName || (sub->widget() && sub->widget()->objectName() == mdiChildName))
                    return true;
    }
    return false;
}

// False leaves memSize untouched. True with 0 means the title was found but the memory figures
// could not be read.
bool CWindowService::GetProcessMemorySize(const QString &windowTitle, qint64 &memSize)
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    if (std::none_of(widgets.begin(), widgets.end(), [&](QWidget *w) { return w->windowTitle() == windowTitle; }))
        return false;
    memSize = 0;
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (statm.open(QIODevice::ReadOnly)) {
        // The second field of statm counts resident pages, hence the page size: 1200 pages of 4096
        // bytes give 4915200.
        const QList<QByteArray> fields = statm.readAll().split(' ');
        if (fields.size() > 1)
            memSize = fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE);
    }
    return true;
}

void CWindowService::setChoosingGrid(QTableView *grid)
{
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
}

void CWindowService::SetDBGridColumn(const QStringList &titles, QTableView *grid)
{
    QAbstractItemModel *model = grid->model();
    QFont bold = grid->horizontalHeader()->font();
    bold.setBold(true);
    grid->horizontalHeader()->setFont(bold);
    const QFontMetrics metrics(grid->font());
    for (int i = 0; i < titles.size(); ++i) {
        // Checked per title, so the columns before the failing one are already set: three titles
        // on a two-column model set columns 0 and 1, then throw for index 2 with the third title
        // appended to the message.
        if (!model || i >= model->columnCount())
            throw CKolvaryException(
                CExceptionTrail::wrapMarkerFirst(CKolvaryException(QStringLiteral("List index out of bounds (%1)").arg(i),
                                                                   QStringLiteral("EListError")),
                                                 QStringLiteral("CService.SetDBGridColumn"))
                    .message()
                + QLatin1Char(' ') + titles.at(i));
        model->setHeaderData(i, Qt::Horizontal, titles.at(i));
        // A title 40 pixels wide gets a column of 60. The width is measured in the grid's font,
        // not in the bold header font; the added half leaves room for the difference.
        const int width = metrics.horizontalAdvance(titles.at(i));
        grid->setColumnWidth(i, width + width / 2);
    }
}

void CWindowService::AdjustColumnWidths(QTableView *grid)
{
    QList<int> columns;
    const QAbstractItemModel *model = grid->model();
    for (int c = 0; model && c < model->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            columns << c;
    // Without a model or a visible column there is nothing to spread, and the divisions by n below
    // would divide by zero.
    if (columns.isEmpty())
        return;
    int sum = 0;
    for (int c : columns)
        sum += grid->columnWidth(c);
    // The scroll bar's width is set aside whether or not it is showing, so its later appearance
    // does not cover the last column.
    int available = grid->width() - 2 * grid->frameWidth() - grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    // The row header's own width follows the row count only once the grid is laid out; its size
    // hint is right before that, and for a grid not shown yet.
    if (!grid->verticalHeader()->isHidden())
        available -= grid->verticalHeader()->sizeHint().width();
    const int n = static_cast<int>(columns.size());
    if (sum < available) {
        // Rounded down so the columns never outgrow the space: 100 spare pixels over 3 columns add
        // 33 each and leave 1 unused.
        const int grow = (available - sum) / n;
        for (int c : columns)
            grid->setColumnWidth(c, grid->columnWidth(c) + grow);
    } else if (sum > available) {
        const int over = sum - available;
        // Rounded up so that the whole excess is removed: 100 pixels over 3 columns take 34 from
        // each, where 33 would leave 1 too many. A width stops at 0 instead of going negative.
        const int shrink = over / n + (over % n ? 1 : 0);
        for (int c : columns)
            grid->setColumnWidth(c, std::max(0, grid->columnWidth(c) - shrink));
    }
}

// Works in thirds of the height, pointing down near the right edge. With height 20, top 0 and
// right 99, b is 6 and the corners are (93,6), (81,6) and (87,18).
QPolygon CWindowService::sortTriangle(const QRect &rect)
{
    const int b = rect.height() / 3;
    const int top = rect.top();
    const int right = rect.right();
    return QPolygon({QPoint(right - b, top + b), QPoint(right - 3 * b, top + b), QPoint(right - 2 * b, top + 3 * b)});
}

void CWindowService::drawdbgridheaderTriangle(QPainter *painter, const QRect &rect)
{
    painter->save();
    painter->setPen(Qt::red);
    painter->setBrush(Qt::red);
    painter->drawPolygon(sortTriangle(rect));
    painter->restore();
}

int CWindowService::GetWidthText(const QString &text, const QFont &font)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

QString CWindowService::strFillWithSpaceByFont(const QString &str, int strLength, const QFont &font)
{
    const QFontMetrics metrics(font);
    // If a blank has no width in this font, adding blanks would never reach strLength and the loop
    // below would not end.
    if (metrics.horizontalAdvance(QLatin1Char(' ')) <= 0)
        return str;
    QString result = str;
    // The result can overshoot by less than one blank; a text already wide enough comes back
    // unchanged.
    while (metrics.horizontalAdvance(result) < strLength)
        result += QLatin1Char(' ');
    return result;
}

QList<QPushButton *> CWindowService::addButtonRow(QBoxLayout *layout, QWidget *owner, const QStringList &captions,
                                                 bool stretch)
{
    auto *row = new QHBoxLayout;
    QList<QPushButton *> buttons;
    for (const QString &caption : captions) {
        auto *b = new QPushButton(caption, owner);
        b->setAutoDefault(false);
        row->addWidget(b);
        buttons << b;
    }
    if (stretch)
        row->addStretch();
    layout->addLayout(row);
    return buttons;
}

QPushButton *CWindowService::addChooseButtons(QBoxLayout *layout, QDialog *dialog)
{
    // The indexes used below follow the order of these captions.
    const QList<QPushButton *> b = addButtonRow(layout, dialog, {QStringLiteral("Vybrať"), QStringLiteral("Koniec")}, true);
    QObject::connect(b.at(1), &QPushButton::clicked, dialog, &QDialog::reject);
    return b.at(0);
}

void CWindowService::escapeStepsBack(QDialog *dialog, QWidget *back)
{
    // This is the dialog's own record of its focused child. With none, or with the dialog itself
    // focused, there is no step left to take back.
    QWidget *focus = dialog->focusWidget();
    if (!focus || focus == dialog || dialog->hasFocus()) {
        dialog->close();
        return;
    }
    // When back already has the focus, the else branch moves it to the dialog, so the next Escape
    // reaches the close above.
    if (back && focus != back && back->isVisible() && back->isEnabled())
        back->setFocus(Qt::OtherFocusReason);
    else
        dialog->setFocus(Qt::OtherFocusReason);
}

QPushButton *CWindowService::addAdjustButton(QBoxLayout *row, QWidget *owner, const QStringList &sortLabels,
                                             const std::function<void(int)> &sortBy, const std::function<void()> &search,
                                             const std::function<void()> &filter)
{
    auto *adjust = new QPushButton(QStringLiteral("Prispôsobiť"), owner);
    adjust->setAutoDefault(false);
    // setMenu() does not take ownership, so the button is made the menu's parent and deletes it.
    auto *menu = new QMenu(adjust);
    QMenu *sortMenu = menu->addMenu(QStringLiteral("Triediť"));
    // The lambda copies sortBy and the index, because the menu item is triggered long after this
    // call has returned. With owner as context, the connection ends when owner is destroyed.
    for (qsizetype i = 0; i < sortLabels.size(); ++i)
        sortMenu->addAction(sortLabels.at(i), owner, [sortBy, i] { sortBy(int(i)); });
    menu->addAction(QStringLiteral("Hľadať "), owner, search);
    menu->addAction(QStringLiteral("Filter"), owner, filter);
    adjust->setMenu(menu);
    row->addWidget(adjust);
    return adjust;
}

bool CWindowService::escapeEmptiesEdit(QWidget *focus, QLineEdit *search, QLineEdit *filter, QWidget *grid)
{
    // The null test comes first, so that a missing focus cannot match an edit passed as null.
    // False leaves the key to the caller.
    if (!focus || (focus != search && focus != filter))
        return false;
    // The test above proved that focus is one of the two line edits, so the static cast holds.
    auto *edit = static_cast<QLineEdit *>(focus);
    if (edit->text().isEmpty()) {
        grid->setFocus();
        return true;
    }
    edit->clear();
    // clear() does not emit textEdited; the list follows that signal, as it does the clerk's typing.
    emit edit->textEdited(QString());
    return true;
}
