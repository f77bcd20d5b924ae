/*
 * Joins the non-empty label texts of a modal window for the driver's record.
 */
#include "ModalDriver.h"

#include <QLabel>

QString ModalDriver::describe(QWidget *w)
{
    QStringList texts;
    for (QLabel *l : w->findChildren<QLabel *>())
        if (!l->text().isEmpty())
            texts << l->text();
    return texts.join(QLatin1Char('|'));
}
