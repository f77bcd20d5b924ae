#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

// Types text into a widget key by key, as a keyboard does: letters outside ASCII (Slovak ones) come as
// key events carrying their text, which QTest::keyClicks cannot send.
inline void typeKeys(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(w, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}
