/*
 * Joins a count to its noun; negative counts take forms.many too.
 */
#include "CSlovakCount.h"

QString CSlovakCount::of(qint64 n, const Forms &forms)
{
    const QString &noun = n == 1 ? forms.one : (n >= 2 && n <= 4 ? forms.few : forms.many);
    return QString::number(n) + QLatin1Char(' ') + noun;
}
