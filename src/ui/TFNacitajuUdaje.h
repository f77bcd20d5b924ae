#pragma once

#include <QDialog>
#include <array>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The window without border shown while the main window opens its five lists: one check box per
// list (bold while it loads, ticked when done), a progress bar that runs once a second, and
// "Prerušiť", which asks to end the program.
class TFNacitajuUdaje : public QDialog {
    Q_OBJECT
public:
    explicit TFNacitajuUdaje(QWidget *parent = nullptr);

    // Check box 1 to 5 in bold: that list is being loaded. Other numbers do nothing.
    void setcheckBoxFontStyle(int chbNum);
    // Ticks check box 1 to 5: that list has been loaded. Other numbers do nothing.
    void setcheckBoxcheked(int chbNum);
    // The window closes itself at its next tick.
    void setCloseProgram(bool selfClose) { m_selfClose = selfClose; }
    // True once "Prerušiť" was pressed: the caller ends the program.
    bool wasInterrupted() const { return m_interrupted; }

    QLabel *Label_Title = nullptr;
    std::array<QCheckBox *, 5> CheckBox{};
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *BitBtn_Prerusit = nullptr;
    QTimer *Timer1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Timer1Timer();
    QCheckBox *box(int chbNum) const;

    bool m_selfClose = false;
    bool m_interrupted = false;
};
