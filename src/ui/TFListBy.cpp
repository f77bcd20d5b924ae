/*
 * Offers up to eight captions as buttons and keeps the number of the one clicked in a static
 * variable shared by the whole class. A caller constructs the window, sets the captions, runs it
 * and then reads the number. Constructing another window resets the number to 0, so it has to be
 * read before that.
 */
#include "TFListBy.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace {
int &chosen()
{
    static int number = 0;
    return number;
}
} // namespace

TFListBy::TFListBy(QWidget *parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("FListBy"));
    setWindowTitle(QStringLiteral("Triedit podla..."));
    setFixedSize(323, 273);
    for (int i = 0; i < 8; ++i) {
        Button[i] = new QPushButton(this);
        Button[i]->setObjectName(QStringLiteral("Button%1").arg(i + 1));
        Button[i]->setGeometry(64, 16 + 31 * i, 161, 25);
        // Buttons in a dialog are auto-default, so Enter would otherwise press one of them.
        Button[i]->setAutoDefault(false);
        connect(Button[i], &QPushButton::clicked, this, [this, i] {
            chosen() = i + 1;
            accept();
        });
    }
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.width() / 2 - 90, area.height() / 2 - 30);
    }
    chosen() = 0;
}

void TFListBy::setButtonCaptions(const QString &but1, const QString &but2, const QString &but3, const QString &but4,
                                 const QString &but5, const QString &but6, const QString &but7, const QString &but8)
{
    const QString captions[] = {but1, but2, but3, but4, but5, but6, but7, but8};
    for (int i = 0; i < 8; ++i)
        Button[i]->setText(captions[i]);
}

void TFListBy::setSelectedButton(int buttonNum)
{
    chosen() = buttonNum;
}

int TFListBy::getSelectedButton()
{
    return chosen();
}

void TFListBy::fitToButtons()
{
    // Buttons keep their places, so an empty caption between two others leaves a gap. With three
    // captions the third button lies at y = 16 + 31 * 2 = 78 and the height becomes 143; with none
    // the height stays as it was.
    int height = this->height();
    for (QPushButton *b : Button) {
        b->setVisible(!b->text().isEmpty());
        if (!b->text().isEmpty())
            height = b->y() + 65;
    }
    setFixedSize(width(), height);
}

void TFListBy::showEvent(QShowEvent *event)
{
    // The captions are all set by now; the window is sized before it is painted.
    fitToButtons();
    QDialog::showEvent(event);
}
