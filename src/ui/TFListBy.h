#pragma once

#include <QDialog>
#include <array>

class QPushButton;

// The sort chooser "Triedit podla...": up to eight buttons, one per offered order. The number of
// the button chosen (1 to 8; 0 when the window was closed otherwise) stays readable after the
// window has been freed.
class TFListBy : public QDialog {
    Q_OBJECT
public:
    explicit TFListBy(QWidget *parent = nullptr);

    // An empty caption hides its button; the window ends just below the last button shown.
    void setButtonCaptions(const QString &but1, const QString &but2 = {}, const QString &but3 = {}, const QString &but4 = {},
                           const QString &but5 = {}, const QString &but6 = {}, const QString &but7 = {},
                           const QString &but8 = {});
    static void setSelectedButton(int buttonNum);
    static int getSelectedButton();

    std::array<QPushButton *, 8> Button{};

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fitToButtons();
};
