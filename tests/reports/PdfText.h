#pragma once

#include "EventWait.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <gtest/gtest.h>

// Reads a PDF back with poppler's tools (poppler-utils), as a user's viewer would see it.
namespace PdfText {

inline QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(kEventWaitMs) || p.exitCode() != 0) {
        ADD_FAILURE() << qPrintable(program) << " failed: " << qPrintable(QString::fromUtf8(p.readAllStandardError()));
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text in layout order, pages separated by form feeds.
inline QString text(const QString &pdf)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

// A word of a PDF with its box (points from the page's top-left corner).
struct Word {
    QString text;
    double xMin, yMin, xMax, yMax;
};

// The words of a PDF with their boxes, page by page, as poppler reads them.
inline QList<QList<Word>> words(const QString &pdf)
{
    QList<QList<Word>> pages;
    static const QRegularExpression token(QStringLiteral(
        "<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    for (auto m = token.globalMatch(html); m.hasNext();) {
        const auto hit = m.next();
        if (hit.captured(5).isNull() && hit.captured(1).isEmpty()) {
            pages << QList<Word>{};
            continue;
        }
        if (!pages.isEmpty())
            pages.last() << Word{hit.captured(5), hit.captured(1).toDouble(), hit.captured(2).toDouble(), hit.captured(3).toDouble(),
                                 hit.captured(4).toDouble()};
    }
    return pages;
}

inline int pageCount(const QString &pdf)
{
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace PdfText
